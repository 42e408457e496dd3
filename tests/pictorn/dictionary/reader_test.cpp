
/*
 * Builds small texture dictionaries in memory, writes them to a temporary folder and checks the
 * index the reader makes of them: names, kinds, sizes, level counts and absolute raster positions.
 * Read serves the cases that should succeed and lets an exception fail the test; ReadFailure turns
 * the exception into text and can hand back the partly filled dictionary. Most cases put an
 * ordinary texture after the odd one, because a wrong step over a record shows only in what is
 * read next. Expected positions come from the builder's own record list or from worked sums, not
 * from the reader. The last tests cover resetting, archive paths, descriptions and string
 * replacement, and need no dictionary file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRasterKind and outside the unnamed one. A failed comparison then prints the kind's text instead
// of a bare number.
void PrintTo(TRasterKind kind, std::ostream* os) { *os << KindText(kind); }

namespace {

using test::Mipmapped;
using test::Pal8;
using test::Rgb16;
using test::Rgba32;
using test::TempDir;

// Reads the dictionary that starts at byte base of the file. Errors are not caught here, so a test
// that expects a failure goes through ReadFailure instead.
TDictionary Read(const std::string& path, std::int64_t base = 0) {
  TDictionary d;
  SetDictionaryFile(d, path);
  // Has to come after SetDictionaryFile, which puts BaseOffset back to 0; the other way round,
  // every read would start at the beginning of the file.
  d.BaseOffset = base;
  ReadDictionary(d);
  return d;
}

// An error's text as it names the file it is about; "" stays "".
std::string OnFile(const std::string& text, const std::string& path) {
  return text.empty() ? text : text + " (" + path + ")";
}

// The error text a failing read gives, or "" when it succeeds.
std::string ReadFailure(const std::string& path, TDictionary* out = nullptr) {
  TDictionary d;
  SetDictionaryFile(d, path);
  std::string text;
  try {
    // Only an AppError becomes text. Any other exception leaves the function and fails the test,
    // so a wrong exception type is not taken for the expected failure.
    ReadDictionary(d);
  } catch (const platform::AppError& e) {
    text = e.what();
  }
  // Copied after a failure as well as after a success, so that a test can see which records were
  // filled in before the error.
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
  // Asserted rather than expected, because the loop below indexes four textures and would run past
  // a shorter list.
  ASSERT_EQ(d.TextureCount, 4);
  ASSERT_EQ(d.Textures.size(), 4u);
  const auto records = txd.RecordPositions();
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Textures[i].Name, expected[i].name);
    EXPECT_EQ(d.Textures[i].Kind, expected[i].kind);
    EXPECT_EQ(d.Textures[i].Width, expected[i].width);
    EXPECT_EQ(d.Textures[i].Height, expected[i].height);
    // A record is a 112-byte descriptor followed by its raster, so the raster position is the
    // record's start plus 112.
    EXPECT_EQ(d.Textures[i].RasterOffset, records[i] + 112);
  }
  // The first record starts at byte 28, after the dictionary's headers and count: 28 + 112 = 140.
  // For the second, R is a 1024-byte palette, a 4-byte size and 64 * 32 = 2048 pixels, 3076 in
  // all, which puts its raster at 3340.
  EXPECT_EQ(d.Textures[0].RasterOffset, 140);
  // Each record follows the one before by 112 + R + 12 bytes.
  EXPECT_EQ(d.Textures[1].RasterOffset, 140 + 1024 + 4 + 64 * 32 + 12 + 112);
  // The kind rk16Bit covers several pixel layouts, so the raster format has to be kept beside it
  // to tell 565 from 4444 or 1555.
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
  // The name field holds 32 bytes and need not end in a NUL, so the second row fills it exactly;
  // reading it as a C string would run on into the next field. The last row needs the width read
  // as unsigned 16 bits, since a signed read of FF FF gives -1. A height of 1 keeps that picture
  // small.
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

// Changes the depth field alone; the texels stay as they were built. Together with WithFormat this
// gives records whose fields disagree with each other or with their data.
TxdTexture WithDepth(TxdTexture t, std::uint8_t depth) {
  t.depth = depth;
  return t;
}
TxdTexture WithFormat(TxdTexture t, std::uint32_t format) {
  t.rasterFormat = format;
  return t;
}

// Every layout of the PC games, each followed by an ordinary texture: the kind and the
// level count come from the record, and the next record is found where it starts.
TEST(Reader, ClassifiesEveryPcLayoutAndFindsTheRecordAfterIt) {
  // Four blocks of 4 x 4 pixels, which is just what an 8 x 8 picture needs.
  const auto dxt1 = test::Repeat(test::Dxt1Block(0xF800, 0x001F, 0), 4);
  const auto blocks16 = std::vector<std::uint8_t>(64, 0);
  TxdTexture twoLevels = Pal8("pal8mip", 4, 4);
  // The second level of a 4 x 4 picture is 2 x 2, so 4 index bytes. The level count in the
  // descriptor is a field of its own and has to be raised along with the data.
  twoLevels.levels.push_back(std::vector<std::uint8_t>(4));
  twoLevels.mipLevels = 2;
  TxdTexture d3d9Flags = AsDirect3D9(Rgba32("flags", 4, 4));  // compression byte 1: the alpha flag, not DXT1
  // Checks the fixture, not the reader: with any other byte here, the row that uses this texture
  // would no longer show that the flag is kept apart from DXT1.
  ASSERT_EQ(d3d9Flags.compression, 1);
  TxdTexture bothPalettes = WithFormat(Pal8("both", 4, 4), raster_format::kPal8 | raster_format::kPal4);
  TxdTexture dxt7 = DxtTexture("dxt7", 8, 8, 1, dxt1);
  dxt7.compression = 7;

  struct Case {
    const char* what;
    TxdTexture texture;
    TRasterKind kind;
    int levels;
  };
  // In the Direct3D9Texture rows the two numbers after the size are the format number and the
  // depth, and the ramp holds 16 texels: 16 bytes at depth 8, 32 at depth 16. A format is
  // recognised only at its own depth: 51 at 16 bits is luminance with alpha, at 8 bits unknown.
  // The 16-bit colour formats must also agree with the raster layout, so format 25, with five bits
  // of green, is unknown over 565 but accepted over 555.
  const Case cases[] = {
      {"8-bit palette", Pal8("a", 4, 4), TRasterKind::rkPalette8, 1},
      {"4-bit palette, depth 8", test::Pal4("a", 4, 4), TRasterKind::rkPalette4, 1},
      {"4-bit palette, depth 4", WithDepth(test::Pal4("a", 4, 4), 4), TRasterKind::rkPalette4, 1},
      {"luminance", Lum8Texture("a", 4, 4, test::Ramp(16)), TRasterKind::rkLum8, 1},
      {"565", Rgb16("a", 4, 4), TRasterKind::rk16Bit, 1},
      {"4444", Rgb16("a", 4, 4, raster_format::k4444), TRasterKind::rk16Bit, 1},
      {"8888", Rgba32("a", 4, 4), TRasterKind::rk32Bit, 1},
      {"888", WithFormat(Rgba32("a", 4, 4), raster_format::k888), TRasterKind::rk32Bit, 1},
      {"DXT1", DxtTexture("a", 8, 8, 1, dxt1), TRasterKind::rkDxt1, 1},
      {"DXT1 at depth 4", WithDepth(DxtTexture("a", 8, 8, 1, dxt1), 4), TRasterKind::rkDxt1, 1},
      {"DXT1 at depth 8", WithDepth(DxtTexture("a", 8, 8, 1, dxt1), 8), TRasterKind::rkDxt1, 1},
      {"DXT3", DxtTexture("a", 4, 4, 3, blocks16), TRasterKind::rkDxt3, 1},
      {"DXT5", DxtTexture("a", 4, 4, 5, blocks16), TRasterKind::rkDxt5, 1},
      {"Direct3D 9 DXT1", AsDirect3D9(DxtTexture("a", 8, 8, 1, dxt1)), TRasterKind::rkDxt1, 1},
      {"Direct3D 9 DXT5", AsDirect3D9(DxtTexture("a", 4, 4, 5, blocks16)), TRasterKind::rkDxt5, 1},
      {"Direct3D 9 palette", AsDirect3D9(Pal8("a", 4, 4)), TRasterKind::rkPalette8, 1},
      {"Direct3D 9 8888 with its alpha flag", d3d9Flags, TRasterKind::rk32Bit, 1},
      {"mipmapped 8888", Mipmapped("a", 8, 8), TRasterKind::rk32Bit, 4},
      {"mipmapped palette", twoLevels, TRasterKind::rkPalette8, 2},
      {"DXT2", DxtTexture("a", 4, 4, 2, blocks16), TRasterKind::rkUnknown, 1},
      {"compression 7", dxt7, TRasterKind::rkUnknown, 1},
      {"depth 24", WithDepth(Rgba32("a", 4, 4), 24), TRasterKind::rkUnknown, 1},
      {"depth 4 without a palette", WithFormat(WithDepth(test::Pal4("a", 4, 4), 4), 0), TRasterKind::rkUnknown, 1},
      {"both palette flags", bothPalettes, TRasterKind::rkUnknown, 1},
      {"console platform", test::Console("a", 4, 4), TRasterKind::rkUnknown, 1},
      // San Andreas records of Direct3D 9 formats without a raster format of their own.
      {"Direct3D 9 A8L8", Direct3D9Texture("a", 4, 4, 51, 16, test::Ramp(32)), TRasterKind::rkLumAlpha16, 1},
      {"Direct3D 9 A8", Direct3D9Texture("a", 4, 4, 28, 8, test::Ramp(16)), TRasterKind::rkAlpha8, 1},
      {"Direct3D 9 L8 without a pixel layout", Direct3D9Texture("a", 4, 4, 50, 8, test::Ramp(16), false),
       TRasterKind::rkLum8, 1},
      {"Direct3D 9 565", AsDirect3D9(Rgb16("a", 4, 4)), TRasterKind::rk16Bit, 1},
      {"Direct3D 9 4444", AsDirect3D9(Rgb16("a", 4, 4, raster_format::k4444)), TRasterKind::rk16Bit, 1},
      {"Direct3D 9 A1R5G5B5 over a 565 layout",
       Direct3D9Texture("a", 4, 4, 25, 16, test::Ramp(32), true, raster_format::k565), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 X1R5G5B5 over a 1555 layout",
       Direct3D9Texture("a", 4, 4, 24, 16, test::Ramp(32), false, raster_format::k1555), TRasterKind::rk16Bit, 1},
      {"Direct3D 9 A1R5G5B5 over a 555 layout",
       Direct3D9Texture("a", 4, 4, 25, 16, test::Ramp(32), true, raster_format::k555), TRasterKind::rk16Bit, 1},
      {"Direct3D 9 R5G6B5 without a pixel layout", Direct3D9Texture("a", 4, 4, 23, 16, test::Ramp(32), false),
       TRasterKind::rkUnknown, 1},
      {"Direct3D 9 A8L8 at depth 8", Direct3D9Texture("a", 4, 4, 51, 8, test::Ramp(16)), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 R3G3B2", Direct3D9Texture("a", 4, 4, 27, 8, test::Ramp(16), false), TRasterKind::rkRgb332, 1},
      {"Direct3D 9 A8R3G3B2", Direct3D9Texture("a", 4, 4, 29, 16, test::Ramp(32)), TRasterKind::rkArgb8332, 1},
      {"Direct3D 9 X4R4G4B4", Direct3D9Texture("a", 4, 4, 30, 16, test::Ramp(32), false), TRasterKind::rkRgb444, 1},
      {"Direct3D 9 A4L4", Direct3D9Texture("a", 4, 4, 52, 8, test::Ramp(16)), TRasterKind::rkLumAlpha8, 1},
      {"Direct3D 9 L16", Direct3D9Texture("a", 4, 4, 81, 16, test::Ramp(32), false), TRasterKind::rkLum16, 1},
      {"Direct3D 9 A4L4 at depth 16", Direct3D9Texture("a", 4, 4, 52, 16, test::Ramp(32)), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 V8U8", Direct3D9Texture("a", 4, 4, 60, 16, test::Ramp(32), false), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 L6V5U5", Direct3D9Texture("a", 4, 4, 61, 16, test::Ramp(32), false), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 D16", Direct3D9Texture("a", 4, 4, 80, 16, test::Ramp(32), false), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 R16F", Direct3D9Texture("a", 4, 4, 111, 16, test::Ramp(32), false), TRasterKind::rkUnknown, 1},
      {"Direct3D 9 P8 without a palette flag", Direct3D9Texture("a", 4, 4, 41, 8, test::Ramp(16), false),
       TRasterKind::rkPalette8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TxdBuilder txd;
    txd.Add(c.texture).Add(Pal8("next", 2, 2));
    const TDictionary d = Read(dir.Write("k.txd", txd));
    ASSERT_EQ(d.Textures.size(), 2u);
    EXPECT_EQ(d.Textures[0].Kind, c.kind);
    EXPECT_EQ(d.Textures[0].MipLevels, c.levels);
    // The first raster lies at 140 whatever the kind, even an unknown one, because the descriptor
    // has the same length in all these layouts.
    EXPECT_EQ(d.Textures[0].RasterOffset, 140);
    EXPECT_EQ(d.Textures[1].Name, "next");
    EXPECT_EQ(d.Textures[1].Kind, TRasterKind::rkPalette8);
    // For unknown kinds the reader cannot work out the raster's length from a layout, so reaching
    // this position shows that it went by the record's chunk size.
    EXPECT_EQ(d.Textures[1].RasterOffset, txd.RecordPositions()[1] + 112);
  }
}

// The index of a dictionary that mixes what real files hold: extension data after a
// struct, 4-bit palettes, mipmaps, compression, a console texture. Every record after
// them is read from where it starts.
TEST(Reader, ExtensionDataAndEveryLayoutBetweenOrdinaryTextures) {
  TempDir dir;
  TxdTexture plugin = Rgba32("plugin", 8, 4);
  plugin.extension = PluginChunk(0x110, 1);
  TxdTexture plugins = test::Pal4("plugins", 4, 4);
  plugins.extension = PluginChunk(0x110, 2);
  const std::vector<std::uint8_t> second = PluginChunk(0x253F2F9, 7);
  // Two plugin chunks, one after the other, in a single record's extension: stepping over just the
  // first would land the reader on the second instead of on the next texture.
  plugins.extension.insert(plugins.extension.end(), second.begin(), second.end());
  TxdBuilder txd;
  txd.Add(Pal8("first", 8, 8)).Add(test::Pal4("four", 8, 8)).Add(plugin).Add(Mipmapped("tree", 16, 16));
  // A 16 x 16 DXT1 picture has 16 blocks of 8 bytes, hence the 128.
  txd.Add(plugins).Add(DxtTexture("dxt", 16, 16, 1, std::vector<std::uint8_t>(128))).Add(test::Console("ps2", 8, 8));
  txd.Add(Rgb16("last", 4, 4));
  const TDictionary d = Read(dir.Write("mixed.txd", txd));
  const auto records = txd.RecordPositions();
  const char* names[] = {"first", "four", "plugin", "tree", "plugins", "dxt", "ps2", "last"};
  const TRasterKind kinds[] = {TRasterKind::rkPalette8, TRasterKind::rkPalette4, TRasterKind::rk32Bit,
                               TRasterKind::rk32Bit,    TRasterKind::rkPalette4, TRasterKind::rkDxt1,
                               TRasterKind::rkUnknown,  TRasterKind::rk16Bit};
  ASSERT_EQ(d.Textures.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(d.Textures[i].Name, names[i]);
    EXPECT_EQ(d.Textures[i].Kind, kinds[i]);
    EXPECT_EQ(d.Textures[i].RasterOffset, records[i] + 112);
    // Sizes are checked for the console texture too: its kind is unknown, but its descriptor is
    // still read.
    EXPECT_EQ(d.Textures[i].Width, txd.textures()[i].width);
    EXPECT_EQ(d.Textures[i].Height, txd.textures()[i].height);
  }
}

// Later games write a 16-bit count and a device id where earlier ones have a 32-bit
// count; read whole, the count is far beyond what the file holds.
TEST(Reader, SixteenBitCountWithADeviceId) {
  struct Case {
    const char* what;
    std::uint16_t device;
    std::int32_t count;  // the count field's lower half, or the whole field without a device
    std::size_t textures;
    const char* error;
    std::size_t padding = 0;  // bytes after the dictionary
  };
  // With the padding the file has room for the records of the whole field read as one
  // count (0x10003 of 112 bytes), as a dictionary of one large texture has.
  const std::size_t room = 0x10003 * 112;
  // The device id is the upper half of the field, so device 1 with count 3 reads whole as 0x10003,
  // or 65539 records. The last row pads the file by 65539 * 112 = 7340368 bytes, so that the whole
  // field would fit too: the reader has to recognise the device id even when the file's size does
  // not rule the large count out. An upper half of 3 stays part of the count, which is then far
  // too large.
  const Case cases[] = {
      {"device 2", 2, 3, 3, ""},
      {"device 1", 1, 3, 3, ""},
      {"device 2, a count too large", 2, 0x7FFF, 0, "Read beyond end of file"},
      {"upper half 3 is no device id", 3, 3, 0, "Read beyond end of file"},
      {"device 1 in a file large enough for the whole field", 1, 3, 3, "", room},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TxdBuilder txd;
    txd.Add(AsDirect3D9(Pal8("a", 2, 2))).Add(AsDirect3D9(Rgba32("b", 2, 2))).Add(AsDirect3D9(Rgb16("c", 2, 2)));
    txd.CountOverride(c.count).DeviceId(c.device);
    TDictionary d;
    std::vector<std::uint8_t> bytes = txd.Build();
    // The added bytes are zeros after the dictionary's end; they change the file's size and none
    // of its records.
    bytes.resize(bytes.size() + c.padding);
    const std::string path = dir.Write("sa.txd", bytes);
    EXPECT_EQ(ReadFailure(path, &d), OnFile(c.error, path));
    // A refused count leaves no textures at all, not a list of empty ones.
    ASSERT_EQ(d.Textures.size(), c.textures);
    if (c.textures == 3) {
      EXPECT_EQ(d.TextureCount, 3);
      EXPECT_EQ(d.Textures[2].Name, "c");
      EXPECT_EQ(d.Textures[2].Kind, TRasterKind::rk16Bit);
    }
  }
}

// A record that does not start a texture chunk ending inside the file (a damaged or
// hand-made one) is stepped over by its layout; an unknown one, which has none, by 12
// bytes after its descriptor, as the reader always did.
TEST(Reader, RecordsWithoutAPlausibleChunkAreSteppedOverByTheirLayout) {
  struct Case {
    const char* what;
    TxdTexture texture;
    int field;  // 0: chunk type, 4: chunk size
    std::uint32_t value;
  };
  // A size of 99 after the 12-byte chunk header ends the chunk at 111 bytes, one short of the
  // descriptor. The size 0xFFFFFFF0 also guards against 32-bit sums: 28 + 12 + 0xFFFFFFF0 would
  // wrap round to 24, which is a position inside the file.
  const Case cases[] = {
      {"unknown, size 0", test::Console("ps2", 16, 16), 4, 0},
      {"unknown, size 99", test::Console("ps2", 16, 16), 4, 99},
      {"unknown, size past the end", test::Console("ps2", 16, 16), 4, 0xFFFFFFF0u},
      {"4-bit palette, not a texture chunk", test::Pal4("four", 4, 4), 0, 0x16},
      {"mipmapped, size past the end", Mipmapped("tree", 8, 8), 4, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TxdBuilder txd;
    txd.Add(c.texture).Add(Pal8("next", 2, 2));
    std::vector<std::uint8_t> bytes = txd.Build();
    // The builder writes correct chunk headers, so the damage is done to the finished bytes. The
    // first record starts at 28, and field is counted from there.
    std::memcpy(&bytes[28 + c.field], &c.value, 4);
    // For the kinds with a known layout, the damaged header must not matter: the next record is
    // expected where the builder really put it.
    std::int64_t expected = txd.RecordPositions()[1];
    if (c.texture.platform != kPlatformD3D8) {
      // Make the bytes 12 after the descriptor look like a record named "inside".
      expected = 28 + 124;
      std::vector<std::uint8_t> fake = TxdBuilder().Add(Pal8("inside", 1, 1)).Build();
      // Only the 112-byte descriptor is copied, to byte 152. The reader takes this for the second
      // record because the count is still 2, and never gets to "next".
      std::copy(fake.begin() + 28, fake.begin() + 28 + 112, bytes.begin() + expected);
    }
    const TDictionary d = Read(dir.Write("bad.txd", bytes));
    ASSERT_EQ(d.Textures.size(), 2u);
    EXPECT_EQ(d.Textures[1].Name, c.texture.platform != kPlatformD3D8 ? "inside" : "next");
    EXPECT_EQ(d.Textures[1].RasterOffset, expected + 112);
  }
}

TEST(Reader, CountsTheFileCannotHoldAreRefusedBeforeSizing) {
  struct Case {
    const char* what;
    std::int32_t count;
    const char* error;
  };
  // The upper halves of -1, INT32_MIN and INT32_MAX are 0xFFFF, 0x8000 and 0x7FFF. None is a
  // device id, so the field is judged as one 32-bit count.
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
    // The palettes make the two default records 2 * (112 + 1029 + 12) = 2306 bytes long, room
    // enough for twenty descriptors, so a count of 3 would look possible. Two 1 x 1 pictures of 32
    // bits take 2 * (112 + 8 + 12) = 264 bytes, less than the 336 that three descriptors need.
    if (c.count == 3) txd = TxdBuilder().Add(Rgba32("a", 1, 1)).Add(Rgba32("b", 1, 1)).CountOverride(3);
    TDictionary d;
    const std::string path = dir.Write("c.txd", txd);
    // A count the file cannot hold names the file; a negative count is a range error.
    EXPECT_EQ(ReadFailure(path, &d), c.count > 0 ? OnFile(c.error, path) : c.error);
    // The row with count 3 is left out: it may leave records behind, while the others must leave
    // none.
    EXPECT_TRUE(c.count == 3 || d.Textures.empty());
    // After a refusal the count has to be 0 like the list, or a caller looping up to TextureCount
    // would index an empty vector.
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
  // The count occupies bytes 24 to 27, so a length of 26 cuts it in half. The cuts inside the
  // second record still leave more than the 28 + 2 * 112 = 252 bytes that two descriptors need, so
  // it is reading the record that fails there, not the check of the count. The last two rows
  // succeed because indexing does not need the last raster: it is 1024 + 4 + 16 = 1044 bytes long
  // and may be cut short or lack what follows it.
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
    const std::string path = dir.Write("cut.txd", bytes);
    EXPECT_EQ(ReadFailure(path, &d), OnFile(c.error, path));
    std::size_t named = 0;
    // Counts names instead of list entries, since the list may be sized before its records are
    // read. A cut in the second width still expects one name, although the second name is whole in
    // the file: a record is filled in only after its descriptor has been read to the end.
    for (const TTexture& t : d.Textures) named += !t.Name.empty();
    EXPECT_EQ(named, c.readBefore);
  }
}

TEST(Reader, MissingFileAndFolder) {
  TempDir dir;
  EXPECT_EQ(ReadFailure(dir.File("none.txd")), "File not found (" + dir.File("none.txd") + ")");
  // On POSIX systems a folder can be opened for reading and fails only when read, so it needs an
  // error of its own rather than the one for a missing file.
  EXPECT_EQ(ReadFailure(dir.path()), "File access denied (" + dir.path() + ")");
}

// A dictionary inside a bigger file, also beyond 2 GiB: positions are absolute, 64-bit.
TEST(Reader, DictionaryAtAnOffsetBeyond2GiB) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(Pal8("road", 8, 8)).Add(Rgba32("sky", 4, 4));
  const std::vector<std::uint8_t> bytes = txd.Build();
  // 3 << 30 is 3221225472, above the signed 32-bit limit of 2147483647, so a position cut to 32
  // bits anywhere would turn negative. The shift is made on a 64-bit value for the same reason.
  for (std::int64_t base : {std::int64_t{2048}, std::int64_t{3} << 30}) {
    SCOPED_TRACE(base);
    const std::string path = dir.File("big.img");
    // Both turns use the same path; removing the file first lets the size check below measure this
    // turn's write alone.
    std::filesystem::remove(path);
    test_support::WriteFileBytesAt(path, bytes, base);
    ASSERT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(base) + bytes.size());
    const TDictionary d = Read(path, base);
    ASSERT_EQ(d.Textures.size(), 2u);
    EXPECT_EQ(d.Textures[0].RasterOffset, base + 140);
    EXPECT_EQ(d.Textures[1].Name, "sky");
    EXPECT_EQ(d.Textures[1].RasterOffset, base + txd.RecordPositions()[1] + 112);
  }
}

// ResetDictionary forgets the file and its textures but keeps where the dictionary lies and what
// it is called. SetDictionaryFile starts afresh: offset 0, the title taken from the last part of
// the path, and no archive. Code that opens a dictionary inside an archive therefore has to set
// those fields after it.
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
  // What counts is the last extension of the last path component: a folder named a.img or a name
  // ending in .img.txd is no archive. The test creates none of these files, so the answer has to
  // come from the path's text.
  const std::pair<const char*, bool> cases[] = {
      {"/g/MAPS.IMG", true}, {"/g/gta3.img", true}, {"/g/x.Img", true},    {"/g/x.txd", false},
      {"/g/x.dat", false},   {"/g/noext", false},   {"/g/a.img/b", false}, {"/g/x.img.txd", false},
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
                                                       {TRasterKind::rkUnknown, "Unknown"},
                                                       {TRasterKind::rkPalette4, "Palette (4bit)"},
                                                       {TRasterKind::rkLum8, "Luminance (8bit)"},
                                                       {TRasterKind::rkDxt1, "DXT1"},
                                                       {TRasterKind::rkDxt3, "DXT3"},
                                                       {TRasterKind::rkDxt5, "DXT5"},
                                                       {TRasterKind::rkLumAlpha16, "Luminance + alpha (16bit)"},
                                                       {TRasterKind::rkAlpha8, "Alpha (8bit)"},
                                                       {TRasterKind::rkLumAlpha8, "Luminance + alpha (8bit)"},
                                                       {TRasterKind::rkLum16, "Luminance (16bit)"},
                                                       {TRasterKind::rkRgb332, "RGB 332 (8bit)"},
                                                       {TRasterKind::rkArgb8332, "ARGB 8332 (16bit)"},
                                                       {TRasterKind::rkRgb444, "RGB 444 (16bit)"}};
  // The level count and the alpha flag keep their defaults here, and no kind gets a bracket after
  // its text.
  for (const auto& [kind, text] : kinds) {
    t.Kind = kind;
    EXPECT_EQ(TextureDescription(t), std::string("Name: road\nType: ") + text + "\nWidth: 64\nHeight: 32");
  }
  // The same texture is changed step by step from here on, so each text depends on the assignments
  // before it. The alpha note comes before the level count, and the bracket is left out when there
  // is neither.
  t.Kind = TRasterKind::rkDxt1;
  t.MipLevels = 7;
  EXPECT_EQ(TextureDescription(t), "Name: road\nType: DXT1 (7 mipmap levels)\nWidth: 64\nHeight: 32");
  t.ClearTexels = true;
  EXPECT_EQ(TextureDescription(t),
            "Name: road\nType: DXT1 (1-bit alpha in blocks, 7 mipmap levels)\nWidth: 64\nHeight: 32");
  // A single level is not mentioned, so only the alpha note is left in the bracket.
  t.MipLevels = 1;
  EXPECT_EQ(TextureDescription(t), "Name: road\nType: DXT1 (1-bit alpha in blocks)\nWidth: 64\nHeight: 32");
}

TEST(StrRep, ReplacesUntilNoOccurrenceIsLeft) {
  using namespace std::string_literals;
  struct Case {
    std::string s, old_text, new_text, expected;
  };
  // The first row needs a fresh search after each replacement: taking "ab" out of "aabb" joins a
  // new "ab", which has to go as well. The s suffix keeps the NULs inside the literals; without it
  // each string would end at its first one.
  const Case cases[] = {
      {"aabb", "ab", "", ""},
      {"generic\0.txd\0\0\0\0\0\0\0\0\0\0\0\0"s, "\0"s, "", "generic.txd"},
      {"\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l"s, "\0"s, "", "abcdefghijkl"},
      {"abc", "x", "y", "abc"},
      {"a-b-c", "-", "+", "a+b+c"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StrRep(c.s, c.old_text, c.new_text), c.expected);
  // Checks the test's own input: twelve letters, each with a NUL before it, make 24 characters.
  // Without the suffix the string would be empty and the row above would test nothing.
  EXPECT_EQ(std::string("\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l"s).size(), 24u);
  // Outside the contract (New holds Old) it still ends.
  EXPECT_EQ(StrRep("aXa", "a", "aa"), "aaXaa");
}

}  // namespace
}  // namespace pictorn
