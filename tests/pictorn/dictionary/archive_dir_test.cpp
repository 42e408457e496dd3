// Pictorn's reader of archive directories and the dictionaries list's item texts.
#include "pictorn/dictionary/archive_dir.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {
namespace {

using namespace pictorn;

// Builds one 32-byte DIR record as the decoder expects it: the offset in bytes 0-3 and the size in
// bytes 4-7, both low byte first and counted in 2048-byte sectors, then the name from byte 8,
// padded with zeros. A name longer than 24 characters is cut, and one of exactly 24 leaves no NUL
// at its end.
Bytes Record(std::uint32_t offset, std::uint32_t size, const std::string& name) {
  Bytes r(32, 0);
  for (int i = 0; i < 4; ++i) {
    r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    r[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  for (std::size_t i = 0; i < name.size() && i < 24; ++i) r[8 + i] = static_cast<std::uint8_t>(name[i]);
  return r;
}

// The cut goes by count and looks for no dot, so x.imgimg keeps its first img and a path shorter
// than three characters becomes plain dir. The new ending is lower case whatever the old one was:
// GTA3.IMG gives GTA3.dir, which is why FindDirFile has to look past the case of the made name.
TEST(ArchiveDirectory, DirPathReplacesTheLastThreeCharacters) {
  EXPECT_EQ(MakeDirPath("/games/gta3/models/gta3.img"), "/games/gta3/models/gta3.dir");
  EXPECT_EQ(MakeDirPath("/games/GTA3.IMG"), "/games/GTA3.dir");
  EXPECT_EQ(MakeDirPath("x.imgimg"), "x.imgdir");
  EXPECT_EQ(MakeDirPath("ab"), "dir");
}

// The lookups share one folder and its files pile up, so the order of the steps matters: each DIR
// is created just before the lookup that should find it.
TEST(ArchiveDirectory, FindsTheDirWhateverTheCaseOfItsName) {
  TempFolder folder;
  // The made name itself.
  WriteAll(folder.Path("gta3.dir"), {});
  EXPECT_EQ(FindDirFile(folder.Path("gta3.img")), folder.Path("gta3.dir"));
  // Only an upper-case DIR beside an upper-case IMG (whose made name is GTA3.dir).
  WriteAll(folder.Path("GTA3.DIR"), {});
  // gta3.dir from the first step is still here and also matches when case is ignored. GTA3.DIR
  // wins because 'G' (0x47) sorts before 'g' (0x67).
  EXPECT_EQ(FindDirFile(folder.Path("GTA3.IMG")), folder.Path("GTA3.DIR"));
  // Several spellings: the first in byte order.
  WriteAll(folder.Path("Maps.Dir"), {});
  WriteAll(folder.Path("MAPS.dIR"), {});
  // The names part at their second letter: 'A' (0x41) comes before 'a' (0x61), so MAPS.dIR is
  // taken although Maps.Dir was written first.
  EXPECT_EQ(FindDirFile(folder.Path("maps.img")), folder.Path("MAPS.dIR"));
  // None at all; a folder of that name does not count.
  std::filesystem::create_directory(folder.Path("other.DIR"));
  EXPECT_EQ(FindDirFile(folder.Path("other.img")), std::nullopt);
  // Here even the folder to search is missing; that too must come back as nothing found and not as
  // an exception.
  EXPECT_EQ(FindDirFile(folder.Path("none/x.img")), std::nullopt);
}

TEST(ArchiveDirectory, ReadsEveryWholeRecord) {
  TempFolder folder;
  Bytes dir;
  // 0x00011170 is 70000, too large for 16 bits, so a reader that dropped the upper bytes would
  // give 4464 instead.
  for (const Bytes& r : {Record(0, 1, "a.dff"), Record(0x00011170, 2, "ROADS.TXD"), Record(7, 3, "x")})
    dir.insert(dir.end(), r.begin(), r.end());
  // Three records of 32 bytes make 96. The tail is too short for a fourth, so the entry count
  // stays 3 and the read does not fail.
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

// The largest offset gives byte position 8,796,093,020,160. Multiplying in 32 bits would wrap, and
// a signed offset would turn negative, so the widening to 64 bits has to come before the
// multiplication.
TEST(ArchiveDirectory, OffsetsUseAllFourBytesWithoutWrapping) {
  TArcFileInfo e = DecodeArcEntry(Record(0xFFFFFFFF, 0, "big.txd").data());
  EXPECT_EQ(e.Offset, 0xFFFFFFFFu);
  EXPECT_EQ(e.BytePosition(), std::int64_t{0xFFFFFFFF} * 2048);
}

// Decoding removes the NULs from the 24 name bytes instead of stopping at the first. With a.txd in
// bytes 8-12 and its NUL at 13, the x and y at 14 and 15 join the name, which then no longer ends
// in .txd.
TEST(ArchiveDirectory, NamesLoseEveryNulAndKeepWhatFollows) {
  Bytes r = Record(0, 0, "a.txd");
  r[8 + 6] = 'x', r[8 + 7] = 'y';  // after the NUL that ends a.txd
  EXPECT_EQ(DecodeArcEntry(r.data()).Name, "a.txdxy");
  Bytes full = Record(0, 0, std::string(24, 'n'));
  EXPECT_EQ(DecodeArcEntry(full.data()).Name, std::string(24, 'n'));
  Bytes scattered(32, 0);
  const char* letters = "abcdef";
  // The letters go to bytes 8, 12, 16, 20, 24 and 28, with three NULs after each, so the decoder
  // has to go through the whole name field to collect them.
  for (int i = 0; i < 6; ++i) scattered[static_cast<std::size_t>(8 + 4 * i)] = static_cast<std::uint8_t>(letters[i]);
  EXPECT_EQ(DecodeArcEntry(scattered.data()).Name, "abcdef");
}

TEST(ArchiveDirectory, MissingDirFileFailsWithTheRunTimeError) {
  TempFolder folder;
  // FAIL() leaves the test if the read returns normally. An exception of another type is not
  // caught here and fails the test as well.
  try {
    ReadArcEntries(folder.Path("missing.dir"));
    FAIL();
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.code(), platform::io::kFileNotFound);
  }
}

// The name has to end in the four characters .txd. The bare extension therefore counts, while txd
// without its dot does not, nor does a.txdxy, the form a name takes when bytes follow its NUL.
TEST(ArchiveDirectory, DictionaryNamesByTheirExtensionInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"roads.txd", true}, {"ROADS.TXD", true}, {"a.TxD", true},  {".txd", true}, {"roads.txd.bak", false},
      {"a.txdxy", false},  {"txd", false},      {"a.dff", false}, {"", false},    {"a.tx", false}};
  for (auto [name, listed] : cases) EXPECT_EQ(IsDictionaryName(name), listed) << name;
}

// An item's text is the name, the mark %^? and the entry's index. The display text ends at the
// first mark and the index is all that follows it, so a%^?7%^?9 shows as a, but 7%^?9 is not a
// number and gives no index.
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

// ---- San Andreas archives ----

TEST(ArchiveDirectory, TheKindComesFromTheFirstBytesThenTheName) {
  TempFolder folder;
  const Bytes ver2 = Ver2Header({});
  struct Case {
    const char* name;
    std::optional<Bytes> bytes;  // nothing: no such file
    std::optional<TArchiveKind> kind;
  };
  // The bytes VER2, in upper case, settle the kind before the name is looked at. Without them an
  // .img ending in any case means akGTA3, even for a file that is short or missing, and any other
  // name here gives no kind.
  const Case cases[] = {
      {"sa.img", ver2, TArchiveKind::akVER2},
      {"textures.txd", ver2, TArchiveKind::akVER2},  // whatever its name
      {"noext", ver2, TArchiveKind::akVER2},
      {"gta3.img", Bytes(2048, 0), TArchiveKind::akGTA3},
      {"GTA3.IMG", Bytes{'V', 'E', 'R'}, TArchiveKind::akGTA3},  // shorter than the mark
      {"lower.img", Bytes{'v', 'e', 'r', '2', 0, 0, 0, 0}, TArchiveKind::akGTA3},
      {"missing.img", std::nullopt, TArchiveKind::akGTA3},  // judged by its name
      {"generic.txd", Bytes{'V', 'E', 'R', '1', 0, 0, 0, 0}, std::nullopt},
      {"missing.txd", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.bytes) WriteAll(folder.Path(c.name), *c.bytes);
    EXPECT_EQ(ArchiveKindOf(folder.Path(c.name)), c.kind) << c.name;
  }
  EXPECT_EQ(ArchiveKindText(TArchiveKind::akGTA3), "GTA3/VC");
  EXPECT_EQ(ArchiveKindText(TArchiveKind::akVER2), "San Andreas");
}

// A San Andreas archive has no DIR file: one beside it is not its directory, and none
// is no refusal.
TEST(ArchiveDirectory, ASanAndreasArchiveNeedsNoDirFile) {
  TempFolder folder;
  WriteAll(folder.Path("sa.img"), Ver2Header({NamedRecord(1, 1, "a.txd")}));
  // The pass without a DIR file has to come first, since the second pass leaves one in the folder.
  // Its only entry is dir.txd, so reading the wrong directory would show up in the name checked
  // below.
  for (const bool dirBeside : {false, true}) {
    if (dirBeside) WriteAll(folder.Path("sa.dir"), EncodeRecord(TArchiveKind::akGTA3, NamedRecord(0, 1, "dir.txd")));
    const TArchiveLookup found = FindArchive(folder.Path("sa.img"));
    EXPECT_TRUE(found) << found.refusal;
    EXPECT_EQ(found.Kind, TArchiveKind::akVER2);
    EXPECT_EQ(found.Paths.IMG(), folder.Path("sa.img"));
    EXPECT_TRUE(found.Paths.DIR().empty());
    EXPECT_EQ(found.DirectoryFile(), folder.Path("sa.img"));
    const std::vector<TArcFileInfo> entries = ReadArchiveEntries(found);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "a.txd");
    EXPECT_TRUE(DictionaryFilePaths(folder.Path("sa.img")).DIR().empty());
  }
}

// Hostile headers: each is read as far as it is sound, or refused before anything is
// sized by it; never read outside the file.
TEST(ArchiveDirectory, Ver2HeadersAreReadAsFarAsTheyAreSoundOrRefused) {
  struct Entry {
    std::string name;
    std::uint32_t offset, size;
    // What IsDictionaryEntry should answer: it takes both a .txd name and a start outside the
    // header.
    bool listed;
  };
  struct Case {
    const char* what;
    Bytes file;
    std::vector<Entry> entries;
    std::string refusal;    // the failure's text after the file's path, when refused
    std::size_t total = 0;  // the entries read, when more than those checked
  };
  // Pads a header with filler to at least n sectors and never shortens it. The file's length
  // matters because the reader checks the header's count against it.
  auto sectors = [](Bytes header, std::size_t n) {
    header.resize(std::max(header.size(), n * 2048), 0x5A);
    return header;
  };
  Bytes unterminated(24, 'n');
  Bytes inner = {'a', '.', 't', 'x', 'd', 0, 'x', 'y'};
  // 70 records need 8 + 70 * 32 = 2248 bytes, so the header runs past sector 0 into sector 1.
  std::vector<DirectoryRecord> many(70, NamedRecord(2, 1, "filler.dat"));
  many[0] = NamedRecord(1, 1, "head.txd");  // its sector is the header's second
  many[1] = NamedRecord(3, 1, "after.txd");
  // The most entries a file can hold is its length less the 8 bytes before the records, divided by
  // 32 and rounded down: two sectors give (4096 - 8) / 32 = 127, and a bare 8-byte header gives 0.
  const Case cases[] = {
      {"stock records: the streaming size, the size in archive 0",
       sectors(Ver2Header({NamedRecord(1, 2, "car.dff"), NamedRecord(3, 1, "roads.txd")}), 4),
       {{"car.dff", 1, 2, false}, {"roads.txd", 3, 1, true}},
       ""},
      {"a size in archive that is not 0 is the entry's size",
       sectors(Ver2Header({NamedRecord(1, 9, "x.txd", 2)}), 3),
       {{"x.txd", 1, 2, true}},
       ""},
      {"sizes 0 and 65,535",
       sectors(Ver2Header({NamedRecord(1, 0, "zero.txd"), NamedRecord(2, 65535, "big.txd")}), 2),
       {{"zero.txd", 1, 0, true}, {"big.txd", 2, 65535, true}},
       ""},
      {"entries past the file and overlapping each other stay as they are",
       sectors(Ver2Header(
                   {NamedRecord(0xFFFFFFFF, 65535, "far.txd"), NamedRecord(1, 2, "a.txd"), NamedRecord(2, 1, "b.txd")}),
               3),
       {{"far.txd", 0xFFFFFFFF, 65535, true}, {"a.txd", 1, 2, true}, {"b.txd", 2, 1, true}},
       ""},
      {"names lose every NUL; one without any keeps its 24 bytes",
       sectors(Ver2Header({{1, 1, unterminated}, {1, 1, inner}}), 2),
       {{std::string(24, 'n'), 1, 1, false}, {"a.txdxy", 1, 1, false}},
       ""},
      {"entries that start inside the header are not listed",
       sectors(Ver2Header(many), 4),
       {{"head.txd", 1, 1, false}, {"after.txd", 3, 1, true}},
       "",
       70},
      {"no entries", Ver2Header({}), {}, ""},
      {"a count past the file's end",
       sectors(Ver2Header({NamedRecord(1, 1, "a.txd")}, 1000), 2),
       {},
       "): its header lists 1000 entries, but the file holds 127 at most"},
      {"the largest count",
       Ver2Header({}, 0xFFFFFFFF),
       {},
       "): its header lists 4294967295 entries, but the file holds 0 at most"},
      {"a header cut inside its count", Bytes{'V', 'E', 'R', '2', 1, 0}, {}, ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string img = folder.Path("sa.img");
    WriteAll(img, c.file);
    // A refusal is compared as the whole message, path included. A header cut inside its count has
    // no number to report, so its message ends at the bracket.
    if (!c.refusal.empty()) {
      try {
        ReadVer2Entries(img);
        ADD_FAILURE() << "read";
      } catch (const platform::InOutError& e) {
        EXPECT_EQ(e.code(), platform::io::kReadBeyondEnd);
        EXPECT_EQ(std::string(e.what()), "Read beyond end of file (" + img + c.refusal);
      }
      continue;
    }
    const std::vector<TArcFileInfo> entries = ReadVer2Entries(img);
    // The header case lists only its first two entries as expected but must still read all 70:
    // entries inside the header are returned, just not treated as dictionaries.
    ASSERT_EQ(entries.size(), c.total ? c.total : c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const Entry& want = c.entries[i];
      EXPECT_EQ(entries[i].Name, want.name) << i;
      EXPECT_EQ(entries[i].Offset, want.offset) << i;
      EXPECT_EQ(entries[i].Size, want.size) << i;
      EXPECT_EQ(IsDictionaryEntry(entries[i]), want.listed) << i;
      // Byte positions in 64 bits: nothing wraps.
      EXPECT_EQ(entries[i].EndPosition(), (std::int64_t{want.offset} + want.size) * 2048) << i;
    }
  }
}

// The import's re-check reads the one record again from the header as it is now.
TEST(ArchiveDirectory, AVer2RecordIsReadAfreshOrNotAtAll) {
  TempFolder folder;
  const std::string img = folder.Path("sa.img");
  const std::vector<DirectoryRecord> records = {NamedRecord(1, 1, "a.txd"), NamedRecord(2, 1, "b.txd")};
  // Three sectors hold at most (6144 - 8) / 32 = 191 records, so below a count of 500 is refused
  // while 80 is still accepted.
  auto sectors = [](Bytes b) {
    b.resize(3 * 2048, 0);
    return b;
  };
  WriteAll(img, sectors(Ver2Header(records)));
  const std::optional<TArcFileInfo> second = ReadVer2Record(img, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Name, "b.txd");
  EXPECT_EQ(second->Offset, 2u);
  EXPECT_FALSE(second->InHeader);
  struct Case {
    const char* what;
    Bytes file;
    int index;
  };
  Bytes notVer2 = sectors(Ver2Header(records));
  notVer2[3] = '3';
  // Each case yields no record instead of throwing. In the first, the bytes of record 1 are still
  // in the file, but the count of 1 puts it out of reach.
  const Case none[] = {
      {"an index past the count", sectors(Ver2Header(records, 1)), 1},
      {"a negative index", sectors(Ver2Header(records)), -1},
      {"a count the file cannot hold", sectors(Ver2Header(records, 500)), 0},
      {"the mark gone", notVer2, 0},
      {"a file shorter than a header", Bytes{'V', 'E', 'R', '2'}, 0},
  };
  for (const Case& c : none) {
    WriteAll(img, c.file);
    EXPECT_EQ(ReadVer2Record(img, c.index).has_value(), false) << c.what;
  }
  // A header grown over the entry's first sector: read, and said to lie inside it.
  WriteAll(img, sectors(Ver2Header(records, 80)));
  // 80 records take 8 + 80 * 32 = 2568 bytes, past the 2048 where a.txd starts. The record is
  // still returned, so it is for the caller to look at InHeader before using its place.
  const std::optional<TArcFileInfo> covered = ReadVer2Record(img, 0);
  ASSERT_TRUE(covered);
  EXPECT_TRUE(covered->InHeader);
}

}  // namespace
}  // namespace picture_test
