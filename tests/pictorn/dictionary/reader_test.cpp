#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "tests/pictorn/support/txd_fixture.h"

namespace pictorn {
namespace {

using test::Mipmapped;
using test::Pal8;
using test::Rgb16;
using test::Rgba32;
using test::TempDir;

TDictionary Read(const std::string& path, std::int64_t base = 0) {
  TDictionary d;
  SetDictionaryFile(d, path);
  d.BaseOffset = base;
  ReadDictionary(d);
  return d;
}

// The error text a failing read gives, or "" when it succeeds.
std::string ReadFailure(const std::string& path, TDictionary* out = nullptr) {
  TDictionary d;
  SetDictionaryFile(d, path);
  std::string text;
  try {
    ReadDictionary(d);
  } catch (const platform::AppError& e) {
    text = e.what();
  }
  if (out) *out = d;
  return text;
}

TEST(Reader, IndexesTheKnownKindsWithAbsoluteRasterPositions) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(Pal8("road", 64, 32)).Add(Rgb16("grass", 16, 8)).Add(Rgba32("sky", 8, 4)).Add(Pal8("x", 1, 1));
  const std::string path = dir.Write("generic.txd", txd);
  const TDictionary d = Read(path);

  struct Row {
    const char* name;
    TRasterKind kind;
    int width, height;
  };
  const Row expected[] = {{"road", TRasterKind::rkPalette8, 64, 32},
                          {"grass", TRasterKind::rk16Bit, 16, 8},
                          {"sky", TRasterKind::rk32Bit, 8, 4},
                          {"x", TRasterKind::rkPalette8, 1, 1}};
  ASSERT_EQ(d.TextureCount, 4);
  ASSERT_EQ(d.Textures.size(), 4u);
  const auto records = txd.RecordPositions();
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Textures[i].Name, expected[i].name);
    EXPECT_EQ(d.Textures[i].Kind, expected[i].kind);
    EXPECT_EQ(d.Textures[i].Width, expected[i].width);
    EXPECT_EQ(d.Textures[i].Height, expected[i].height);
    EXPECT_EQ(d.Textures[i].RasterOffset, records[i] + 112);
  }
  EXPECT_EQ(d.Textures[0].RasterOffset, 140);
  // Each record follows the one before by 112 + R + 12 bytes.
  EXPECT_EQ(d.Textures[1].RasterOffset, 140 + 1024 + 4 + 64 * 32 + 12 + 112);
  EXPECT_EQ(d.Textures[1].RasterFormat, raster_format::k565);
  EXPECT_EQ(d.Title, "generic.txd");
  EXPECT_EQ(d.FileName, path);
  EXPECT_FALSE(d.FromArchive);
}

TEST(Reader, NameFieldsAndSizeFields) {
  struct Case {
    const char* what;
    std::string name, tail;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"name up to the first NUL", "wall", "junk", 4, "wall"},
      {"32 bytes without a NUL", "a_very_long_texture_name_32bytes", "", 4, "a_very_long_texture_name_32bytes"},
      {"empty name", "", "tail", 4, ""},
      {"8-bit characters kept", "caf\xE9", "", 4, "caf\xE9"},
      {"width FF FF is 65535", "wide", "", 65535, "wide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TxdTexture t = Pal8(c.name, c.width, 1);
    t.nameTail = c.tail;
    TxdBuilder txd;
    txd.Add(t).Add(Pal8("next", 2, 2));
    const TDictionary d = Read(dir.Write("n.txd", txd));
    ASSERT_EQ(d.Textures.size(), 2u);
    EXPECT_EQ(d.Textures[0].Name, c.expected);
    EXPECT_EQ(d.Textures[0].Width, c.width);
    EXPECT_EQ(d.Textures[1].Name, "next");
  }
}

TEST(Reader, DescriptorsOtherThanTheThreeKnownAreUnknown) {
  struct Case {
    std::uint8_t depth, mips, compression;
    TRasterKind kind;
  };
  const Case cases[] = {
      {8, 1, 0, TRasterKind::rkPalette8}, {16, 1, 0, TRasterKind::rk16Bit}, {32, 1, 0, TRasterKind::rk32Bit},
      {8, 2, 0, TRasterKind::rkUnknown},  {32, 9, 0, TRasterKind::rkUnknown}, {16, 1, 1, TRasterKind::rkUnknown},
      {24, 1, 0, TRasterKind::rkUnknown}, {4, 1, 0, TRasterKind::rkUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.depth) << "/" << int(c.mips) << "/" << int(c.compression));
    TempDir dir;
    TxdTexture t = Rgba32("t", 4, 4);
    t.depth = c.depth;
    t.mipLevels = c.mips;
    t.compression = c.compression;
    if (c.depth == 8) t.palette = test::TestPalette(), t.levels[0].resize(16);
    if (c.depth == 16) t.levels[0].resize(32);
    TxdBuilder txd;
    txd.Add(t);
    EXPECT_EQ(Read(dir.Write("k.txd", txd)).Textures.at(0).Kind, c.kind);
  }
}

// A mipmapped (unknown) texture between ordinary ones: the records after it are found
// by the texture chunk's own size, and read as they are.
TEST(Reader, StepsOverUnknownTexturesByTheirChunkSize) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(Pal8("first", 8, 8)).Add(Mipmapped("tree", 64, 64)).Add(Rgba32("after", 8, 4));
  TxdTexture dxt = Rgb16("compressed", 32, 32);
  dxt.compression = 1;
  dxt.levels[0].resize(512);
  txd.Add(dxt).Add(Rgb16("last", 4, 4));
  const TDictionary d = Read(dir.Write("mip.txd", txd));
  const auto records = txd.RecordPositions();
  const char* names[] = {"first", "tree", "after", "compressed", "last"};
  const TRasterKind kinds[] = {TRasterKind::rkPalette8, TRasterKind::rkUnknown, TRasterKind::rk32Bit,
                               TRasterKind::rkUnknown, TRasterKind::rk16Bit};
  ASSERT_EQ(d.Textures.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Textures[i].Name, names[i]);
    EXPECT_EQ(d.Textures[i].Kind, kinds[i]);
    EXPECT_EQ(d.Textures[i].RasterOffset, records[i] + 112);
  }
  EXPECT_EQ(d.Textures[1].Width, 64);
}

// When an unknown texture's chunk size cannot be right (too small to hold the record,
// or reaching past the end of the file), the next record is taken from 12 bytes after
// the descriptor, as the reader always did.
TEST(Reader, ImplausibleChunkSizeOfAnUnknownTextureFallsBack) {
  for (std::uint32_t bad : {0u, 99u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(bad);
    TempDir dir;
    TxdBuilder txd;
    txd.Add(Mipmapped("tree", 16, 16)).Add(Pal8("next", 2, 2));
    std::vector<std::uint8_t> bytes = txd.Build();
    std::memcpy(&bytes[28 + 4], &bad, 4);
    // Make the bytes 12 after the descriptor look like a record named "inside".
    std::vector<std::uint8_t> fake = TxdBuilder().Add(Pal8("inside", 1, 1)).Build();
    std::copy(fake.begin() + 28, fake.begin() + 28 + 112, bytes.begin() + 28 + 124);
    const TDictionary d = Read(dir.Write("bad.txd", bytes));
    ASSERT_EQ(d.Textures.size(), 2u);
    EXPECT_EQ(d.Textures[1].Name, "inside");
    EXPECT_EQ(d.Textures[1].RasterOffset, 28 + 124 + 112);
  }
}

TEST(Reader, CountsTheFileCannotHoldAreRefusedBeforeSizing) {
  struct Case {
    const char* what;
    std::int32_t count;
    const char* error;
  };
  const Case cases[] = {
      {"zero", 0, ""},
      {"negative", -1, "Range check error"},
      {"most negative", INT32_MIN, "Range check error"},
      {"one more than the records", 3, "Read beyond end of file"},
      {"huge", INT32_MAX, "Read beyond end of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TxdBuilder txd;
    txd.Add(Pal8("a", 1, 1)).Add(Pal8("b", 1, 1)).CountOverride(c.count);
    if (c.count == 0) txd = TxdBuilder().CountOverride(0);
    if (c.count == 3) txd = TxdBuilder().Add(Rgba32("a", 1, 1)).Add(Rgba32("b", 1, 1)).CountOverride(3);
    TDictionary d;
    EXPECT_EQ(ReadFailure(dir.Write("c.txd", txd), &d), c.error);
    EXPECT_TRUE(c.count == 3 || d.Textures.empty());
    if (c.count < 0 || c.count == INT32_MAX) {
      EXPECT_EQ(d.TextureCount, 0);
    }
  }
}

TEST(Reader, FilesCutShortInsideARecordFailToOpen) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(Pal8("first", 4, 4)).Add(Pal8("second", 4, 4));
  const std::vector<std::uint8_t> full = txd.Build();
  const std::int64_t second = txd.RecordPositions()[1];
  struct Case {
    const char* what;
    std::int64_t length;
    const char* error;
    std::size_t readBefore;  // records filled in before the failure
  };
  const Case cases[] = {
      {"inside the count", 26, "Read beyond end of file", 0},
      {"no room for any record", 28, "Read beyond end of file", 0},
      {"inside the second name", second + 40, "Read beyond end of file", 1},
      {"inside the second width", second + 105, "Read beyond end of file", 1},
      {"inside the second descriptor", second + 110, "Read beyond end of file", 1},
      {"inside the last raster", second + 112 + 500, "", 2},
      {"before the closing headers", second + 112 + 1028 + 16, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(full.begin(), full.begin() + c.length);
    TDictionary d;
    EXPECT_EQ(ReadFailure(dir.Write("cut.txd", bytes), &d), c.error);
    std::size_t named = 0;
    for (const TTexture& t : d.Textures) named += !t.Name.empty();
    EXPECT_EQ(named, c.readBefore);
  }
}

TEST(Reader, MissingFileAndFolder) {
  TempDir dir;
  EXPECT_EQ(ReadFailure(dir.File("none.txd")), "File not found");
  EXPECT_EQ(ReadFailure(dir.path()), "File access denied");
}

// A dictionary inside a bigger file, also beyond 2 GiB: positions are absolute, 64-bit.
TEST(Reader, DictionaryAtAnOffsetBeyond2GiB) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(Pal8("road", 8, 8)).Add(Rgba32("sky", 4, 4));
  const std::vector<std::uint8_t> bytes = txd.Build();
  for (std::int64_t base : {std::int64_t{2048}, std::int64_t{3} << 30}) {
    SCOPED_TRACE(base);
    const std::string path = dir.File("big.img");
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), base), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const TDictionary d = Read(path, base);
    ASSERT_EQ(d.Textures.size(), 2u);
    EXPECT_EQ(d.Textures[0].RasterOffset, base + 140);
    EXPECT_EQ(d.Textures[1].Name, "sky");
    EXPECT_EQ(d.Textures[1].RasterOffset, base + txd.RecordPositions()[1] + 112);
  }
}

TEST(Reader, ResetAndSetFileKeepWhatTheyShould) {
  TDictionary d;
  d.BaseOffset = 4096;
  d.Title = "gta3.img/generic.txd";
  d.FromArchive = true;
  d.FileName = "/x/gta3.img";
  d.TextureCount = 2;
  d.Textures.resize(2);
  ResetDictionary(d);
  EXPECT_EQ(d.FileName, "");
  EXPECT_EQ(d.TextureCount, 0);
  EXPECT_TRUE(d.Textures.empty());
  EXPECT_EQ(d.BaseOffset, 4096);
  EXPECT_EQ(d.Title, "gta3.img/generic.txd");
  EXPECT_TRUE(d.FromArchive);
  SetDictionaryFile(d, "/models/generic.txd");
  EXPECT_EQ(d.BaseOffset, 0);
  EXPECT_EQ(d.Title, "generic.txd");
  EXPECT_FALSE(d.FromArchive);
}

TEST(Reader, ArchivesAreTheImgExtensionInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"/g/MAPS.IMG", true}, {"/g/gta3.img", true},  {"/g/x.Img", true},   {"/g/x.txd", false},
      {"/g/x.dat", false},   {"/g/noext", false},     {"/g/a.img/b", false}, {"/g/x.img.txd", false},
  };
  for (const auto& [path, archive] : cases) EXPECT_EQ(IsArchivePath(path), archive) << path;
}

TEST(Reader, DescriptionAndKindTexts) {
  TTexture t;
  t.Name = "road";
  t.Width = 64;
  t.Height = 32;
  const std::pair<TRasterKind, const char*> kinds[] = {{TRasterKind::rkPalette8, "Palette (8bit)"},
                                                       {TRasterKind::rk16Bit, "16bit"},
                                                       {TRasterKind::rk32Bit, "32bit"},
                                                       {TRasterKind::rkUnknown, "Unknown"}};
  for (const auto& [kind, text] : kinds) {
    t.Kind = kind;
    EXPECT_EQ(TextureDescription(t), std::string("Name: road\nType: ") + text + "\nWidth: 64\nHeight: 32");
  }
}

TEST(StrRep, ReplacesUntilNoOccurrenceIsLeft) {
  using namespace std::string_literals;
  struct Case {
    std::string s, old_text, new_text, expected;
  };
  const Case cases[] = {
      {"aabb", "ab", "", ""},
      {"generic\0.txd\0\0\0\0\0\0\0\0\0\0\0\0"s, "\0"s, "", "generic.txd"},
      {"\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l"s, "\0"s, "", "abcdefghijkl"},
      {"abc", "x", "y", "abc"},
      {"a-b-c", "-", "+", "a+b+c"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StrRep(c.s, c.old_text, c.new_text), c.expected);
  EXPECT_EQ(std::string("\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l"s).size(), 24u);
  // Outside the contract (New holds Old) it still ends.
  EXPECT_EQ(StrRep("aXa", "a", "aa"), "aaXaa");
}

}  // namespace
}  // namespace pictorn
