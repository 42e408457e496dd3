// Files that are not what a command expects, and users who give the wrong one: the DIR
// given as the IMG, read-only files, a disk that stays full, side files planted by an
// extract. No command may change an archive it should not, or report success while
// data is lost. (Links, FIFOs and devices: hostile_links_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "coffrane/archive/extract.h"
#include "platform/archive/in_place_write.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/file.h"
#include "tests/coffrane/archive/hostile_files.h"
#include "tests/support/posix_only.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;
using namespace coffrane::testing::hostile;

namespace {

TEST(HostileFiles, TheDirGivenAsTheImgIsRefusedByOpenAndByEveryCommand) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 3);
  ExpectTheDirAsTheImgRefused(folder, archive, archive.DIRFile, archive.DIRFile, Snapshot(archive));
}

TEST(HostileFiles, ReadOnlyFilesAreNeverWrittenWhoeverRunsTheCommand) {
  // By the permission bits alone: as root the system would allow every write.
  for (const TArchiveKind kind : kBothKinds)
    for (const bool dirReadOnly : {true, false}) {
      // A San Andreas archive has its directory in the IMG.
      if (kind == TArchiveKind::kSA && dirReadOnly) continue;
      for (const WritingCommand& command : WritingCommands()) {
        SCOPED_TRACE(ArchiveKindName(kind) + (dirReadOnly ? ", read-only DIR, " : ", read-only IMG, ") + command.name);
        const std::string name = command.name;
        // Delete and rename write only the DIR, replace only the IMG.
        if (kind == TArchiveKind::kGTA3 && !dirReadOnly && (name == "delete" || name == "rename")) continue;
        if (dirReadOnly && name == "replace") continue;
        TempFolder folder;
        test_support::posix::SetFileCreationMask(022);
        TGTA3Archive archive = BuildNumberedOf(kind, folder, 3);
        const ArchiveBytes before = Snapshot(archive);
        test_support::posix::SetPermissionBits(dirReadOnly ? archive.DIRFile : archive.IMGFile, 0444);
        const int code = CodeOf([&] { return command.run(archive, folder); });
        if (name == "delete") {
          EXPECT_EQ(code, -1);  // "Dir file error! ...", as the Delete command always said
        } else {
          EXPECT_EQ(code, platform::io::kAccessDenied);
        }
        EXPECT_EQ(Snapshot(archive), before);
        TGTA3Archive reopened;
        ASSERT_EQ(LoadArchive(archive.IMGFile, reopened), TOpenResult::kOpened);
        EXPECT_EQ(Snapshot(archive), before);
        ASSERT_TRUE(fs::exists(dirReadOnly ? archive.DIRFile : archive.IMGFile));
        EXPECT_EQ(test_support::posix::PermissionBits(dirReadOnly ? archive.DIRFile : archive.IMGFile), 0444u);
      }
    }
}

// A side file with a name an extract can produce is never one: an entry named after
// the side file of an earlier version, extracted beside the archive, changes nothing.
TEST(HostileFiles, AnExtractedEntryNamedLikeASideFileIsJustAFile) {
  TempFolder folder;
  // The entry's data: what that version's replace saved (mark, position 0, IMG length
  // 0, no bytes), which its next open took as "cut the IMG to 0 bytes".
  Bytes planted("CFUNDO01");
  planted.append(24, '\0');
  planted.resize(2048, '\0');
  TGTA3Archive source = BuildArchive(folder, {{"test.img.undo", 0, 1}}, 1, "source");
  WriteBytes(source.IMGFile, planted);
  TGTA3Archive victim = BuildNumbered(folder, 4);
  const ArchiveBytes before = Snapshot(victim);
  ExtractEntries(source, {0}, folder.path().string() + "/");
  ASSERT_TRUE(fs::exists(folder / "test.img.undo"));
  bool recovered = true;
  TGTA3Archive opened;
  ASSERT_EQ(LoadArchive(victim.IMGFile, opened, &recovered), TOpenResult::kOpened);
  EXPECT_FALSE(recovered);
  EXPECT_EQ(Snapshot(victim), before);
  ASSERT_TRUE(RenameEntry(opened, 0, "x"));
  EXPECT_EQ(ReadBytes(victim.IMGFile), before.img);
}

TEST(HostileFiles, RecoveryNeverCutsTheImgBelowTheEndItsDirReferences) {
  // A damaged archive whose IMG ends inside entry b; a replace of b that grew the IMG
  // to b's end was interrupted. Undoing it gives b's old bytes back but keeps the IMG as
  // long as the DIR says it is.
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"a", 0, 2}, {"b", 2, 8}}, 3);
  {
    platform::File img(archive.IMGFile, platform::OpenMode::kReadWrite);
    platform::InPlaceChecksums newBytes(2 * 2048);
    newBytes.AddZeros(8 * 2048);
    platform::SaveInPlaceUndo(img, archive.Paths.RealIMG(), newBytes);
  }
  const Bytes old = ReadBytes(archive.IMGFile);
  fs::resize_file(archive.IMGFile, 10 * 2048);
  ASSERT_TRUE(RecoveryPending(archive.Paths));
  bool recovered = false;
  TGTA3Archive opened;
  ASSERT_EQ(LoadArchive(archive.IMGFile, opened, &recovered), TOpenResult::kOpened);
  EXPECT_TRUE(recovered);
  const Bytes now = ReadBytes(archive.IMGFile);
  EXPECT_EQ(now.size(), 10u * 2048);
  EXPECT_TRUE(now.compare(0, old.size(), old) == 0);
  EXPECT_NE(RecoveredText(archive.IMGFile).find(archive.IMGFile), std::string::npos);
}

TEST(HostileFiles, AReplaceWhoseUndoMeetsAFullDiskSaysSoAndKeepsTheData) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 3);
  const ArchiveBytes before = Snapshot(archive);
  WriteBytes(folder / "r.bin", Bytes(100, 'r'));
  // The disk fills while the new bytes are written (the replace's first write into the
  // IMG succeeds, its flush fails as on a full disk), and it stays full: the write-back
  // of the saved bytes fails too.
  bool full = false;
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
    if (path != archive.IMGFile) return;
    if (op == platform::FileOp::kFlush) full = true;
    if (full && (op == platform::FileOp::kWrite || op == platform::FileOp::kFlush))
      throw platform::InOutError(platform::io::kDiskFull);
  });
  EXPECT_EQ(CodeOf([&] { return ReplaceEntry(archive, 1, folder / "r.bin").ok; }), platform::io::kDiskFull);
  EXPECT_TRUE(fs::exists(ReplaceUndoPath(archive.Paths)));
  for (const WritingCommand& command : WritingCommands()) {
    SCOPED_TRACE(command.name);
    TGTA3Archive record = archive;
    try {
      command.run(record, folder);
      ADD_FAILURE() << "ran";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kUnfinishedChange);
      EXPECT_NE(std::string(e.what()).find("the disk is full"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(platform::RealPath(archive.IMGFile)), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::exists(ReplaceUndoPath(archive.Paths)));
  }
  // Space freed: the next open puts the old bytes back.
  platform::SetFileFaultHook(nullptr);
  TGTA3Archive reopened;
  bool recovered = false;
  ASSERT_EQ(LoadArchive(archive.IMGFile, reopened, &recovered), TOpenResult::kOpened);
  EXPECT_TRUE(recovered);
  EXPECT_EQ(Snapshot(archive), before);
}

// DIR records that no write may follow: sectors that reach past the IMG's end (a write
// there would grow the IMG without bound), that lie wholly past it, or that another
// entry's sectors share. A replace of such an entry is refused before anything is saved
// or written: the IMG keeps its length and bytes, and no side file is left.
TEST(HostileFiles, AReplaceOfARecordOutsideTheImgOrSharingSectorsWritesNothing) {
  constexpr int kGTA3Only = 1, kSAOnly = 2, kBoth = 3;
  const struct {
    const char* what;
    std::vector<EntrySpec> records;  // in an IMG of 4 sectors; the replace is of entry 1
    int code;                        // the failure raised; 0 for a refusal
    const char* refusal;
    int kinds = kBoth;  // San Andreas sizes have 16 bits; its records start after its room
  } cases[] = {
      {"reaching past the end", {{"a", 0, 2}, {"long", 3, 0x7fffffff}}, platform::io::kReadBeyondEnd, "", kGTA3Only},
      {"the largest San Andreas size, past the end",
       {{"a", 0, 2}, {"big", 3, 65535}},
       platform::io::kReadBeyondEnd,
       ""},
      {"size 0", {{"a", 0, 2}, {"zero", 2, 0}}, 0, "File is too big to replace 'zero'"},
      // One sector before the room's end: the San Andreas header's own sector.
      {"inside the San Andreas header",
       {{"a", 0, 2}, {"head", -1, 1}},
       0,
       "'head' shares sectors with the archive's directory: replacing it would overwrite the directory",
       kSAOnly},
      {"wholly past the end", {{"a", 0, 2}, {"far", 0x7ffffff0, 1}}, platform::io::kReadBeyondEnd, ""},
      {"at a negative offset", {{"a", 0, 2}, {"neg", -5, 1}}, platform::io::kNegativeSeek, ""},
      {"sharing a's last sector",
       {{"a", 0, 2}, {"b", 1, 2}},
       0,
       "'b' shares sectors with entry #0 'a': replacing it would overwrite that entry too"},
      {"inside c, after an empty record",
       {{"a", 0, 1}, {"b", 2, 1}, {"empty", 2, 0}, {"c", 1, 3}},
       0,
       "'b' shares sectors with entry #3 'c': replacing it would overwrite that entry too"},
      {"a record of the same sectors",
       {{"a", 0, 2}, {"a-copy", 0, 2}},
       0,
       "'a-copy' shares sectors with entry #0 'a': replacing it would overwrite that entry too"},
  };
  for (const TArchiveKind kind : kBothKinds)
    for (const auto& c : cases) {
      if (!(c.kinds & (kind == TArchiveKind::kSA ? kSAOnly : kGTA3Only))) continue;
      SCOPED_TRACE(ArchiveKindName(kind) + ", " + c.what);
      TempFolder folder, sources;
      TGTA3Archive archive = BuildArchiveOf(kind, folder, c.records, 4);
      const ArchiveBytes before = Snapshot(archive);
      WriteBytes(sources / "r.bin", Bytes(100, 'r'));
      std::string refusal;
      const int code = CodeOf([&] {
        const CommandResult result = DoReplaceFile(archive, 1, sources / "r.bin");
        refusal = result.refusal;
        return result.ok;
      });
      EXPECT_EQ(code, c.code == 0 ? -1 : c.code);
      EXPECT_EQ(refusal, c.refusal);
      EXPECT_EQ(Snapshot(archive), before);
      EXPECT_EQ(folder.Names(), ArchiveFileNames(kind));
    }
}

TEST(HostileFiles, MessagesNameTheFileAndThePosition) {
  TempFolder folder;
  TGTA3Archive archive = BuildArchive(folder, {{"neg", -1, 1}}, 2);
  try {
    ExtractEntries(archive, {0}, folder.path().string() + "/");
    FAIL() << "extracted";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.code(), platform::io::kNegativeSeek);
    EXPECT_EQ(std::string(e.what()).rfind("Position before the start of the file", 0), 0u) << e.what();
  }
}

}  // namespace
