// Pictorn's reader of archive directories and the dictionaries list's item texts.
#include "pictorn/dictionary/archive_dir.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {
namespace {

using namespace pictorn;

Bytes Record(std::uint32_t offset, std::uint32_t size, const std::string& name) {
  Bytes r(32, 0);
  for (int i = 0; i < 4; ++i) {
    r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    r[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  for (std::size_t i = 0; i < name.size() && i < 24; ++i) r[8 + i] = static_cast<std::uint8_t>(name[i]);
  return r;
}

TEST(ArchiveDirectory, DirPathReplacesTheLastThreeCharacters) {
  EXPECT_EQ(MakeDirPath("/games/gta3/models/gta3.img"), "/games/gta3/models/gta3.dir");
  EXPECT_EQ(MakeDirPath("/games/GTA3.IMG"), "/games/GTA3.dir");
  EXPECT_EQ(MakeDirPath("x.imgimg"), "x.imgdir");
  EXPECT_EQ(MakeDirPath("ab"), "dir");
}

TEST(ArchiveDirectory, FindsTheDirWhateverTheCaseOfItsName) {
  TempFolder folder;
  // The made name itself.
  WriteAll(folder.Path("gta3.dir"), {});
  EXPECT_EQ(FindDirFile(folder.Path("gta3.img")), folder.Path("gta3.dir"));
  // Only an upper-case DIR beside an upper-case IMG (whose made name is GTA3.dir).
  WriteAll(folder.Path("GTA3.DIR"), {});
  EXPECT_EQ(FindDirFile(folder.Path("GTA3.IMG")), folder.Path("GTA3.DIR"));
  // Several spellings: the first in byte order.
  WriteAll(folder.Path("Maps.Dir"), {});
  WriteAll(folder.Path("MAPS.dIR"), {});
  EXPECT_EQ(FindDirFile(folder.Path("maps.img")), folder.Path("MAPS.dIR"));
  // None at all; a folder of that name does not count.
  std::filesystem::create_directory(folder.Path("other.DIR"));
  EXPECT_EQ(FindDirFile(folder.Path("other.img")), std::nullopt);
  EXPECT_EQ(FindDirFile(folder.Path("none/x.img")), std::nullopt);
}

TEST(ArchiveDirectory, ReadsEveryWholeRecord) {
  TempFolder folder;
  Bytes dir;
  for (const Bytes& r : {Record(0, 1, "a.dff"), Record(0x00011170, 2, "ROADS.TXD"), Record(7, 3, "x")})
    dir.insert(dir.end(), r.begin(), r.end());
  dir.insert(dir.end(), {1, 2, 3, 4});  // 100 bytes: the last 4 are ignored
  WriteAll(folder.Path("a.dir"), dir);
  auto entries = ReadArcEntries(folder.Path("a.dir"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].Offset, 70000u);
  EXPECT_EQ(entries[1].BytePosition(), std::int64_t{70000} * 2048);
  EXPECT_EQ(entries[1].Size, 2u);
  EXPECT_EQ(entries[1].Name, "ROADS.TXD");
  EXPECT_EQ(entries[2].Name, "x");
}

TEST(ArchiveDirectory, OffsetsUseAllFourBytesWithoutWrapping) {
  TArcFileInfo e = DecodeArcEntry(Record(0xFFFFFFFF, 0, "big.txd").data());
  EXPECT_EQ(e.Offset, 0xFFFFFFFFu);
  EXPECT_EQ(e.BytePosition(), std::int64_t{0xFFFFFFFF} * 2048);
}

TEST(ArchiveDirectory, NamesLoseEveryNulAndKeepWhatFollows) {
  Bytes r = Record(0, 0, "a.txd");
  r[8 + 6] = 'x', r[8 + 7] = 'y';  // after the NUL that ends a.txd
  EXPECT_EQ(DecodeArcEntry(r.data()).Name, "a.txdxy");
  Bytes full = Record(0, 0, std::string(24, 'n'));
  EXPECT_EQ(DecodeArcEntry(full.data()).Name, std::string(24, 'n'));
  Bytes scattered(32, 0);
  const char* letters = "abcdef";
  for (int i = 0; i < 6; ++i) scattered[static_cast<std::size_t>(8 + 4 * i)] = static_cast<std::uint8_t>(letters[i]);
  EXPECT_EQ(DecodeArcEntry(scattered.data()).Name, "abcdef");
}

TEST(ArchiveDirectory, MissingDirFileFailsWithTheRunTimeError) {
  TempFolder folder;
  try {
    ReadArcEntries(folder.Path("missing.dir"));
    FAIL();
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.code(), platform::io::kFileNotFound);
  }
}

TEST(ArchiveDirectory, DictionaryNamesByTheirExtensionInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"roads.txd", true}, {"ROADS.TXD", true}, {"a.TxD", true}, {".txd", true}, {"roads.txd.bak", false},
      {"a.txdxy", false},  {"txd", false},      {"a.dff", false}, {"", false},   {"a.tx", false}};
  for (auto [name, listed] : cases) EXPECT_EQ(IsDictionaryName(name), listed) << name;
}

TEST(ArchiveDirectory, ItemTextsCarryTheEntryIndex) {
  EXPECT_EQ(DictionaryItemText("roads.txd", 5), "roads.txd%^?5");
  EXPECT_EQ(ItemDisplayText("roads.txd%^?5"), "roads.txd");
  EXPECT_EQ(ItemEntryIndex("roads.txd%^?5"), 5);
  EXPECT_EQ(ItemEntryIndex("roads.txd%^?1234"), 1234);
  EXPECT_EQ(ItemDisplayText("generic.txd%^?"), "generic.txd");
  EXPECT_EQ(ItemEntryIndex("generic.txd%^?"), std::nullopt);  // a lone dictionary's item
  EXPECT_EQ(ItemEntryIndex("plain"), std::nullopt);
  EXPECT_EQ(ItemEntryIndex("a%^?7%^?9"), std::nullopt);
  EXPECT_EQ(ItemDisplayText("a%^?7%^?9"), "a");
}

}  // namespace
}  // namespace picture_test
