// Files that are not what a command expects, and users who give the wrong one: the DIR
// given as the IMG, symlinked folders and files, FIFOs and devices, read-only files, a
// disk that stays full, side files planted by an extract. No command may change an
// archive it should not, block, or report success while data is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/recovery.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "platform/core/in_place_write.h"
#include "tests/support/archive_builder.h"
#include "tests/support/posix_only.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;

namespace {

// The code of the failure a call raises; 0 when it returns, -1 for a refusal it returns.
int CodeOf(const std::function<bool()>& call) {
  try {
    return call() ? 0 : -1;
  } catch (const platform::InOutError& e) {
    return e.code();
  }
}

struct WritingCommand {
  const char* name;
  std::function<bool(TGTA3Archive&, const TempFolder&)> run;
};

// Every command that writes an archive, each on entry 1 of a BuildNumbered archive.
std::vector<WritingCommand> WritingCommands() {
  return {
      {"add", [](TGTA3Archive& a, const TempFolder& f) {
         WriteBytes(f / "new.txd", Bytes(3000, 'n'));
         AddFiles(a, {f / "new.txd"});
         return true;
       }},
      {"replace", [](TGTA3Archive& a, const TempFolder& f) {
         WriteBytes(f / "r.bin", Bytes(100, 'r'));
         return ReplaceEntry(a, 1, f / "r.bin").ok;
       }},
      {"delete", [](TGTA3Archive& a, const TempFolder&) { return DeleteEntries(a, {1}).ok; }},
      {"rename", [](TGTA3Archive& a, const TempFolder&) { return RenameEntry(a, 1, "other").ok; }},
      {"rebuild", [](TGTA3Archive& a, const TempFolder&) { return DoRebuildArchive(a, 77).ok; }},
  };
}

TEST(HostileFiles, TheDirGivenAsTheImgIsRefusedByOpenAndByEveryCommand) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "an IMG that links to the DIR" : "the DIR's own path");
    TempFolder folder;
    TGTA3Archive archive = BuildNumbered(folder, 3);
    const ArchiveBytes before = Snapshot(archive);
    std::string given = archive.DIRFile;
    if (throughLink) {
      given = folder / "link.img";
      fs::create_symlink(archive.DIRFile, given);
      fs::rename(archive.DIRFile, folder / "link.dir");
      fs::create_symlink(folder / "link.dir", archive.DIRFile);
    }
    TGTA3Archive opened;
    EXPECT_EQ(CodeOf([&] { return LoadArchive(given, opened) == TOpenResult::kOpened; }), platform::io::kSameFile);
    EXPECT_FALSE(opened.Loaded);
    for (const WritingCommand& command : WritingCommands()) {
      SCOPED_TRACE(command.name);
      // A record made before the files were swapped, or by a caller that did not open.
      TGTA3Archive wrong = archive;
      wrong.IMGFile = given;
      wrong.DIRFile = throughLink ? folder / "link.dir" : archive.DIRFile;
      wrong.Paths = platform::ArchivePaths(wrong.IMGFile, wrong.DIRFile);
      EXPECT_EQ(CodeOf([&] { return command.run(wrong, folder); }), platform::io::kSameFile);
      EXPECT_EQ(ReadBytes(folder / "test.img"), before.img);
      EXPECT_EQ(ReadBytes(wrong.DIRFile), before.dir);
    }
  }
}

TEST(HostileFiles, ASymlinkedFolderSharesTheLockAndLinksStayLinks) {
  TempFolder folder;
  fs::create_directories(folder.path() / "real");
  TempFolder inner;  // unused; the archive lives in folder/real
  TGTA3Archive real = BuildArchive(folder, {{"a", 0, 1}, {"b", 1, 2}, {"c", 3, 1}}, 5, "real/test");
  fs::create_symlink(folder.path() / "real", folder.path() / "link");
  TGTA3Archive viaLink;
  ASSERT_EQ(LoadArchive(folder / "link/test.img", viaLink), TOpenResult::kOpened);
  const ArchiveBytes before = Snapshot(real);
  {
    // Another program at work through the real folder.
    platform::FolderLock other;
    ASSERT_TRUE(other.TryLock(platform::ExtractFilePath(real.IMGFile), platform::FolderLock::Mode::kExclusive));
    WriteBytes(folder / "r.bin", Bytes(10, 'r'));
    EXPECT_EQ(CodeOf([&] { return ReplaceEntry(viaLink, 1, folder / "r.bin").ok; }), platform::io::kArchiveInUse);
    EXPECT_EQ(CodeOf([&] {
                AddFiles(viaLink, {folder / "r.bin"});
                return true;
              }),
              platform::io::kArchiveInUse);
    EXPECT_EQ(Snapshot(real), before);
  }

  // The IMG and the DIR as links to files elsewhere: delete and rebuild write the files
  // the links point at and keep the links.
  fs::create_directories(folder.path() / "lnk");
  fs::create_symlink(real.IMGFile, folder.path() / "lnk/test.img");
  fs::create_symlink(real.DIRFile, folder.path() / "lnk/test.dir");
  TGTA3Archive linked;
  ASSERT_EQ(LoadArchive(folder / "lnk/test.img", linked), TOpenResult::kOpened);
  ASSERT_TRUE(DeleteEntries(linked, {1}));
  ASSERT_TRUE(DoRebuildArchive(linked, 12));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "lnk/test.img"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "lnk/test.dir"));
  TGTA3Archive after;
  ASSERT_EQ(LoadArchive(real.IMGFile, after), TOpenResult::kOpened);
  EXPECT_EQ(after.Entries, (std::vector<TDirEntry>{MakeEntry("a", 0, 1), MakeEntry("c", 1, 1)}));
  EXPECT_EQ(ReadBytes(real.IMGFile), SectorBytes(0) + SectorBytes(3));
  // Nothing was left beside the links.
  EXPECT_EQ(fs::directory_entry(folder.path() / "lnk").exists(), true);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path() / "lnk")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"test.dir", "test.img"}));
}

TEST(HostileFiles, FifosAndDevicesAreRefusedWithoutBlockingOrWriting) {
  struct Case {
    const char* what;
    bool dir;  // the DIR, else the IMG, is replaced
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"a FIFO as the DIR", true, [](const std::string& p) { ASSERT_TRUE(test_support::posix::MakeFifo(p)); }},
      {"a FIFO as the IMG", false, [](const std::string& p) { ASSERT_TRUE(test_support::posix::MakeFifo(p)); }},
      {"a DIR linked to /dev/zero", true, [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"an IMG linked to /dev/zero", false, [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = BuildNumbered(folder, 3);
    const std::string victim = c.dir ? archive.DIRFile : archive.IMGFile;
    const Bytes kept = ReadBytes(c.dir ? archive.IMGFile : archive.DIRFile);
    fs::remove(victim);
    c.make(victim);
    TGTA3Archive opened;
    if (c.dir) {
      try {
        LoadArchive(archive.IMGFile, opened);
        FAIL() << "opened";
      } catch (const platform::InOutError& e) {
        EXPECT_EQ(e.code(), platform::io::kNotRegularFile);
        EXPECT_EQ(std::string(e.what()), "Not a regular file (" + victim + ")");
      }
    } else {
      ASSERT_EQ(LoadArchive(archive.IMGFile, opened), TOpenResult::kOpened);
      EXPECT_EQ(CodeOf([&] {
                  ExtractEntries(opened, {0}, folder.path().string() + "/");
                  return true;
                }),
                platform::io::kNotRegularFile);
    }
    // The record as it was read before: every command that would write the odd file
    // fails, and the other file keeps its bytes.
    for (const WritingCommand& command : WritingCommands()) {
      const std::string name = command.name;
      const bool writesIt = name == "add" || name == "rebuild" || (c.dir ? name != "replace" : name == "replace");
      if (!writesIt) continue;
      SCOPED_TRACE(name);
      TGTA3Archive record = archive;
      EXPECT_NE(CodeOf([&] { return command.run(record, folder); }), 0);
      EXPECT_TRUE(ReadBytes(c.dir ? archive.IMGFile : archive.DIRFile) == kept);
    }
    struct stat info {};
    ASSERT_EQ(::lstat(victim.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode)) << "the odd file was replaced by a regular one";
    // No file was created with the device's permissions.
    for (const std::string& name : folder.Names()) {
      struct stat st {};
      if (::lstat((folder / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        EXPECT_NE(st.st_mode & 0777, 0666u) << name;
      }
    }
  }
}

TEST(HostileFiles, ReadOnlyFilesAreNeverWrittenWhoeverRunsTheCommand) {
  // By the permission bits alone: as root the system would allow every write.
  for (const bool dirReadOnly : {true, false}) {
    for (const WritingCommand& command : WritingCommands()) {
      SCOPED_TRACE(std::string(dirReadOnly ? "read-only DIR, " : "read-only IMG, ") + command.name);
      const std::string name = command.name;
      // Delete and rename write only the DIR, replace only the IMG.
      if (!dirReadOnly && (name == "delete" || name == "rename")) continue;
      if (dirReadOnly && name == "replace") continue;
      TempFolder folder;
      test_support::posix::SetFileCreationMask(022);
      TGTA3Archive archive = BuildNumbered(folder, 3);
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
    platform::SaveInPlaceUndo(img, archive.Paths.RealIMG(), 2 * 2048, 8 * 2048);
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
