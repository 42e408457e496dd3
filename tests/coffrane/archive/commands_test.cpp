// The archive commands on small archives built in code: what each leaves in the IMG and
// the DIR, its refusals and its progress calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/entry_ref.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/find.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/posix_only.h"
#include "tests/support/raised.h"
#include "tests/support/windows_only.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;

namespace {

// Runs the action and hands back the code of the platform error it raised, so that a test can
// compare it with a platform::io constant in one expression.
int ErrorCodeOf(const std::function<void()>& action) { return test_support::RaisedCode(action); }

// The callback holds a reference to calls, so the vector must outlive the command the callback is
// passed to. Each progress call is appended as a pair (done, total), which lets a test check the
// order and the number of calls as well as their values.
Progress Recorder(std::vector<std::pair<int, int>>& calls) {
  return [&calls](int done, int total) { calls.emplace_back(done, total); };
}

// The exact halves are what tell this rounding from the usual one: 1/8 is 12.5 and gives 12, 3/8
// is 37.5 and gives 38, 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2. Rounding halves up
// would give 13 for the first and 1 for the third. Thirds are no halves and go to the nearer
// number, 33 and 67.
TEST(HalfEvenPercent, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    int done, total, percent;
  } cases[] = {{1, 8, 12},  {2, 8, 25}, {3, 8, 38}, {4, 8, 50}, {5, 8, 62},  {6, 8, 75},  {7, 8, 88},
               {8, 8, 100}, {1, 4, 25}, {1, 3, 33}, {2, 3, 67}, {1, 200, 0}, {3, 200, 2}, {1, 1, 100}};
  for (const auto& c : cases) EXPECT_EQ(HalfEvenPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// --- Add ---------------------------------------------------------------------------

TEST(Add, SizesNamesAndZeroFill) {
  // The sizes lie on both sides of a sector's edge: 0 bytes take no sector, 2048 take one, 2049
  // take two. The last name has 34 characters, of which the first 24 are stored.
  const struct {
    std::string name;
    std::size_t bytes;
    std::int32_t sectors;
    std::string stored;
  } cases[] = {
      {"empty.dat", 0, 0, "empty.dat"},
      {"one.txd", 2048, 1, "one.txd"},
      {"MixedCase.DFF", 2049, 2, "MixedCase.DFF"},
      {"abcdefghijklmnopqrstuvwxyz0123.txd", 10, 1, "abcdefghijklmnopqrstuvwx"},
  };
  for (const TArchiveKind kind : kBothKinds)
    for (const auto& c : cases) {
      SCOPED_TRACE(ArchiveKindName(kind) + " " + c.name);
      TempFolder folder;
      // The two entries end at sector 3 but the IMG has 4 sectors. The new data must go to the end
      // of the IMG, not right behind the last entry, so the free sector 3 stays as it was.
      TGTA3Archive archive = BuildArchiveOf(kind, folder, {{"a", 0, 2}, {"b", 2, 1}}, 4);
      // A San Andreas name keeps a NUL after it: one character fewer.
      const std::string stored = c.stored.substr(0, MaxNameLength(kind));
      // Read before the add, since the expected IMG is built from these bytes with the new data
      // behind them.
      const Bytes before = ReadBytes(archive.IMGFile);
      Bytes data(c.bytes, '\0');
      // 13 is odd, so the values run through all 256 bytes before they repeat: data shifted by a
      // few bytes would not compare equal.
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 5);
      fs::create_directory(folder.path() / "in");
      const std::string source = folder / ("in/" + c.name);
      WriteBytes(source, data);

      const CommandResult result = AddFiles(archive, {source});
      // The notice stays empty even for the name that is cut. What happens to names is told by
      // AddedNames, which is tested further down.
      EXPECT_EQ(result.notice, "");

      const std::vector<TDirEntry> dir = RecordsOf(archive);
      ASSERT_EQ(dir.size(), 3u);
      // The records in the file and the ones the command keeps in memory must agree, or the next
      // command on the same archive would take it for changed by another program.
      EXPECT_EQ(dir, archive.Entries);
      // RoomOf(kind) is the number of sectors the builder leaves in front for the San Andreas
      // header; the offsets given to the builder do not count it.
      EXPECT_EQ(dir[2].Offset, 4 + RoomOf(kind));
      EXPECT_EQ(dir[2].Size, c.sectors);
      EXPECT_EQ(dir[2].Name(), stored);
      // A name that fills the whole field has no NUL after it, so code that reads the field must
      // stop at kNameSize. With San Andreas the stored name is shorter than the field and this
      // check is passed over.
      if (stored.size() == kNameSize) {
        EXPECT_EQ(std::count(dir[2].NameField.begin(), dir[2].NameField.end(), '\0'), 0);
      }
      // The last sector is filled up with zeros: 2049 bytes in two sectors get 2047 of them, 2048
      // bytes in one sector get none, and an empty file adds nothing to the IMG.
      Bytes expected = before + data + Bytes(static_cast<std::size_t>(c.sectors) * 2048 - data.size(), '\0');
      // The San Andreas header holds the new record too.
      const Bytes header = DirectoryBytes(archive);
      // The header is taken from the archive as it is after the add, so the comparison below
      // proves nothing about the header itself. It proves that the bytes behind it did not change;
      // the records were compared above.
      if (kind == TArchiveKind::kSA) expected.replace(0, header.size(), header);
      EXPECT_EQ(ReadBytes(archive.IMGFile), expected);
    }
}

// The data is laid end to end from the old end of the IMG: x.txd has 3000 bytes and takes 2
// sectors, y.dff takes 1, so the three offsets are the old length plus 0, 2 and 3. The second
// x.txd is stored again with data of its own and does not point at the first.
TEST(Add, FilesGoInOrderAndTheSameFileTwiceMakesTwoEntries) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 10);
  // Measured before the add, which makes the IMG longer.
  const std::int64_t imgSectors = platform::FileSizeOf(archive.IMGFile) / 2048;
  fs::create_directory(folder.path() / "in");
  WriteBytes(folder / "in/x.txd", Bytes(3000, 'x'));
  WriteBytes(folder / "in/y.dff", Bytes(100, 'y'));
  std::vector<std::pair<int, int>> calls;

  AddFiles(archive, {folder / "in/x.txd", folder / "in/y.dff", folder / "in/x.txd"}, Recorder(calls));

  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  const std::vector<TDirEntry> dir = ReadDirFile(archive.DIRFile);
  ASSERT_EQ(dir.size(), 13u);
  EXPECT_EQ(dir[10].Name(), "x.txd");
  EXPECT_EQ(dir[11].Name(), "y.dff");
  EXPECT_EQ(dir[12].Name(), "x.txd");
  EXPECT_EQ(dir[10].Offset, imgSectors);
  EXPECT_EQ(dir[11].Offset, imgSectors + 2);
  EXPECT_EQ(dir[12].Offset, imgSectors + 3);
}

// Source and target are the same file, so each sector written makes the source longer. The add has
// to settle the length before it copies: reading until the end of the file would follow its own
// output and never finish. The result is the old IMG twice, the new entry covering the second
// half.
TEST(Add, TheArchivesOwnImgIsAddedAsItWasAndTheAddEnds) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 3);
  const Bytes before = ReadBytes(archive.IMGFile);
  AddFiles(archive, {archive.IMGFile});
  ASSERT_EQ(archive.Entries.size(), 4u);
  EXPECT_EQ(archive.Entries[3].Size, static_cast<std::int32_t>(before.size() / 2048));
  EXPECT_EQ(ReadBytes(archive.IMGFile), before + before);
}

// One sector and 4 more bytes are 2052 bytes. An entry's offset counts whole sectors, so the data
// cannot start at 2052; it goes to sector 2, byte 4096.
TEST(Add, AnImgThatEndsInsideASectorGetsTheDataAtTheNextBoundary) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a", 0, 1}}, 1);
  WriteBytes(archive.IMGFile, ReadBytes(archive.IMGFile) + "tail");
  // The record was made before the tail was written and no longer fits the IMG's length, which
  // would make the add refuse. The path is passed as a copy because the load fills the same object
  // the path is a member of.
  ASSERT_EQ(LoadArchive(std::string(archive.IMGFile), archive), TOpenResult::kOpened);  // as it is now
  WriteBytes(folder / "new.dat", "payload");
  ASSERT_TRUE(AddFiles(archive, {folder / "new.dat"}));
  ASSERT_EQ(archive.Entries.size(), 2u);
  EXPECT_EQ(archive.Entries[1].Offset, 2);
  EXPECT_EQ(ReadBytes(archive.IMGFile).substr(4096, 7), "payload");
}

// Three records are 96 bytes and 4 more make 100, which still reads as three records. The new one
// must be written at byte 96, over the extra bytes. Appended at byte 100 it would be out of step
// with the 32-byte grid and be read as garbage.
TEST(Add, ADirWithBytesAfterItsLastRecordGetsTheNewRecordInItsPlace) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a", 0, 1}, {"b", 1, 1}, {"c", 2, 1}}, 3);
  WriteBytes(archive.DIRFile, ReadBytes(archive.DIRFile) + "junk");                     // 100 bytes: 3 records
  ASSERT_EQ(LoadArchive(std::string(archive.IMGFile), archive), TOpenResult::kOpened);  // as it is now
  WriteBytes(folder / "d.dat", "d");
  ASSERT_TRUE(AddFiles(archive, {folder / "d.dat"}));
  const std::vector<TDirEntry> dir = ReadDirFile(archive.DIRFile);
  // 4 records of 32 bytes: the extra bytes were overwritten and none of them follow the last
  // record.
  EXPECT_EQ(platform::FileSizeOf(archive.DIRFile), 128);
  ASSERT_EQ(dir.size(), 4u);
  EXPECT_EQ(dir[3].Name(), "d.dat");
  EXPECT_EQ(dir[3].Offset, 3);
}

// Files are added one after the other, each with its data and its record, so an error at the
// second leaves the first complete. The third is not reached, although it exists: the IMG has the
// old sector and one new one.
TEST(Add, AMissingFileStopsTheAddThereAndKeepsTheFilesBefore) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a", 0, 1}}, 1);
  WriteBytes(folder / "ok.dat", "ok");
  // The call raises instead of returning a refusal, so there is no CommandResult to look at here.
  const int code = ErrorCodeOf([&] {
    AddFiles(archive, {folder / "ok.dat", folder / "missing.dat", folder / "ok.dat"});
  });
  EXPECT_EQ(code, platform::io::kFileNotFound);
  const std::vector<TDirEntry> dir = ReadDirFile(archive.DIRFile);
  ASSERT_EQ(dir.size(), 2u);
  EXPECT_EQ(dir[1].Name(), "ok.dat");
  EXPECT_EQ(platform::FileSizeOf(archive.IMGFile), 2 * 2048);
}

// File names are in the user's locale (UTF-8 here), entry names in Windows-1252: the
// window and the tool store the same name for the same file.
TEST(Add, FileNamesAreStoredInTheArchivesEncoding) {
  // Some literals are split in two because a hex escape takes in each hex digit that follows:
  // without the break, the d or b after it would become part of the escape. The last name has 24
  // characters but 25 bytes in UTF-8; cutting by bytes before converting would lose its final d.
  const struct {
    std::string file, stored;
  } cases[] = {
      {"caf\xC3\xA9.txd", "caf\xE9.txd"},
      {"\xE2\x82\xAC.dff", "\x80.dff"},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA.txd",
       "?\xF3"
       "d?.txd"},  // Łódź: two characters Windows-1252 lacks
      // 24 characters of which one takes two bytes in UTF-8: all 24 are kept.
      {"\xC3\xA9"
       "bcdefghijklmnopqrst.txd",
       "\xE9"
       "bcdefghijklmnopqrst.txd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder folder;
    // An empty archive, so the file added is entry 0 and the only record.
    TGTA3Archive archive = BuildArchive(folder, {}, 0);
    // The name is UTF-8 text, which Utf8Path turns into a path. A plain narrow string would be
    // read in the system's code page on Windows.
    WriteBytes(test_support::Utf8Path(folder / c.file), "data");
    AddFiles(archive, {folder / c.file});
    const std::vector<TDirEntry> dir = ReadDirFile(archive.DIRFile);
    ASSERT_EQ(dir.size(), 1u);
    EXPECT_EQ(dir[0].Name(), c.stored);
    // Extracted, the entry is a file of the name it was added from.
    fs::create_directory(folder.path() / "out");
    // A '?' in the stored name takes the place of a character that is lost, so the way back from
    // such an entry cannot give the file's name.
    const bool sameName = c.stored.find('?') == std::string::npos;
#ifdef _WIN32
    if (!sameName) {
      // '?' is no character of a file name on Windows: the system refuses the file.
      EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0}, folder / "out/"); }), platform::io::kPathNotFound);
      EXPECT_TRUE(fs::is_empty(folder.path() / "out"));
      continue;
    }
#endif
    ExtractEntries(archive, {0}, folder / "out/");
    EXPECT_EQ(folder.Names().size(), 4u);  // the file, the IMG, the DIR and out
    // For the name with '?' the entry is still extracted, under the stored name, so the file's own
    // name must be absent from the folder.
    EXPECT_EQ(fs::exists(test_support::Utf8Path(folder / ("out/" + c.file))), sameName);
  }
}

// AddedNames works out in advance what an add would store, and is compared at the end with what
// the add does store. A name counts as the same as another when it meets an entry of the archive
// or another file of the same call, without regard to case. Only a name that was altered is
// marked: the plain one equals entry 0 too, but that is the user's own choice.
TEST(Add, NamesThatAreCutOrChangedAreToldAndEqualOnesMarked) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"texture_of_the_first_car", 0, 1}}, 1);
  const std::string cutToFirst = folder / "Texture_of_the_first_car_2.txd";  // cut: equal to entry 0
  const std::string a = folder / "a_long_long_long_long_name_one.txd";       // these two cut alike
  const std::string b = folder / "a_long_long_long_long_name_two.txd";
  const std::string ext = folder / "abcdefghijklmnopqrstu.txd";   // 25: loses only the d
  const std::string plain = folder / "texture_of_the_first_car";  // not cut: equal is allowed
  const std::string polish = folder / "\xC5\x82.txd";             // ł becomes ?
  // None of the files exists yet at this point: the answer comes from the names alone.
  const std::vector<TAddedName> names = AddedNames(archive, {cutToFirst, a, b, ext, plain, polish});
  ASSERT_EQ(names.size(), 6u);
  // The fourth name keeps .tx and loses only its last letter, yet the whole extension .txd is
  // reported lost. The second and third are cut to the same 24 characters and are marked through
  // each other, as neither is in the archive.
  const struct {
    const char* name;
    bool cut, replaced;
    const char* lostExtension;
    bool same;
  } expected[] = {
      {"Texture_of_the_first_car", true, false, ".txd", true}, {"a_long_long_long_long_na", true, false, ".txd", true},
      {"a_long_long_long_long_na", true, false, ".txd", true}, {"abcdefghijklmnopqrstu.tx", true, false, ".txd", false},
      {"texture_of_the_first_car", false, false, "", false},   {"?.txd", false, true, "", false}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i].name, expected[i].name);
    EXPECT_EQ(names[i].cut, expected[i].cut);
    EXPECT_EQ(names[i].replaced, expected[i].replaced);
    EXPECT_EQ(names[i].lostExtension, expected[i].lostExtension);
    EXPECT_EQ(names[i].sameAsAnother, expected[i].same);
  }
  // The text strings together what applies to the name, in a fixed order: the cut, the lost
  // extension, the equal name.
  EXPECT_EQ(NameChangeText(names[1]),
            "'a_long_long_long_long_name_one.txd' is added as 'a_long_long_long_long_na': the name is cut to 24 "
            "characters and loses its extension .txd and another entry now has the same name");
  // The file's name is shown as the user wrote it, in UTF-8, and not in the archive's encoding.
  EXPECT_EQ(NameChangeText(names[5]),
            "'\xC5\x82.txd' is added as '?.txd': characters an archive name cannot hold became '?'");
  // The names are the ones the add stores.
  for (const std::string& f : {cutToFirst, a, ext}) WriteBytes(f, "x");
  // Entry 0 was there before, so the added files become entries 1 to 3. The file ext was fourth in
  // the list given to AddedNames, hence names[3] for entry 3.
  AddFiles(archive, {cutToFirst, a, ext});
  EXPECT_EQ(archive.Entries[1].Name(), names[0].name);
  EXPECT_EQ(archive.Entries[2].Name(), names[1].name);
  EXPECT_EQ(archive.Entries[3].Name(), names[3].name);
}

// --- Rebuild -----------------------------------------------------------------------

TEST(Rebuild, PacksEntriesInDirectoryOrder) {
  // In the second case the packed order is that of the records, not of the offsets: without a
  // header c goes to 0, a to 2, zero to 5, b to 5 and a-again to 7, 10 sectors in all. Entries
  // that shared sectors each get a copy of their own, and the empty entry takes an offset but no
  // room.
  const struct {
    const char* what;
    std::vector<EntrySpec> entries;
    std::int32_t imgSectors;
    // The San Andreas header's room the rebuild keeps: the sectors before the first
    // data sector it found (one more than the specs' offsets, see BuildArchiveOf).
    std::int32_t saRoom;
  } cases[] = {
      {"empty archive", {}, 3, 1},
      {"gaps, overlaps, an empty entry and offsets out of order",
       {{"c", 8, 2}, {"a", 1, 3}, {"zero", 5, 0}, {"b", 2, 2}, {"a-again", 1, 3}},
       12,
       2},
      {"already packed", {{"a", 0, 1}, {"b", 1, 2}}, 3, 1},
      // Entries larger than the copy's buffer, a San Andreas header of an odd number of
      // sectors, and an odd number of sectors in all.
      {"entries larger than the copy's buffer",
       {{"big", 10, 2500}, {"small", 2600, 3}, {"mid", 3000, 1800}, {"end", 5000, 8}},
       5010,
       11},
  };
  for (const TArchiveKind kind : kBothKinds)
    for (const auto& c : cases) {
      SCOPED_TRACE(ArchiveKindName(kind) + " " + c.what);
      TempFolder folder;
      TGTA3Archive archive = BuildArchiveOf(kind, folder, c.entries, c.imgSectors);
      std::vector<std::pair<int, int>> calls;
      // The number goes into the temporary file's name, here TMPI4711. Giving it by hand keeps the
      // test repeatable.
      ASSERT_TRUE(DoRebuildArchive(archive, 4711, Recorder(calls)));

      // A GTA3 archive has its records in the DIR, so its data starts at sector 0. A San Andreas
      // archive starts its data behind the header's room.
      const std::int32_t room = kind == TArchiveKind::kSA ? c.saRoom : 0;
      Bytes expectedImg;
      std::vector<TDirEntry> expectedDir;
      std::int32_t next = room;
      for (const EntrySpec& e : c.entries) {
        // The expected data is made from the sector numbers the entry had before the rebuild. The
        // specs count without the header, so RoomOf(kind) is added to find the sector in the file.
        for (std::int32_t s = 0; s < e.size; ++s) expectedImg += SectorBytes(e.offset + RoomOf(kind) + s);
        expectedDir.push_back(MakeEntryOf(kind, e.name, next, e.size));
        next += e.size;
      }
      // The header can be encoded only now, when the new offsets of the records are known. Zeros
      // fill it up to the whole room, so that the data behind it begins at sector saRoom.
      if (kind == TArchiveKind::kSA) {
        std::vector<unsigned char> header = EncodeVer2Header(expectedDir);
        header.resize(static_cast<std::size_t>(room) * 2048, 0);
        expectedImg = Bytes(header.begin(), header.end()) + expectedImg;
      }
      EXPECT_EQ(ReadBytes(archive.IMGFile), expectedImg);
      EXPECT_EQ(RecordsOf(archive), expectedDir);
      EXPECT_EQ(archive.Entries, expectedDir);
      // One call for each entry, the empty one included, and none for an empty archive.
      EXPECT_EQ(calls.size(), c.entries.size());
      for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], std::make_pair(static_cast<int>(i) + 1, static_cast<int>(c.entries.size())));
      // The temporary file must be gone: only the archive's own files are left.
      EXPECT_EQ(folder.Names(), ArchiveFileNames(kind));
    }
}

// Delete only takes out the record and leaves b's 3 sectors in the IMG as a gap. The rebuild
// closes it: a stays at 0, c moves from 5 to 2, d from 6 to 3.
TEST(Rebuild, DeletingFromTheMiddleThenRebuildingMovesLaterEntriesDown) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a", 0, 2}, {"b", 2, 3}, {"c", 5, 1}, {"d", 6, 2}}, 8);
  ASSERT_TRUE(DeleteEntries(archive, {1}));
  ASSERT_TRUE(DoRebuildArchive(archive, 1));
  const std::vector<TDirEntry> dir = ReadDirFile(archive.DIRFile);
  ASSERT_EQ(dir.size(), 3u);
  EXPECT_EQ(dir[1].Offset, 2);
  EXPECT_EQ(dir[2].Offset, 3);
  // The offset alone would not show that the data moved along: sector 2 must now hold what sector
  // 5 held.
  EXPECT_EQ(ReadBytes(archive.IMGFile).substr(2 * 2048, 2048), SectorBytes(5));
}

// The second entry needs sectors 2 to 4 of an IMG that ends after sector 3. The first entry can be
// copied before this is noticed, so the rebuild has to put everything back: both files, the name
// of the IMG, and no temporary file left behind.
TEST(Rebuild, AnEntryPastTheImgEndFailsWithTheArchiveUnchanged) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a", 0, 1}, {"past", 2, 3}}, 4);
  const ArchiveBytes before = Snapshot(archive);
  EXPECT_EQ(ErrorCodeOf([&] { DoRebuildArchive(archive, 7); }), platform::io::kReadBeyondEnd);
  EXPECT_EQ(Snapshot(archive), before);
  // The record in memory keeps its old offset as well. Packed it would be 1, which would no longer
  // match the DIR.
  EXPECT_EQ(archive.Entries[1].Offset, 2);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"test.dir", "test.img"}));
}

// A rebuild starts by giving the IMG a temporary name. If that cannot be done, it answers with a
// refusal instead of raising, and the same text serves for all the causes.
TEST(Rebuild, RefusesWhenTheImgCannotBeMovedAside) {
  const struct {
    const char* what;
    std::function<void(const TempFolder&, TGTA3Archive&)> arrange;
  } cases[] = {
      {"temporary name taken", [](const TempFolder& f, TGTA3Archive&) { WriteBytes(f / "TMPI42", "mine"); }},
      {"IMG missing", [](const TempFolder&, TGTA3Archive& a) { fs::remove(a.IMGFile); }},
      {"rename fails",
       [](const TempFolder&, TGTA3Archive&) {
         // The hook sees each file operation and makes it fail by throwing. It stays in force
         // until it is set to nullptr, so it must be cleared before other tests run.
         platform::SetFileFaultHook([](platform::FileOp op, const std::string&) {
           if (op == platform::FileOp::kRename) throw platform::InOutError(platform::io::kAccessDenied);
         });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = BuildNumbered(folder, 4);
    c.arrange(folder, archive);
    // Taken after arrange, because a missing IMG or a file at the temporary name is part of the
    // state that must be kept.
    const std::vector<std::string> names = folder.Names();
    const ArchiveBytes before = Snapshot(archive);
    // 42 makes the temporary name TMPI42, the one the first case has already taken.
    const CommandResult result = DoRebuildArchive(archive, 42);
    platform::SetFileFaultHook(nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refusal, "IMG file error! It might be in use.. exiting...");
    EXPECT_EQ(Snapshot(archive), before);
    EXPECT_EQ(folder.Names(), names);
    // Only the first case has this file. It belongs to someone else and must not be overwritten or
    // removed.
    if (fs::exists(folder / "TMPI42")) {
      EXPECT_EQ(ReadBytes(folder / "TMPI42"), "mine");
    }
  }
}

// The temporary file shares the IMG's folder, so moving the IMG aside is a rename within one
// folder and copies no data. A path without a folder gives a name without one.
TEST(Rebuild, TemporaryPathIsNextToTheImg) {
  EXPECT_EQ(platform::RebuildTempPath("/games/gta3/models/gta3.img", 4711), "/games/gta3/models/TMPI4711");
  EXPECT_EQ(platform::RebuildTempPath("gta3.img", 0), "TMPI0");
  // The number is random, so the range, 0 to 9998 with both ends included, is tried on many draws.
  for (int i = 0; i < 1000; ++i) {
    const int n = RandomTempNumber();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 9998);
  }
}

// --- Extract -----------------------------------------------------------------------

TEST(Extract, WritesEachEntrysWholeSectors) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(ArchiveKindName(kind));
    // Added to the specs' offsets wherever the expected data is named by its sector in the file.
    const std::int32_t r = RoomOf(kind);
    TempFolder folder;
    TGTA3Archive archive =
        BuildArchiveOf(kind, folder, {{"a.txd", 3, 2}, {"zero.dat", 1, 0}, {"b.dff", 0, 1}, {"a.txd", 1, 1}}, 5);
    fs::create_directory(folder.path() / "out");
    WriteBytes(folder / "out/b.dff", "an older file of that name");
    std::vector<std::pair<int, int>> calls;

    ExtractEntries(archive, {0, 1, 2, 3}, folder / "out/", Recorder(calls));

    // The empty entry counts as a step of its own, and so does the one that overwrites an earlier
    // file.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // An entry of no sectors still becomes a file, of zero bytes.
    EXPECT_EQ(ReadBytes(folder / "out/zero.dat"), "");
    EXPECT_EQ(ReadBytes(folder / "out/b.dff"), SectorBytes(r + 0));
    // Two entries of one name write one file: the later one wins.
    EXPECT_EQ(ReadBytes(folder / "out/a.txd"), SectorBytes(r + 1));
    // Asked for alone, the first a.txd replaces the one-sector file of the other with its own two
    // sectors. This shows that entries are chosen by index, not by name.
    ExtractEntries(archive, {0}, folder / "out/");
    EXPECT_EQ(ReadBytes(folder / "out/a.txd"), SectorBytes(r + 3) + SectorBytes(r + 4));
  }
}

// All names are checked before the first file is written: fine.dat comes first and has a good
// name, and it is not extracted either. The list has separators of both systems, a drive prefix,
// the two special folder names and the empty name, and the same names are refused on each
// platform.
TEST(Extract, NamesThatCouldLeaveTheFolderAreInvalidFilenames) {
  for (const std::string name : {"..\\x", "a/b", "C:x", "..", ".", "", "../up", "/abs", "sub\\"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    TGTA3Archive archive = BuildArchive(folder, {{"fine.dat", 0, 1}, {name, 0, 1}}, 1);
    // The output folder lies two levels down, so that "../up" would land in a place the listing
    // below still covers.
    fs::create_directories(folder.path() / "out/deeper");
    const std::string out = folder / "out/deeper/";
    EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0, 1}, out); }), platform::io::kPathNotFound);
    EXPECT_EQ(platform::InOutError(3).what(), std::string("Invalid filename"));
    // Nothing is written anywhere, not even the entry before.
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(folder.path()))
      if (e.is_regular_file()) written.push_back(fs::relative(e.path(), folder.path()).generic_string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"test.dir", "test.img"}));
  }
  EXPECT_TRUE(IsSafeFileName("generic.txd"));
#ifdef _WIN32
  // Windows drops the dots at a name's end: "..." would be the folder itself.
  EXPECT_FALSE(IsSafeFileName("..."));
#else
  // Elsewhere only one and two dots are special, and three make an ordinary name.
  EXPECT_TRUE(IsSafeFileName("..."));
#endif
  // A leading dot alone is no reason to refuse a name.
  EXPECT_TRUE(IsSafeFileName(".hidden"));
}

// An entry may bear the name of the very file it is being read from. Writing it would destroy the
// source of this entry and of those still to come, so it is refused as access denied.
TEST(Extract, IntoTheArchivesFolderNeverOverwritesTheArchive) {
  for (const std::string name : {"test.img", "test.dir"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    TGTA3Archive archive = BuildArchive(folder, {{"fine.dat", 0, 1}, {name, 1, 1}}, 2);
    const Bytes img = ReadBytes(archive.IMGFile), dir = ReadBytes(archive.DIRFile);
    EXPECT_EQ(ErrorCodeOf([&] {
                ExtractEntries(archive, {0, 1}, folder.path().string() + "/");
              }),
              platform::io::kAccessDenied);
    EXPECT_EQ(ReadBytes(archive.IMGFile), img);
    EXPECT_EQ(ReadBytes(archive.DIRFile), dir);
    // Unlike a bad name, this is found only when the entry's turn comes, so the entry before it is
    // already extracted and stays.
    EXPECT_TRUE(fs::exists(folder / "fine.dat"));
  }
}

// Here the output's path looks harmless and only the file behind it is the archive's. Comparing
// paths is not enough: a symlink can be resolved to its target, but a hard link is a second name
// of equal standing and is recognized only by the identity of the file.
TEST(Extract, AnOutputThatIsALinkToTheArchiveIsRefused) {
  const struct {
    const char* what;
    bool dir;
    bool hard;
  } cases[] = {{"symlink to the IMG", false, false},
               {"hard link to the IMG", false, true},
               {"symlink to the DIR", true, false},
               {"hard link to the DIR", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = BuildArchive(folder, {{"fine.dat", 0, 1}, {"model.dff", 1, 1}}, 2);
    const Bytes img = ReadBytes(archive.IMGFile), dir = ReadBytes(archive.DIRFile);
    fs::create_directory(folder.path() / "out");
    // The DIR is guarded like the IMG: without it the sectors could not be told apart.
    const std::string target = c.dir ? archive.DIRFile : archive.IMGFile;
    const fs::path link = folder.path() / "out/model.dff";
    if (c.hard)
      fs::create_hard_link(target, link);
    else
      fs::create_symlink(target, link);
    EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0, 1}, folder / "out/"); }), platform::io::kAccessDenied);
    EXPECT_EQ(ReadBytes(archive.IMGFile), img);
    EXPECT_EQ(ReadBytes(archive.DIRFile), dir);
    // The refusal comes at the second entry, so the first one has been written whole.
    EXPECT_EQ(ReadBytes(folder / "out/fine.dat"), SectorBytes(0));
  }
}

// past.dat has its first sector inside the IMG and its second beyond the end. The part that could
// be read must not be left as a file, since a short file would look like a finished one.
TEST(Extract, AnEntryPastTheImgEndIsReadBeyondEndOfFileAndWritesNothing) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"ok.dat", 0, 1}, {"past.dat", 1, 2}}, 2);
  fs::create_directory(folder.path() / "out");
  EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0, 1}, folder / "out/"); }), platform::io::kReadBeyondEnd);
  EXPECT_TRUE(fs::exists(folder / "out/ok.dat"));
  EXPECT_FALSE(fs::exists(folder / "out/past.dat"));
}

// A failure says which entry it stopped at and what was and was not extracted.
TEST(Extract, AFailureNamesTheEntryAndWhatWasExtracted) {
  // The number after # is the entry's index in the archive, while the counts go by the order
  // asked. In the first case entry 1 is second of three, so one was extracted before it and one
  // comes after. In the second case the bad name is last, but names are checked before anything is
  // written, hence "No entry was extracted". The stored byte E9 appears in the text as UTF-8.
  TempFolder folder;
  TGTA3Archive archive =
      BuildArchive(folder, {{"ok.dat", 0, 1}, {"caf\xE9.txd", 1, 2}, {"a\\b", 0, 1}, {"after", 0, 1}}, 2);
  fs::create_directory(folder.path() / "out");
  const struct {
    std::vector<int> indexes;
    std::string text;
  } cases[] = {
      {{0, 1, 3},
       "Read beyond end of file (" + archive.IMGFile +
           ") while extracting entry #1 'caf\xC3\xA9.txd'. 1 entry was extracted before it; it and "
           "the 1 after it were not"},
      {{0, 3, 2}, "Invalid filename while extracting entry #2 'a\\b'. No entry was extracted"},
      {{2}, "Invalid filename while extracting entry #2 'a\\b'. No entry was extracted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Stays empty if nothing is raised, which then fails the comparison with the expected text.
    std::string text;
    try {
      ExtractEntries(archive, c.indexes, folder / "out/");
    } catch (const platform::InOutError& e) {
      text = e.what();
    }
    EXPECT_EQ(text, c.text);
  }
}

// An extract of many entries writes several of them at once: a failure at one entry
// still ends it as if they went one by one, in the order asked. The entries before it
// are whole, none after it is there, nothing else is left in the folder, and the text
// counts them by that order.
TEST(Extract, ManyEntriesStopAtTheFirstFailureInTheirOrder) {
  constexpr int kEntries = 40;
  // The first two obstacles are in the output folder and stop the writing; the third is in the
  // archive and stops the reading.
  enum class Obstacle { kFolder, kReadOnlyFile, kPastTheImgEnd };
  const struct {
    const char* what;
    Obstacle obstacle;
    int failing;    // the entry that fails
    bool reversed;  // extracted from the last entry to the first
    int code;
  } cases[] = {
      {"a folder at a name", Obstacle::kFolder, 23, false, platform::io::kAccessDenied},
      {"a folder at the first name", Obstacle::kFolder, 0, false, platform::io::kAccessDenied},
      {"a read-only file at a name", Obstacle::kReadOnlyFile, 31, false, platform::io::kAccessDenied},
      {"data past the IMG's end", Obstacle::kPastTheImgEnd, 17, false, platform::io::kReadBeyondEnd},
      {"data past the IMG's end, the last entry", Obstacle::kPastTheImgEnd, kEntries - 1, false,
       platform::io::kReadBeyondEnd},
      {"a folder at a name, backwards", Obstacle::kFolder, 12, true, platform::io::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::vector<EntrySpec> specs;
    // Entry i has the one sector i, so the expected content of its file is SectorBytes(i).
    for (int i = 0; i < kEntries; ++i) specs.push_back({"e" + std::to_string(i) + ".dat", i, 1});
    // One sector at offset 45 of an IMG of 40 sectors: none of the entry's data can be read.
    if (c.obstacle == Obstacle::kPastTheImgEnd) specs[static_cast<std::size_t>(c.failing)].offset = kEntries + 5;
    const TGTA3Archive archive = BuildArchive(folder, specs, kEntries);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const std::string failingName = specs[static_cast<std::size_t>(c.failing)].name;
    if (c.obstacle == Obstacle::kFolder) fs::create_directory(out / failingName);
    if (c.obstacle == Obstacle::kReadOnlyFile) {
      // The file has content of its own, so that the check at the end can tell whether it was
      // touched.
      WriteBytes(out / failingName, "the user's");
      fs::permissions(out / failingName, fs::perms::owner_read, fs::perm_options::replace);
    }
    std::vector<int> order(kEntries);
    for (int i = 0; i < kEntries; ++i) order[static_cast<std::size_t>(i)] = c.reversed ? kEntries - 1 - i : i;
    // The place of the failing entry in the order asked. Backwards, entry 12 of 40 is at position
    // 27: 27 entries come before it and 12 after.
    const int position = c.reversed ? kEntries - 1 - c.failing : c.failing;

    std::string text;
    int code = 0;
    try {
      ExtractEntries(archive, order, out.string() + "/");
    } catch (const platform::InOutError& e) {
      text = e.what();
      code = e.code();
    }

    EXPECT_EQ(code, c.code);
    // The text gives the entry's index but counts by position. At position 0 it reads "0 entries
    // were extracted before it", as the extract had begun; only position 1 takes the singular.
    const std::string counted = " while extracting entry #" + std::to_string(c.failing) + " '" + failingName + "'. " +
                                std::to_string(position) + (position == 1 ? " entry was" : " entries were") +
                                " extracted before it; it";
    EXPECT_NE(text.find(counted), std::string::npos) << text;
    // For the last entry nothing comes after it, so this part of the text is not looked for.
    if (position + 1 < kEntries) {
      EXPECT_NE(text.find("and the " + std::to_string(kEntries - position - 1) + " after it were not"),
                std::string::npos)
          << text;
    }
    std::vector<std::string> expected;
    // Each entry before the failing one must be there with its full data, even though entries
    // after it may have been in work at the same time.
    for (int p = 0; p < position; ++p) {
      const int i = order[static_cast<std::size_t>(p)];
      const std::string name = specs[static_cast<std::size_t>(i)].name;
      EXPECT_EQ(ReadBytes(out / name), SectorBytes(i)) << name;
      expected.push_back(name);
    }
    // The folder or the read-only file was there before the extract and must still be there. An
    // entry without data leaves no file of its name.
    if (c.obstacle != Obstacle::kPastTheImgEnd) expected.push_back(failingName);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The iterator lists hidden files too, so a temporary file left behind would show up here.
    EXPECT_EQ(names, expected) << "nothing after the failing entry, and nothing hidden";
    if (c.obstacle == Obstacle::kReadOnlyFile) {
      EXPECT_EQ(ReadBytes(out / failingName), "the user's");
      // The owner gets write permission back once the content is checked, so the read-only state
      // does not outlast the case.
      fs::permissions(out / failingName, fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

// Entries of one name, among many written at once, replace each other in the order
// asked: the file holds the last one's data, with the permission bits of the user's
// file it replaced.
TEST(Extract, ManyEntriesOfOneNameLeaveTheLastOneAsked) {
  constexpr int kEntries = 30;
  // Spread over the list and including its last entry, so that a later one could overtake an
  // earlier one if their order were not kept.
  const int same[] = {3, 17, 29};
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "backwards" : "forwards");
    TempFolder folder;
    std::vector<EntrySpec> specs;
    for (int i = 0; i < kEntries; ++i) specs.push_back({"e" + std::to_string(i) + ".dat", i, 1});
    for (const int i : same) specs[static_cast<std::size_t>(i)].name = "same.dat";
    const TGTA3Archive archive = BuildArchive(folder, specs, kEntries);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    // The user's own file is replaced by the first of the three, and that one in turn by the
    // others. The permission bits have to survive each of these steps.
    WriteBytes(out / "same.dat", "the user's");
#ifndef _WIN32
    test_support::posix::SetPermissionBits((out / "same.dat").string(), 0640);
#endif
    std::vector<int> order(kEntries);
    for (int i = 0; i < kEntries; ++i) order[static_cast<std::size_t>(i)] = reversed ? kEntries - 1 - i : i;

    ExtractEntries(archive, order, out.string() + "/");

    // Forwards the last one asked is entry 29; backwards it is entry 3.
    EXPECT_EQ(ReadBytes(out / "same.dat"), SectorBytes(reversed ? same[0] : same[2]));
#ifndef _WIN32
    EXPECT_EQ(test_support::posix::PermissionBits((out / "same.dat").string()), 0640u);
#endif
    for (int i = 0; i < kEntries; ++i)
      if (specs[static_cast<std::size_t>(i)].name != "same.dat") {
        EXPECT_EQ(ReadBytes(out / specs[static_cast<std::size_t>(i)].name), SectorBytes(i));
      }
    // 30 entries of which 3 share a file make 28 files. A leftover temporary file would raise the
    // count.
    EXPECT_EQ(static_cast<int>(std::distance(fs::directory_iterator(out), fs::directory_iterator())), kEntries - 2);
  }
}

// The entry's data fits the IMG and reading it works; it is the writing that fails, as on a full
// disk. The output already exists by then and has to be removed again.
TEST(Extract, AFailureWhileCopyingLeavesNoShortFile) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"big.dat", 0, 200}}, 200);
  fs::create_directory(folder.path() / "out");
  // The hook holds this counter by reference. Only operations of the kind kWrite are counted, as
  // the kind is tested first.
  int writes = 0;
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string&) {
    // The output file exists by the first write of the data.
    if (op == platform::FileOp::kWrite && ++writes == 1) throw platform::InOutError(platform::io::kDiskFull);
  });
  EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0}, folder / "out/"); }), platform::io::kDiskFull);
  // Cleared before the checks and the tests that follow, which need their writes to work.
  platform::SetFileFaultHook(nullptr);
  EXPECT_FALSE(fs::exists(folder / "out/big.dat"));
}

// --- Replace -----------------------------------------------------------------------

TEST(Replace, FitsIntoTheEntrysSectorsOrIsRefused) {
  const struct {
    std::size_t bytes;
    bool allowed;
  } cases[] = {{10240, true}, {10241, false}, {3000, true}, {0, true}, {2048, true}};
  for (const TArchiveKind kind : kBothKinds)
    for (const auto& c : cases) {
      SCOPED_TRACE(ArchiveKindName(kind) + " " + std::to_string(c.bytes));
      TempFolder folder;
      TGTA3Archive archive = BuildArchiveOf(kind, folder, {{"before", 0, 2}, {"five.txd", 2, 5}, {"after", 7, 1}}, 8);
      const ArchiveBytes before = Snapshot(archive);
      Bytes data(c.bytes, '\0');
      // The values run from 1 to 251 and are never 0, so the data can be told from the zeros that
      // fill the rest. 251 does not divide 2048, so two sectors in the wrong order would show as
      // well.
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251 + 1);
      fs::create_directory(folder.path() / "in");
      WriteBytes(folder / "in/new.bin", data);

      const CommandResult result = ReplaceEntry(archive, 1, folder / "in/new.bin");

      EXPECT_EQ(result.ok, c.allowed);
      if (!c.allowed) {
        EXPECT_EQ(result.refusal, "File is too big to replace 'five.txd'");
        // A refusal leaves both files as they were, down to the byte.
        EXPECT_EQ(Snapshot(archive), before);
        continue;
      }
      Bytes expected = before.img;
      // Only the entry's own 5 sectors may differ. With 3000 bytes of data the other 7240 become
      // zeros, so nothing of the old content is left behind the new; the entries on both sides
      // keep theirs.
      expected.replace((2 + RoomOf(kind)) * 2048, 5 * 2048, data + Bytes(5 * 2048 - data.size(), '\0'));
      EXPECT_EQ(ReadBytes(archive.IMGFile), expected);
      // The record does not change: the entry keeps its 5 sectors however short the new data is.
      // That is why the extract below gives 10240 bytes each time.
      EXPECT_EQ(Snapshot(archive).dir, before.dir);
      fs::create_directory(folder.path() / "out");
      ExtractEntries(archive, {1}, folder / "out/");
      EXPECT_EQ(ReadBytes(folder / "out/five.txd").size(), 10240u);
      // The names are put in the sorted order in which the folder lists them.
      std::vector<std::string> names = {"in", "out"};
      for (const std::string& n : ArchiveFileNames(kind)) names.push_back(n);
      EXPECT_EQ(folder.Names(), names);
    }
}

// 4096 bytes go straight to DoReplaceFile for an entry of one sector, so it must notice the excess
// itself while copying. By then the entry's sector may have been overwritten, and its old bytes
// have to come back. The entry behind it must not be reached at all.
TEST(Replace, AFileThatGrewSinceTheSizeTestIsRefusedWithTheOldBytesBack) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"one", 0, 1}, {"next", 1, 1}}, 2);
  const ArchiveBytes before = Snapshot(archive);
  WriteBytes(folder / "grown.bin", Bytes(4096, 'g'));
  const CommandResult result = DoReplaceFile(archive, 0, folder / "grown.bin");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.refusal, "File is too big to replace 'one'");
  EXPECT_EQ(Snapshot(archive), before);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"grown.bin", "test.dir", "test.img"}));
}

// --- Delete ------------------------------------------------------------------------

TEST(Delete, RemovesExactlyTheChosenRecords) {
  // The order of the chosen indexes makes no difference: they refer to the records as they were
  // before the delete. Removing 2 first and then taking 5 from the shortened list would hit the
  // old record 6. Choosing all of them leaves a valid archive without entries.
  const struct {
    std::vector<int> chosen;
    std::vector<int> left;
  } cases[] = {
      {{2, 5}, {0, 1, 3, 4, 6, 7}},
      {{5, 2}, {0, 1, 3, 4, 6, 7}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, {}},
      {{7}, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const TArchiveKind kind : kBothKinds)
    for (const auto& c : cases) {
      SCOPED_TRACE(ArchiveKindName(kind));
      TempFolder folder;
      TGTA3Archive archive = BuildNumberedOf(kind, folder, 8);
      // A copy, since the delete shortens archive.Entries and the expected list is picked by the
      // old indexes.
      const std::vector<TDirEntry> old = archive.Entries;
      Bytes img = ReadBytes(archive.IMGFile);
      std::vector<std::pair<int, int>> calls;
      ASSERT_TRUE(DeleteEntries(archive, c.chosen, Recorder(calls)));
      std::vector<TDirEntry> expected;
      for (int i : c.left) expected.push_back(old[static_cast<std::size_t>(i)]);
      EXPECT_EQ(RecordsOf(archive), expected);
      EXPECT_EQ(archive.Entries, expected);
      EXPECT_EQ(archive.EntryCount, static_cast<int>(expected.size()));
      if (kind == TArchiveKind::kSA) {
        // The shorter header, zeros over the old one's end; the data as it was.
        const std::vector<unsigned char> header = EncodeVer2Header(expected);
        // The header has 8 bytes and 32 for each record: 264 for the eight old ones, 200 after two
        // are deleted. The 64 bytes between must be zeros, so that no deleted record can still be
        // read there. For a GTA3 archive the IMG does not change at all.
        const std::size_t oldLength = static_cast<std::size_t>(Ver2HeaderLength(old.size()));
        img.replace(0, oldLength, Bytes(header.begin(), header.end()) + Bytes(oldLength - header.size(), '\0'));
      }
      EXPECT_EQ(ReadBytes(archive.IMGFile), img);
      // One progress call for each chosen entry, not for each record of the archive.
      EXPECT_EQ(calls.size(), c.chosen.size());
      EXPECT_EQ(calls.back(), std::make_pair(static_cast<int>(c.chosen.size()), static_cast<int>(c.chosen.size())));
      EXPECT_EQ(folder.Names(), ArchiveFileNames(kind));
    }
}

// Three ways in which the DIR cannot be replaced lead to the same refusal. The record in memory
// must be kept along with the file: if it had already lost the entries, the next command would
// work from a list the DIR does not have.
TEST(Delete, ADirThatCannotBeReplacedIsRefusedWithNothingDeleted) {
  const struct {
    const char* what;
    std::function<void(TGTA3Archive&)> arrange;
  } cases[] = {
      {"missing", [](TGTA3Archive& a) { fs::remove(a.DIRFile); }},
      {"locked",
       [](TGTA3Archive& a) {
         // The path is captured as a copy, and only opening the DIR fails: other files are not
         // affected.
         platform::SetFileFaultHook([dir = a.DIRFile](platform::FileOp op, const std::string& path) {
           if (op == platform::FileOp::kOpen && path == dir) throw platform::InOutError(platform::io::kAccessDenied);
         });
       }},
      {"read-only",
       [](TGTA3Archive& a) {
         // Also when the user is one the system lets write read-only files.
         fs::permissions(a.DIRFile, fs::perms::owner_read, fs::perm_options::replace);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = BuildNumbered(folder, 4);
    const std::vector<TDirEntry> old = archive.Entries;
    c.arrange(archive);
    // Read after arrange, so for the missing DIR the comparison below checks that the delete did
    // not create a new one with content.
    const Bytes dir = ReadBytes(archive.DIRFile);
    std::vector<std::pair<int, int>> calls;
    const CommandResult result = DeleteEntries(archive, {1, 3}, Recorder(calls));
    platform::SetFileFaultHook(nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refusal, "Dir file error! It might be in use.. exiting...");
    // The progress begins before the DIR is written, so one call of two has been made when the
    // refusal comes.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(archive.Entries, old);
    EXPECT_EQ(ReadBytes(archive.DIRFile), dir);
    // The permissions taken away in the read-only case are given back.
    if (fs::exists(archive.DIRFile)) fs::permissions(archive.DIRFile, fs::perms::owner_all, fs::perm_options::add);
  }
}

// Delete writes a new DIR, rebuild a new IMG and DIR: each keeps what the user set on
// the file it replaces, its permission bits, or on Windows its hidden and system
// attributes.
TEST(Delete, KeepsThePermissionsOfTheDirAsRebuildThoseOfBoth) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 3);
#ifdef _WIN32
  using test_support::windows::kHidden;
  using test_support::windows::kSystem;
  // The two files get different marks, so that mixing them up in a rebuild would show.
  const unsigned dirMarks = kHidden | kSystem, imgMarks = kHidden;
  test_support::windows::AddAttributes(archive.DIRFile, dirMarks);
  test_support::windows::AddAttributes(archive.IMGFile, imgMarks);
  // Other attributes are masked out, as the system sets some of them by itself.
  const auto marks = [](const std::string& path) {
    return test_support::windows::Attributes(path) & (kHidden | kSystem);
  };
#else
  // Two unlike sets of bits, neither of them the common 0644 that a newly made file often has:
  // bits that were merely left at a default would not match.
  const unsigned dirMarks = 0640, imgMarks = 0604;
  test_support::posix::SetPermissionBits(archive.DIRFile, dirMarks);
  test_support::posix::SetPermissionBits(archive.IMGFile, imgMarks);
  const auto marks = [](const std::string& path) { return test_support::posix::PermissionBits(path); };
#endif
  ASSERT_TRUE(DeleteEntries(archive, {0}));
  EXPECT_EQ(marks(archive.DIRFile), dirMarks);
  ASSERT_TRUE(DoRebuildArchive(archive, 12));
  // The DIR has now been replaced twice, once by the delete and once by the rebuild, and its marks
  // must pass through both.
  EXPECT_EQ(marks(archive.DIRFile), dirMarks);
  EXPECT_EQ(marks(archive.IMGFile), imgMarks);
}

// --- Rename ------------------------------------------------------------------------

TEST(Rename, StoresUpTo24CharactersInPlace) {
  // The names have 23, 24 and 25 characters: the first fits both kinds, the second only GTA3, the
  // third neither. Where an add cuts a name that is too long, a rename refuses it. The empty name
  // and one with a slash are accepted here, although an extract would not take them as file names.
  const struct {
    std::string name;
    bool allowed, allowedInSA;
  } cases[] = {
      {"abcdefghijklmnopqrstuvw", true, true},     {"abcdefghijklmnopqrstuvwx", true, false},
      {"abcdefghijklmnopqrstuvwxy", false, false}, {"", true, true},
      {"Same Case Kept.TXD", true, true},          {"a?b/c%d", true, true},
  };
  for (const TArchiveKind kind : kBothKinds)
    for (const auto& c : cases) {
      SCOPED_TRACE(ArchiveKindName(kind) + " " + c.name);
      const bool sa = kind == TArchiveKind::kSA;
      TempFolder folder;
      TGTA3Archive archive = BuildNumberedOf(kind, folder, 5);
      const Bytes imgBefore = ReadBytes(archive.IMGFile);
      // The bytes of the directory wherever the kind keeps it: the DIR, or the header at the start
      // of the IMG.
      const Bytes dirBefore = DirectoryBytes(archive);
      const CommandResult result = RenameEntry(archive, 2, c.name);
      const Bytes dirAfter = DirectoryBytes(archive);
      // An assertion that ends the test, because the slices below need both strings to have the
      // same length.
      ASSERT_EQ(dirAfter.size(), dirBefore.size());
      if (!(sa ? c.allowedInSA : c.allowed)) {
        EXPECT_EQ(result.refusal,
                  sa ? "Names in a San Andreas archive have a max length of 23" : "Names have a max length of 24");
        EXPECT_EQ(dirAfter, dirBefore);
        EXPECT_EQ(ReadBytes(archive.IMGFile), imgBefore);
        continue;
      }
      ASSERT_TRUE(result.ok);
      // Only record 2's name field changed (after the San Andreas header's 8 bytes).
      const std::size_t first = sa ? 8 : 0;
      // A record is 32 bytes and its name the last 24 of them. Record 2 starts at byte 64 and its
      // name at 72, or at 72 and 80 behind the San Andreas header's first bytes. All before the
      // name and all from record 3 on must be as it was, the entry's own offset and size included.
      EXPECT_EQ(dirAfter.substr(0, first + 2 * 32 + 8), dirBefore.substr(0, first + 2 * 32 + 8));
      EXPECT_EQ(dirAfter.substr(first + 3 * 32), dirBefore.substr(first + 3 * 32));
      if (sa) {
        // In a San Andreas archive the directory shares a file with the data, so the data behind
        // it is checked too.
        EXPECT_EQ(ReadBytes(archive.IMGFile).substr(dirAfter.size()), imgBefore.substr(dirAfter.size()));
      }
      const TDirEntry e = RecordsOf(archive)[2];
      EXPECT_EQ(e.Name(), c.name);
      EXPECT_EQ(e, archive.Entries[2]);
      // The rest of the field is zeros, so that a shorter name leaves no end of the old one behind
      // it.
      EXPECT_EQ(Bytes(e.NameField.data() + c.name.size(), kNameSize - c.name.size()),
                Bytes(kNameSize - c.name.size(), '\0'));
    }
}

// --- Find --------------------------------------------------------------------------

TEST(Find, ComparesOnlyAToZWithoutCase) {
  // NameContains wants the text already put through UpperAZ and changes only the name's letters as
  // it compares. E9 and C9 are the small and the capital é of Windows-1252: they do not match each
  // other, as only A to Z are folded, but E9 matches itself. An empty text matches nothing.
  const struct {
    std::string name, text;
    bool match;
  } cases[] = {
      {"GENERIC.TXD", "txd", true},
      {"generic.txd", "GEN", true},
      {"generic.txd", "ric", true},
      {"generic.txd", "", false},
      {"generic.txd", "generic.txd.", false},
      {"caf\xe9.txd", "CAF\xc9", false},
      {"caf\xe9.txd", "caf\xe9", true},
      {"a_b", "A_B", true},
      {"x", "xx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NameContains(c.name, UpperAZ(c.text)), c.match) << c.name << " / " << c.text;
}

// FindStartRow chooses where to begin and FindRow goes down from there to the last row. From row
// 0, Find Next begins at 1 and hits 2; from row 2 it begins at 3, finds no txd there and gives -1.
// A current row of -1, with nothing selected, begins at the top.
TEST(Find, SearchesDownFromTheStartRowWithoutWrapping) {
  const std::vector<std::string> rows = {"alpha.txd", "beta.dff", "gamma.txd", "delta.col"};
  // Gives views into rows, which therefore has to stay alive and unchanged during the search.
  auto nameOf = [&](int row) -> std::string_view { return rows[static_cast<std::size_t>(row)]; };
  const int n = static_cast<int>(rows.size());
  const struct {
    bool cont;
    int current;
    std::string text;
    int hit;
  } cases[] = {
      {false, 2, "txd", 0},  // Find starts at the top
      {true, 0, "txd", 2},   // Find Next starts below the current row
      {true, 2, "txd", -1},  // no wrap-around
      {true, 3, "txd", 0},   // from the last row it starts at the top
      {true, 3, "", -1},    {true, -1, "alpha", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindRow(FindStartRow(c.cont, c.current, n), n, nameOf, c.text), c.hit)
        << c.cont << " " << c.current << " " << c.text;
  // With a single row the current row is also the last, so Find Next begins at the top and finds
  // the same row again.
  const std::vector<std::string> one = {"only.txd"};
  EXPECT_EQ(FindRow(
                FindStartRow(true, 0, 1), 1, [&](int) -> std::string_view { return one[0]; }, "ONLY"),
            0);
}

// The indexes come back in rising order, and an empty text lists nothing rather than everything.
TEST(Find, FindAllListsMatchesInDirectoryOrder) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a.TXD", 0, 1}, {"b.dff", 0, 1}, {"c.txd", 0, 1}}, 1);
  EXPECT_EQ(FindAll(archive, "txd"), (std::vector<int>{0, 2}));
  EXPECT_EQ(FindAll(archive, ""), std::vector<int>{});
}

// --- Entry references ----------------------------------------------------------------

TEST(EntryRef, IndexOrFirstNameWithoutCase) {
  // A reference beginning with # is an index and must be a number throughout: "#" and "#1x" find
  // nothing, nor does #4, one past the last entry. The number of twenty digits is too large for 64
  // bits and must not wrap round to a valid index. Without # the first name that matches wins:
  // "GEN.TXD" gives entry 0, although entry 2 is spelled exactly so.
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"Gen.txd", 0, 1}, {"x", 0, 1}, {"GEN.TXD", 0, 1}, {"#1", 0, 1}}, 1);
  const struct {
    std::string ref;
    int index;
  } cases[] = {{"#0", 0},      {"#3", 3},       {"#4", -1}, {"#99999999999999999999", -1},
               {"gen.txd", 0}, {"GEN.TXD", 0},  {"x", 1},   {"X", 1},
               {"#", -1},      {"nothing", -1}, {"#1x", -1}};
  for (const auto& c : cases) {
    const EntryLookup found = ResolveEntry(archive, c.ref);
    EXPECT_EQ(found.index, c.index) << c.ref;
    // An index of -1 comes with a text that says why, so a caller has something to show the user.
    if (c.index < 0) {
      EXPECT_FALSE(found.refusal.empty()) << c.ref;
    }
  }
}

}  // namespace
