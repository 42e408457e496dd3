// What the commands do that only a San Andreas archive asks for: the header's room
// grown by moving data, the limits of its 16-bit sizes, the notice past 4 GiB, the
// re-read of the header under the lock, the recovery's bound from the header, and the
// growth under a kill at every write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "coffrane/archive/ver2_header.h"
#include "coffrane/archive/write_guard.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/byte_reader.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;

namespace {

// n entries of one sector each from sector `first` on, "f0", "f1"...: with 63 of them
// the header's first sector is full.
TGTA3Archive Packed(const TempFolder& folder, int n, std::int32_t sectorsEach = 1, std::int32_t first = 1) {
  // Entry i starts where entry i - 1 ends, so 63 entries of 3 sectors fill sectors 1 to 189.
  // Sector 0 is left to the header: 8 bytes and 63 records of 32 make 2024 of its 2048 bytes, and
  // a 64th record would need 2056.
  std::vector<EntrySpec> specs;
  for (int i = 0; i < n; ++i) specs.push_back({"f" + std::to_string(i), first + i * sectorsEach, sectorsEach});
  return BuildVer2Archive(folder, specs, first + n * sectorsEach);
}

// The files go into a subfolder, so a listing of the archive's folder shows them as the one name
// "in" and a stray side file stands out. The fill letter repeats after 26 files, but the names
// stay distinct.
std::vector<std::string> Inputs(const TempFolder& folder, int n, std::size_t bytes) {
  fs::create_directories(folder.path() / "in");
  std::vector<std::string> paths;
  for (int i = 0; i < n; ++i) {
    paths.push_back(folder / ("in/n" + std::to_string(i) + ".txd"));
    WriteBytes(paths.back(), Bytes(bytes, static_cast<char>('a' + i % 26)));
  }
  return paths;
}

// The header takes 8 + 32n bytes, which decides the room. 63 entries and 1 added need 2056 bytes,
// so 2 sectors, and f0 at sector 1 has to leave. 63 and 65 added need 4104 bytes, so 3 sectors,
// and f0 and f1 leave. With 3 sectors each, f0 fills sectors 1 to 3: it starts inside a room of 2
// and moves whole, leaving f1 at sector 4 as the first.
TEST(Ver2Add, RecordsThatNoLongerFitMoveTheLeadingDataToTheEndInDataOrder) {
  const struct {
    const char* what;
    int entries;
    std::int32_t sectorsEach;
    int added;
    std::size_t moved;  // entries whose data starts inside the new room
  } cases[] = {
      {"one record more than the sector holds", 63, 1, 1, 1},
      {"still room", 62, 1, 1, 0},
      {"two sectors more", 63, 1, 65, 2},
      {"an entry reaching past the new room moves whole", 63, 3, 1, 1},
      {"no entries: the data starts after the new room", 0, 1, 64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = Packed(folder, c.entries, c.sectorsEach);
    // The bytes and the records are copied before the add, because the command changes both the
    // file and archive.Entries.
    const Bytes before = ReadBytes(archive.IMGFile);
    const std::vector<TDirEntry> old = archive.Entries;
    // 3000 bytes take 2 sectors, so the length checked at the end also covers the padding of an
    // added entry's last sector.
    const std::vector<std::string> inputs = Inputs(folder, c.added, 3000);

    const CommandResult result = AddFiles(archive, inputs);
    ASSERT_TRUE(result.ok) << result.refusal;

    const std::int64_t room = Ver2HeaderSectors(old.size() + inputs.size());
    EXPECT_EQ(result.notice, c.moved == 0 ? ""
                                          : "To make room for the directory, the data of " + std::to_string(c.moved) +
                                                (c.moved == 1 ? " entry was" : " entries were") +
                                                " moved to the end of the archive.");
    const std::vector<TDirEntry> records = RecordsOf(archive);
    EXPECT_EQ(records, archive.Entries);
    ASSERT_EQ(records.size(), old.size() + inputs.size());
    // The records that stay, then the moved ones, then the added ones: in data order,
    // back to back from the first data sector, none inside the room.
    for (std::size_t i = 0; i < old.size(); ++i) {
      // Maps a new index to the old one: the old list turned left by c.moved. With 63 old entries
      // and 2 moved, index 0 holds old 2, index 60 holds old 62, and indexes 61 and 62 hold old 0
      // and 1.
      const std::size_t from = i < old.size() - c.moved ? i + c.moved : i - (old.size() - c.moved);
      EXPECT_EQ(records[i].Name(), old[from].Name()) << i;
    }
    const Bytes img = ReadBytes(archive.IMGFile);
    // The data may start later than the room's end: when f0 of 3 sectors moves out of a room of 2,
    // the first record is at sector 4. From there on no gap is allowed.
    std::int64_t next = std::max<std::int64_t>(records.empty() ? room : records[0].Offset, room);
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_GE(records[i].Offset, room) << i;
      EXPECT_EQ(records[i].Offset, next) << i;
      next = records[i].Offset + records[i].Size;
    }
    // The last record's end must be the file's end, so the last entry is padded to a whole sector
    // and nothing follows it.
    EXPECT_EQ(static_cast<std::int64_t>(img.size()), next * 2048);
    // Every entry that was there keeps its bytes.
    for (std::size_t i = 0; i < old.size(); ++i) {
      const TDirEntry& now = records[i];
      const TDirEntry& was = old[i < old.size() - c.moved ? i + c.moved : i - (old.size() - c.moved)];
      EXPECT_EQ(img.substr(static_cast<std::size_t>(now.BytePosition()), static_cast<std::size_t>(now.ByteLength())),
                before.substr(static_cast<std::size_t>(was.BytePosition()), static_cast<std::size_t>(was.ByteLength())))
          << now.Name();
    }
    // The room holds the header and zeros.
    const std::vector<unsigned char> header = EncodeVer2Header(records);
    Bytes expectedRoom(header.begin(), header.end());
    // Zeros up to the room's end are asked for where data moved out or where there was none. With
    // 62 entries and 1 added the header stays in its sector, and just its own 2024 bytes are
    // compared. In the case of 3 sectors each, the room checked is sectors 0 and 1; what f0 leaves
    // in sectors 2 and 3 is not looked at.
    if (c.moved > 0 || c.entries == 0) expectedRoom.resize(static_cast<std::size_t>(room) * 2048, '\0');
    EXPECT_EQ(img.substr(0, expectedRoom.size()), expectedRoom);
    // Nothing is left beside the archive.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "test.img"}));
    TGTA3Archive reopened;
    ASSERT_EQ(LoadArchive(archive.IMGFile, reopened), TOpenResult::kOpened);
    EXPECT_EQ(reopened.Entries, archive.Entries);
  }
}

// The file that fits comes first in the list, so a command that checked sizes while writing would
// already have added it when it met the big one. The unchanged snapshot shows that the refusal
// comes before the first write.
TEST(Ver2Limits, AnEntryOverTheLargestSizeIsRefusedWithNothingWritten) {
  TempFolder folder;
  TGTA3Archive archive = Packed(folder, 3);
  const ArchiveBytes before = Snapshot(archive);
  fs::create_directories(folder.path() / "in");
  const std::string small = folder / "in/small.txd", big = folder / "in/big.img";
  WriteBytes(small, "small");
  // Sparse: one byte more than 65,535 sectors.
  WriteBytes(big, "");
  // 65,535 sectors and one byte round up to 65,536 sectors, one more than a 16-bit size can hold.
  fs::resize_file(big, std::uintmax_t{65535} * 2048 + 1);

  const CommandResult result = AddFiles(archive, {small, big});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(
      result.refusal,
      "'big.img' is too big for a San Andreas archive: one entry holds at most 65,535 sectors (128 MiB less 2 KiB).");
  EXPECT_EQ(Snapshot(archive), before);
  // The list in memory must stay as it was too, or it would no longer match the header on disk.
  EXPECT_EQ(archive.Entries.size(), 3u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "test.img"}));
}

// The stem has 26 letters. 23 of them, a to w, are kept, so the last byte of the 24-byte field
// stays NUL; the cut also drops the extension. The preview by AddedNames and the record that
// AddFiles writes must agree.
TEST(Ver2Limits, NamesAreCutTo23AndToldAsAt24) {
  TempFolder folder;
  TGTA3Archive archive = Packed(folder, 1);
  const std::string path = folder / "abcdefghijklmnopqrstuvwxyz.txd";
  WriteBytes(path, "x");
  const std::vector<TAddedName> names = AddedNames(archive, {path});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].cut);
  EXPECT_EQ(names[0].name, "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(NameChangeText(names[0]),
            "'abcdefghijklmnopqrstuvwxyz.txd' is added as 'abcdefghijklmnopqrstuvw': the name is cut to 23 characters "
            "and loses its extension .txd");
  ASSERT_TRUE(AddFiles(archive, {path}).ok);
  const TDirEntry e = RecordsOf(archive).back();
  EXPECT_EQ(e.Name(), "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(e.NameField[23], '\0');
}

// The limit is tested from both sides: from 2 sectors below 4 GiB, an input of 2 sectors ends
// exactly on it and brings no notice, while 3 sectors end one past it. The add succeeds either
// way, since the notice is no refusal.
TEST(Past4GiB, AnAddWhoseDataPassesItSaysThatTheGameCannotReadPastIt) {
  for (const TArchiveKind kind : kBothKinds) {
    for (const bool passes : {false, true}) {
      SCOPED_TRACE(ArchiveKindName(kind) + (passes ? ", passes" : ", stays below"));
      TempFolder folder;
      TGTA3Archive archive = BuildArchiveOf(kind, folder, {{"a", 0, 1}}, 1);
      // Sparse: the IMG ends 2 sectors before 4 GiB.
      fs::resize_file(archive.IMGFile, (std::uintmax_t{1} << 32) - 2 * 2048);
      // The file grew after the archive was built, so the length held in memory is brought up to
      // date. A San Andreas command refuses an IMG whose length differs from the one it knows.
      archive.IMGLength = platform::FileSizeOf(archive.IMGFile);
      const std::string input = folder / "in.bin";
      WriteBytes(input, Bytes(passes ? 3 * 2048 : 2 * 2048, 'i'));
      const CommandResult result = AddFiles(archive, {input});
      ASSERT_TRUE(result.ok) << result.refusal;
      EXPECT_EQ(result.notice, passes ? kPast4GiBText : "");
      // Every offset in 64 bits: the entry's data is where its record says.
      const TDirEntry& e = archive.Entries.back();
      // The record holds sector 2,097,150, which fits in 32 bits, but its byte position
      // 4,294,963,200 is past the signed 32-bit range.
      EXPECT_EQ(e.BytePosition(), (std::int64_t{1} << 32) - 2 * 2048);
      platform::File img(archive.IMGFile, platform::OpenMode::kRead);
      char byte = 0;
      // Reads one byte at the position instead of the whole file, which is about 4 GiB long.
      img.Seek(e.BytePosition());
      img.Read(&byte, 1);
      EXPECT_EQ(byte, 'i');
    }
  }
}

// The changes hit the second record, which starts at byte 8 + 32 = 40: its offset at 40, its size
// in archive at 46, and byte 20 of its name field at 68. That last one leaves the name as read
// unchanged, so the comparison has to cover the stored bytes and not just the decoded names. The
// longer IMG has an untouched header, so the length must be compared as well.
TEST(Ver2Guard, AHeaderChangedOnDiskRefusesEveryCommandWithNothingWritten) {
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
  } changes[] = {
      {"a record's offset", [](Bytes& img) { img[8 + 32] ^= 1; }},
      {"a record's size in archive", [](Bytes& img) { img[8 + 32 + 6] = 1; }},
      {"a name's byte after its NUL", [](Bytes& img) { img[8 + 32 + 8 + 20] = 'x'; }},
      {"the count", [](Bytes& img) { img[4] = 2; }},
      {"the IMG's length", [](Bytes& img) { img += Bytes(2048, 'z'); }},
  };
  const struct {
    const char* name;
    std::function<CommandResult(TGTA3Archive&, const TempFolder&)> run;
  } commands[] = {
      {"add",
       [](TGTA3Archive& a, const TempFolder& f) {
         WriteBytes(f / "new.txd", "new");
         return AddFiles(a, {f / "new.txd"});
       }},
      {"replace",
       [](TGTA3Archive& a, const TempFolder& f) {
         WriteBytes(f / "r.bin", "r");
         return ReplaceEntry(a, 0, f / "r.bin");
       }},
      {"delete", [](TGTA3Archive& a, const TempFolder&) { return DeleteEntries(a, {1}); }},
      {"rename", [](TGTA3Archive& a, const TempFolder&) { return RenameEntry(a, 1, "other"); }},
      {"rebuild", [](TGTA3Archive& a, const TempFolder&) { return DoRebuildArchive(a, 3); }},
  };
  for (const auto& change : changes) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(change.what) + ", " + command.name);
      TempFolder folder;
      TGTA3Archive archive = BuildNumberedOf(TArchiveKind::kSA, folder, 3);
      Bytes img = ReadBytes(archive.IMGFile);
      // The file changes after the archive was built, so the command starts from a list in memory
      // that is out of date.
      change.change(img);
      WriteBytes(archive.IMGFile, img);
      const CommandResult result = command.run(archive, folder);
      // Asks for this one refusal, so a command that fails for another reason does not pass.
      EXPECT_TRUE(ArchiveChanged(result)) << result.refusal;
      // The bytes are compared with the changed file, since that is what the command found and
      // must leave alone.
      EXPECT_EQ(ReadBytes(archive.IMGFile), img);
    }
  }
}

// The end is the furthest end of a record, not that of the last one: a at sector 3 with 2 sectors
// gives 5, though b comes after it and ends at 2, and though the file has 6 sectors. A header of
// 65,535 records in a file of 8 bytes cannot be read whole, so the bound is the largest number and
// no cut is possible. A file without the VER2 mark gives 0.
TEST(Ver2Recovery, NeverCutsTheImgBelowTheEndItsHeaderReferences) {
  const struct {
    const char* what;
    Bytes file;
    std::int64_t end;
  } cases[] = {
      {"a header's records and their data", Ver2ImgBytes({MakeVer2Entry("a", 3, 2), MakeVer2Entry("b", 1, 1)}, 6),
       5 * 2048},
      {"a record of size in archive",
       Ver2ImgBytes({[] {
                      TDirEntry e = MakeVer2Entry("a", 1, 7);
                      // The two sizes differ so that the result shows which one counts: the size
                      // in archive gives an end of 1 + 7 = 8 sectors, the streaming size would
                      // give 2.
                      e.StreamingSize = 1;
                      e.ArchiveSize = 7;
                      return e;
                    }()},
                    2),
       8 * 2048},
      {"no records: the header itself", Ver2ImgBytes({}, 1), 8},
      {"a header past the file's end", Bytes("VER2\xff\xff\x00\x00", 8), std::numeric_limits<std::int64_t>::max()},
      {"a dictionary file", Bytes("\x16\0\0\0\x10\0\0\0", 8) + Bytes(64, 'd'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder / "file.img";
    WriteBytes(path, c.file);
    EXPECT_EQ(platform::ReferencedEndOfArchive(platform::ArchivePaths(path, {})), c.end);
  }
}

TEST(Ver2Recovery, ALeftoverNewImgOfARebuildIsRemovedAndTheArchiveKept) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumberedOf(TArchiveKind::kSA, folder, 3);
  const ArchiveBytes before = Snapshot(archive);
  // The side file holds no usable archive, so the recovery has to drop it and keep the IMG that is
  // in place.
  WriteBytes(platform::RebuiltImgPath(archive.Paths), "half a rebuild");
  TGTA3Archive reopened;
  bool recovered = false;
  ASSERT_EQ(LoadArchive(archive.IMGFile, reopened, &recovered), TOpenResult::kOpened);
  EXPECT_TRUE(recovered);
  EXPECT_EQ(Snapshot(archive), before);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"test.img"}));
}

// The growth of the header's room in a program that is killed at each file operation
// in turn (not by a signal's timing: the program ends itself there, as a kill would,
// with no clean-up): the next open leaves the archive as before or after the add, and
// nothing beside it.
TEST(Ver2Kill, TheGrowthOfTheRoomIsOldOrNewAfterAKillAtEveryWrite) {
  // Gives the same bytes in any folder, so states from different runs can be compared. The 64th
  // record takes the room to 2 sectors, and f0, at sectors 1 and 2, has to move.
  const auto build = [](const TempFolder& folder) {
    Packed(folder, 63, 2);
    WriteBytes(folder / "grow.txd", Bytes(5000, 'g'));
    return folder / "test.img";
  };
  ArchiveBytes after;
  ArchiveBytes beforeState;
  int total = 0;
  {
    TempFolder folder;
    const std::string img = build(folder);
    TGTA3Archive a;
    ASSERT_EQ(LoadArchive(img, a), TOpenResult::kOpened);
    beforeState = Snapshot(a);
    // With 0 the program runs to its end and prints how many file operations it made, which is the
    // bound of the loop below.
    const test_support::ProgramRun run = test_support::RunProgram(ADD_KILLED, {img, folder / "grow.txd", "0"});
    ASSERT_EQ(run.code, 0) << run.err;
    total = std::stoi(run.out);
    // The snapshot reads the file again, so it shows the other program's add although `a` was
    // loaded before it.
    after = Snapshot(a);
    ASSERT_NE(after, beforeState);
  }
  // A count near zero would let the loop pass with next to nothing tested.
  ASSERT_GT(total, 3);
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE("killed at operation " + std::to_string(n));
    TempFolder folder;
    const std::string img = build(folder);
    const test_support::ProgramRun run =
        test_support::RunProgram(ADD_KILLED, {img, folder / "grow.txd", std::to_string(n)});
    // Code 9 shows that the program ended at operation n; a run that got through gives 0, as
    // above.
    EXPECT_EQ(run.code, 9) << run.err;
    TGTA3Archive archive;
    platform::RecoveryOutcome recovery;
    ASSERT_EQ(LoadArchive(img, archive, &recovery), TOpenResult::kOpened);
    EXPECT_TRUE(recovery.kept.empty()) << recovery.KeptText();
    const ArchiveBytes state = Snapshot(archive);
    // Both states are allowed because the kill may fall before or after the point where the add
    // counts as done. Any mixture of the two fails.
    EXPECT_TRUE(state == beforeState || state == after) << "IMG of " << state.img.size() << " bytes";
    // No side file is left. On Windows a killed program's folder lock file may be (it is
    // hidden and unlocked), until the next lock of the folder removes it.
    std::vector<std::string> names = folder.Names();
#ifdef _WIN32
    std::erase(names, ".brindlecot-folder-lock~");
#endif
    EXPECT_EQ(names, (std::vector<std::string>{"grow.txd", "test.img"}));
    // The next command goes on from there, and leaves nothing beside the archive.
    ASSERT_TRUE(RenameEntry(archive, 0, archive.Entries[0].Name()).ok);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"grow.txd", "test.img"}));
  }
}

}  // namespace
