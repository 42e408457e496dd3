// The DIR reader, the open archive record, the row texts and the two list orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/row_text.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"

using namespace coffrane;
using coffrane::test::ArchiveBuilder;

namespace {

// Builds a DIR from raw name fields for each case, loads it and compares the count and the names.
TEST(DirReader, EntryCountIsLengthDiv32AndNamesStopAtTheFirstNul) {
  struct Case {
    const char* what;
    std::vector<std::string> fields;  // raw name fields
    // Bytes put behind the last record, too few to make another one.
    std::string trailing;
    std::vector<std::string> names;
  };
  // Fills all 24 bytes of the field, so there is no NUL to stop at and Name() has to end with the
  // field.
  const std::string full24 = "abcdefghijklmnopqrstuvwx";
  // The count is the length divided by 32, rounded down: 3 * 32 + 4 = 100 bytes give three
  // records, and 31 bytes give none. The strings with a NUL inside are built with an explicit
  // length, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"empty DIR", {}, "", {}},
      {"100 bytes: three records, 4 ignored", {"a", "b", "c"}, std::string("\x01\x02\x03\x04", 4), {"a", "b", "c"}},
      {"31 bytes: no record", {}, std::string(31, 'z'), {}},
      {"24 characters, no NUL", {full24}, "", {full24}},
      {"abc NUL xyz", {std::string("abc\0xyz", 7)}, "", {"abc"}},
      {"name of NULs", {std::string(24, '\0')}, "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder b;
    for (const std::string& f : c.fields) b.Record(1, 2, f);
    b.Trailing(c.trailing);
    TGTA3Archive archive;
    ASSERT_EQ(LoadArchive(b.Write(), archive), TOpenResult::kOpened);
    EXPECT_TRUE(archive.Loaded);
    ASSERT_EQ(archive.EntryCount, static_cast<std::int32_t>(c.names.size()));
    // Asserted rather than expected, since the loop below indexes Entries by the number of
    // expected names.
    ASSERT_EQ(archive.Entries.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(archive.Entries[i].Name(), c.names[i]);
  }
}

// What stands behind the first NUL is not part of the name, but must survive loading and encoding,
// or writing a DIR back would change bytes nobody edited.
TEST(DirReader, KeepsTheWholeNameFieldAndRoundTrips) {
  ArchiveBuilder b;
  // Seven bytes, sixteen NULs and the q make 24, so the q is the last byte of the field, at index
  // 23.
  b.Record(7, 3, std::string("abc\0xyz\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0q", 24));
  // Offset and size are signed 32-bit values; a negative one and the largest one must come through
  // unchanged.
  b.Record(-5, 2147483647, "x");
  TGTA3Archive archive;
  ASSERT_EQ(LoadArchive(b.Write(), archive), TOpenResult::kOpened);
  EXPECT_EQ(archive.Entries, b.Entries());
  EXPECT_EQ(archive.Entries[0].NameField[23], 'q');
  EXPECT_EQ(EncodeDir(archive.Entries), EncodeDir(b.Entries()));
  EXPECT_EQ(archive.Entries[1].Offset, -5);
  EXPECT_EQ(archive.Entries[1].Size, 2147483647);
}

TEST(DirReader, SetNameFillsTheFieldAndCutsAt24) {
  TDirEntry e;
  // Filled with a visible character first, so that bytes SetName failed to clear would show up
  // behind the short name.
  e.NameField.fill('#');
  e.SetName("short");
  EXPECT_EQ(e.Name(), "short");
  for (std::size_t i = 5; i < kNameSize; ++i) EXPECT_EQ(e.NameField[i], '\0');
  // 26 letters: y and z are dropped and no room is left for a terminating NUL.
  e.SetName("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(e.Name(), "abcdefghijklmnopqrstuvwx");
}

// Covers how the DIR's path is derived from the IMG's, and what the record holds when that DIR
// does not exist.
TEST(OpenArchive, DirPathAndMissingDir) {
  struct Case {
    const char* img;
    // Only an extension of the file name itself is replaced, in either case of letters: the dot in
    // the folder "/g.v2" does not count, and "a.b.img" loses just its last part. Without an
    // extension ".dir" is appended.
    const char* dir;
  } cases[] = {
      {"/g/gta3.img", "/g/gta3.dir"}, {"/g/gta3", "/g/gta3.dir"},   {"/g.v2/gta3", "/g.v2/gta3.dir"},
      {"/g/gta3.IMG", "/g/gta3.dir"}, {"/g/a.b.img", "/g/a.b.dir"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirPathFor(c.img), c.dir) << c.img;

  ArchiveBuilder b;
  b.Add("x");
  const std::string img = b.Write("noext", true);
  TGTA3Archive archive;
  EXPECT_EQ(LoadArchive(img, archive), TOpenResult::kOpened);
  EXPECT_EQ(archive.DIRFile, img + ".dir");

  // The same record is used again while it still holds the archive loaded above, so the checks
  // below also show that a missing DIR clears the old entries. DIRFile is set nevertheless,
  // because the message names it.
  const std::string lonely = b.Write("lonely.img", false);
  EXPECT_EQ(LoadArchive(lonely, archive), TOpenResult::kDirMissing);
  EXPECT_FALSE(archive.Loaded);
  EXPECT_EQ(archive.EntryCount, 0);
  EXPECT_TRUE(archive.Entries.empty());
  EXPECT_EQ(archive.DIRFile, b.Path("lonely.dir"));
  EXPECT_EQ(DirMissingText(archive.DIRFile), "Unable to find DIR file!\n\n[" + b.Path("lonely.dir") + "]");
}

TEST(OpenArchive, AFailingReadLeavesTheRecordClosed) {
  ArchiveBuilder b;
  b.Add("a").Add("b");
  const std::string img = b.Write();
  TGTA3Archive archive;
  // Loaded successfully first, so that there are old entries which the failing load has to drop.
  ASSERT_EQ(LoadArchive(img, archive), TOpenResult::kOpened);
  platform::SetFileFaultHook([](platform::FileOp op, const std::string&) {
    if (op == platform::FileOp::kRead) throw platform::InOutError(platform::io::kReadBeyondEnd);
  });
  EXPECT_THROW(LoadArchive(img, archive), platform::InOutError);
  // The hook applies to file operations in general, so it is taken out before anything else can
  // run into it.
  platform::SetFileFaultHook(nullptr);
  EXPECT_FALSE(archive.Loaded);
  EXPECT_EQ(archive.EntryCount, 0);
  EXPECT_TRUE(archive.Entries.empty());
}

// The refusal has to come from the file's length alone: 2^31 records of 32 bytes are 64 GiB, and
// the count ends at 2147483647.
TEST(OpenArchive, ADirOfMoreRecordsThanTheCountHoldsIsRefusedBeforeItIsRead) {
  ArchiveBuilder b;
  b.Add("a");
  const std::string img = b.Write();
  // A sparse DIR of 2^31 records: one more than the 32-bit count holds.
  std::filesystem::resize_file(DirPathFor(img), (std::uintmax_t{1} << 31) * kDirRecordSize);
  // The IMG's first bytes are read for its kind; the DIR is not read at all.
  bool read = false;
  // The hook holds this string by reference, so it must live until the hook is removed.
  const std::string dir = DirPathFor(img);
  platform::SetFileFaultHook([&read, &dir](platform::FileOp op, const std::string& path) {
    if (op == platform::FileOp::kRead && path == dir) read = true;
  });
  TGTA3Archive archive;
  EXPECT_THROW(LoadArchive(img, archive), platform::RangeError);
  platform::SetFileFaultHook(nullptr);
  EXPECT_FALSE(read);
  EXPECT_FALSE(archive.Loaded);
  EXPECT_TRUE(archive.Entries.empty());
}

// A row is index%name?offset/size. The offset is the record's value times 2048, in hexadecimal
// with at least eight digits, and the size is the value times 2 in kb: offset 10 and size 5 give
// 00005000 and 10 kb. For 3000000 the offset needs a ninth digit, 16E360000, and a negative value
// keeps its sign in front of the padding.
TEST(RowText, FieldsAndTheirTexts) {
  struct Case {
    std::int32_t index;
    const char* name;
    std::int32_t offset, size;
    const char* row;
  } cases[] = {
      {3, "generic.txd", 10, 5, "3%generic.txd?00005000/10 kb"},
      {0, "empty", 0, 0, "0%empty?00000000/0 kb"},
      {12, "", 1, 1, "12%?00000800/2 kb"},
      // Byte positions are 64-bit: beyond 2 GiB and beyond 4 GiB nothing wraps.
      {5, "far.dff", 1100000, 1, "5%far.dff?86470000/2 kb"},
      {6, "farther.dff", 3000000, 1, "6%farther.dff?16E360000/2 kb"},
      {7, "last", 2147483647, 2147483647, "7%last?3FFFFFFF800/4294967294 kb"},
      {8, "bad", -1, -1, "8%bad?-00000800/-2 kb"},
      {9, "a?b/c%d", 2, 3, "9%a?b/c%d?00001000/6 kb"},
  };
  for (const Case& c : cases) {
    TDirEntry e;
    e.Offset = c.offset;
    e.Size = c.size;
    e.SetName(c.name);
    const std::string row = RowText(c.index, e);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(GetFileIndex(row), c.index) << row;
    const TRowFields f = SplitRowText(row);
    EXPECT_EQ(f.name, c.name) << row;
    // The expected part is cut at the last question mark, since a name may contain one: in the row
    // of "a?b/c%d" the first one belongs to the name.
    EXPECT_EQ(std::string(f.offset) + "/" + std::string(f.size), std::string(row).substr(row.rfind('?') + 1));
  }
}

// Further percent signs belong to the name. The result is -1 when nothing stands before the first
// one, when something other than digits does, or when the number exceeds 32 bits, as 99999999999
// does.
TEST(RowText, GetFileIndexReadsTheNumberBeforeTheFirstPercent) {
  struct Case {
    const char* row;
    std::int32_t index;
  } cases[] = {
      {"0%a?00000000/0 kb", 0},
      {"100000%x%y?1/2 kb", 100000},
      {"2147483647%z?0/0 kb", 2147483647},
      {"", -1},
      {"%a?0/0 kb", -1},
      {"1a%b", -1},
      {"99999999999%b", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFileIndex(c.row), c.index) << c.row;
}

// Gives the sorted rows as "index:name", where the index is the name's position in the input.
// Names that compare equal can so be told apart, and the order of ties can be checked.
std::vector<std::string> NamesInOrder(const std::vector<std::string>& names, const char* locale = "C",
                                      TNameCollator::TKeyMode mode = TNameCollator::TKeyMode::kAuto) {
  std::vector<TDirEntry> entries(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) entries[i].SetName(names[i]);
  std::vector<std::string> out;
  // The 1 selects the order by name; the 0 in DirectoryOrderKeepsTheRecords leaves the records as
  // they are.
  const TRowTexts rows = BuildRows(entries, 1, TNameCollator(locale, mode));
  for (std::size_t row = 0; row < rows.size(); ++row)
    out.push_back(std::to_string(GetFileIndex(rows[row])) + ":" + std::string(SplitRowText(rows[row]).name));
  return out;
}

// Ties are broken by the index as text, character by character, so "10" comes before "2" and also
// before "9". Changing this to a numeric comparison would reorder lists with equal names.
TEST(NameOrder, IgnoresCaseAndBreaksTiesByIndexText) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    V names;
    V expected;
  } cases[] = {
      {"B.TXD after a.txd", {"B.TXD", "a.txd"}, {"1:a.txd", "0:B.TXD"}},
      {"case ignored both ways", {"b", "A", "c", "C", "a"}, {"1:A", "4:a", "0:b", "2:c", "3:C"}},
      {"equal names: index texts as text",
       {"y", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"},
       {"1:x", "10:x", "2:x", "3:x", "4:x", "5:x", "6:x", "7:x", "8:x", "9:x", "0:y"}},
      {"index 10 before index 9",
       {"a", "a", "a", "a", "a", "a", "a", "a", "a", "x", "x"},
       {"0:a", "1:a", "2:a", "3:a", "4:a", "5:a", "6:a", "7:a", "8:a", "10:x", "9:x"}},
      {"odd names sort like any other", {"zz", "a?b/c%d", "a"}, {"2:a", "1:a?b/c%d", "0:zz"}},
      {"empty list", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One expected list serves all the locales and key modes, so the ways of building keys must
    // agree on these names.
    EXPECT_EQ(NamesInOrder(c.names), c.expected);
    EXPECT_EQ(NamesInOrder(c.names, "C.UTF-8"), c.expected);
    // The locale's transformation, taken for every locale with collation rules.
    EXPECT_EQ(NamesInOrder(c.names, "C.UTF-8", TNameCollator::TKeyMode::kTransform), c.expected);
    EXPECT_EQ(NamesInOrder(c.names, "", TNameCollator::TKeyMode::kTransform), c.expected);
  }
}

TEST(NameOrder, FoldsAnsiLettersInAUnicodeLocale) {
  TNameCollator utf8("C.UTF-8");
  // É (0xC9) and é (0xE9), Š (0x8A) and š (0x9A) in the single-byte names.
  EXPECT_EQ(utf8.Compare("\xC9t\xC9", "\xE9t\xE9"), 0);
  // Read as Latin-1 these two bytes would be control codes without case, so equality depends on
  // decoding them as ANSI letters.
  EXPECT_EQ(utf8.Compare("\x8A", "\x9A"), 0);
  EXPECT_LT(utf8.Compare("a", "\xE9"), 0);
  // The two names compare equal, so their indices decide and the small letter stays first.
  EXPECT_EQ(NamesInOrder({"\xE9", "\xC9"}, "C.UTF-8"), (std::vector<std::string>{"0:\xE9", "1:\xC9"}));
  // Characters beyond Latin-1 (Š is U+0160) widen every key of the sort alike.
  EXPECT_EQ(NamesInOrder({"\x8A", "b", "\x9A", "a"}, "C.UTF-8"),
            (std::vector<std::string>{"3:a", "1:b", "0:\x8A", "2:\x9A"}));
  // The same pairs again with keys from the locale's transformation, which must fold case as well.
  TNameCollator transformed("C.UTF-8", TNameCollator::TKeyMode::kTransform);
  EXPECT_EQ(transformed.Compare("\xC9t\xC9", "\xE9t\xE9"), 0);
  EXPECT_LT(transformed.Compare("a", "\xE9"), 0);
  // Keys longer than the sort's packed head, differing only at their ends.
  EXPECT_EQ(NamesInOrder({"abcdefghijklmnopqrstuvwy", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijklmnopqrstuvw"}),
            (std::vector<std::string>{"2:abcdefghijklmnopqrstuvw", "1:ABCDEFGHIJKLMNOPQRSTUVWX",
                                      "0:abcdefghijklmnopqrstuvwy"}));
}

TEST(NameOrder, DirectoryOrderKeepsTheRecords) {
  // Named so that sorting would give 1, 2, 0; the rows must come out as 0, 1, 2.
  std::vector<TDirEntry> entries(3);
  entries[0].SetName("c");
  entries[1].SetName("a");
  entries[2].SetName("b");
  const auto rows = BuildRows(entries, 0, TNameCollator("C"));
  ASSERT_EQ(rows.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetFileIndex(rows[i]), i);
}

}  // namespace
