// The archive's lock between programs: while another process holds it, every command
// that writes the archive refuses and changes nothing, and opening reads the archive
// as it stands; once that process is gone, the commands work again and opening
// finishes what a crashed command left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/archive/archive_lock.h"
#include "platform/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "tests/support/archive_builder.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;
using Mode = platform::FolderLock::Mode;

namespace {

constexpr const char* kInUse = "Archive in use by another program";

// Another process that holds the archive's lock until Release (or the end of the
// object); it takes the lock as the commands of another Coffrane would.
class OtherProgram {
 public:
  OtherProgram(const std::string& imgPath, Mode mode)
      : holder_(LOCK_HOLDER, {platform::ExtractFilePath(imgPath), mode == Mode::kShared ? "shared" : "exclusive"}) {
    held_ = holder_.ReadLine() == "1";
  }
  bool held() const { return held_; }
  // Ends the process; its lock goes with it.
  void Release() { holder_.Wait(); }

 private:
  test_support::ChildProcess holder_;
  bool held_ = false;
};

// The names in an archive's folder while another program holds its lock: on Windows,
// where a folder cannot be locked, the lock file is among them (and goes with the lock).
std::vector<std::string> WhileHeld(std::vector<std::string> names) {
#ifdef _WIN32
  names.push_back(".brindlecot-folder-lock~");
  std::sort(names.begin(), names.end());
#endif
  return names;
}

// What a command ended with: empty when done, else its refusal or its failure's text.
using Command = std::function<std::string(TGTA3Archive&)>;

std::string Outcome(const std::function<CommandResult()>& command) {
  try {
    return command().refusal;
  } catch (const platform::AppError& e) {
    return e.what();
  }
}

// A command that ends without a result when it is done.
CommandResult Ran(const std::function<void()>& command) {
  command();
  return CommandResult::Done();
}

TEST(ArchiveLock, EveryWriteCommandRefusesWhileAnotherProgramHoldsIt) {
  TempFolder sources;
  WriteBytes(sources / "new.dat", Bytes(3000, 'n'));
  WriteBytes(sources / "small.dat", Bytes(100, 's'));
  const std::string out = sources / "";

  const auto add = [&](TGTA3Archive& a) { AddFiles(a, {sources / "new.dat"}); };
  const auto extract = [&](TGTA3Archive& a) { ExtractEntries(a, {0, 1}, out); };
  const struct {
    const char* what;
    Command run;
    const char* refusal;
    bool sharedAllows;  // whether the command runs beside a shared holder (another extract)
  } cases[] = {
      {"add", [&](TGTA3Archive& a) { return Outcome([&] { return Ran([&] { add(a); }); }); }, kInUse, false},
      {"replace", [&](TGTA3Archive& a) { return Outcome([&] { return ReplaceEntry(a, 1, sources / "small.dat"); }); },
       kInUse, false},
      {"rename", [&](TGTA3Archive& a) { return Outcome([&] { return RenameEntry(a, 0, "renamed.dat"); }); }, kInUse,
       false},
      {"delete", [&](TGTA3Archive& a) { return Outcome([&] {
                                          return DeleteEntries(a, {0, 2});
                                        }); }, kDirFileError,
       false},
      {"rebuild", [&](TGTA3Archive& a) { return Outcome([&] { return DoRebuildArchive(a, 7); }); }, kImgFileError,
       false},
      {"recovery", [&](TGTA3Archive& a) { return Outcome([&] { return Ran([&] { RecoverArchive(a.Paths); }); }); },
       kInUse, false},
      {"extract", [&](TGTA3Archive& a) { return Outcome([&] { return Ran([&] { extract(a); }); }); }, kInUse, true},
  };
  for (const TArchiveKind kind : kBothKinds)
    for (const Mode mode : {Mode::kExclusive, Mode::kShared}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(ArchiveKindName(kind) + ", " + c.what +
                     (mode == Mode::kShared ? ", shared holder" : ", exclusive holder"));
        TempFolder folder;
        TGTA3Archive archive = BuildNumberedOf(kind, folder, 4);
        const ArchiveBytes before = Snapshot(archive);
        const auto entries = archive.Entries;
        const auto names = folder.Names();
        OtherProgram other(archive.IMGFile, mode);
        ASSERT_TRUE(other.held());
        if (mode == Mode::kShared && c.sharedAllows) {
          EXPECT_EQ(c.run(archive), "");
          continue;
        }
        EXPECT_EQ(c.run(archive), c.refusal);
        EXPECT_EQ(Snapshot(archive), before);
        EXPECT_EQ(archive.Entries, entries);
        EXPECT_EQ(folder.Names(), WhileHeld(names));
        // The lock ends with the process that held it; nothing of it stays behind.
        other.Release();
        EXPECT_EQ(c.run(archive), "");
      }
    }
}

// Two folders holding hard links of one IMG/DIR pair (as link-based mod deployment
// makes them) are one archive to the lock: while a command of one folder holds it,
// every command of the other refuses as it does for another program, and its files keep
// their bytes.
TEST(ArchiveLock, TwoFoldersOfHardLinksToOneArchiveShareTheLock) {
  TempFolder sources;
  WriteBytes(sources / "new.dat", Bytes(3000, 'n'));
  WriteBytes(sources / "small.dat", Bytes(100, 's'));
  const struct {
    const char* what;
    Command run;
    const char* refusal;
  } cases[] = {
      {"add", [&](TGTA3Archive& a) { return Outcome([&] { return AddFiles(a, {sources / "new.dat"}); }); }, kInUse},
      {"replace", [&](TGTA3Archive& a) { return Outcome([&] { return ReplaceEntry(a, 1, sources / "small.dat"); }); },
       kInUse},
      {"rename", [&](TGTA3Archive& a) { return Outcome([&] { return RenameEntry(a, 0, "renamed.dat"); }); }, kInUse},
      {"delete", [&](TGTA3Archive& a) { return Outcome([&] {
                                          return DeleteEntries(a, {0, 2});
                                        }); }, kDirFileError},
      {"rebuild", [&](TGTA3Archive& a) { return Outcome([&] { return DoRebuildArchive(a, 7); }); }, kImgFileError},
      {"extract", [&](TGTA3Archive& a) { return Outcome([&] {
                                           return ExtractEntries(a, {0, 1}, sources / "");
                                         }); },
       kInUse},
  };
  for (const Mode held : {Mode::kExclusive, Mode::kShared}) {
    for (const auto& c : cases) {
      const bool sharedAllows = held == Mode::kShared && std::string(c.what) == "extract";
      SCOPED_TRACE(std::string(c.what) + (held == Mode::kShared ? ", shared holder" : ", exclusive holder"));
      TempFolder folder;
      fs::create_directories(folder.path() / "one");
      fs::create_directories(folder.path() / "two");
      const TGTA3Archive built = BuildNumbered(folder, 4, "one/gta3");
      fs::create_hard_link(built.IMGFile, folder / "two/gta3.img");
      fs::create_hard_link(built.DIRFile, folder / "two/gta3.dir");
      TGTA3Archive two;
      ASSERT_EQ(LoadArchive(folder / "two/gta3.img", two), TOpenResult::kOpened);
      const ArchiveBytes before = Snapshot(built);
      const platform::ArchiveLock lock = platform::TryLockArchive(built.Paths, held);
      ASSERT_TRUE(lock.held());
      // The folders are not one: only the IMG file's own lock holds the other back.
      ASSERT_TRUE(platform::FolderLock().TryLock(folder / "two", Mode::kExclusive));
      if (sharedAllows) {
        EXPECT_EQ(c.run(two), "");
        continue;
      }
      EXPECT_EQ(c.run(two), c.refusal);
      EXPECT_EQ(Snapshot(built), before);
      EXPECT_EQ(ReadBytes(folder / "two/gta3.img"), before.img);
    }
  }
}

// The lock of one folder's IMG is let go with the lock: the other folder's commands work
// again, and a lock of the other folder holds the first one back in turn.
TEST(ArchiveLock, TheImgFilesLockGoesWithTheLock) {
  TempFolder folder;
  fs::create_directories(folder.path() / "one");
  fs::create_directories(folder.path() / "two");
  const TGTA3Archive built = BuildNumbered(folder, 3, "one/gta3");
  fs::create_hard_link(built.IMGFile, folder / "two/gta3.img");
  fs::create_hard_link(built.DIRFile, folder / "two/gta3.dir");
  const platform::ArchivePaths two(folder / "two/gta3.img", folder / "two/gta3.dir");
  {
    platform::ArchiveLock first = platform::TryLockArchive(built.Paths, Mode::kShared);
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(platform::TryLockArchive(two, Mode::kShared).held());
    EXPECT_FALSE(platform::TryLockArchive(two, Mode::kExclusive).held());
    // A change of mode changes the file's lock too.
    ASSERT_TRUE(first.TryChangeMode(Mode::kExclusive));
    EXPECT_FALSE(platform::TryLockArchive(two, Mode::kShared).held());
  }
  platform::ArchiveLock second = platform::TryLockArchive(two, Mode::kExclusive);
  ASSERT_TRUE(second.held());
  EXPECT_FALSE(platform::TryLockArchive(built.Paths, Mode::kShared).held());
  second.Unlock();
  EXPECT_TRUE(platform::TryLockArchive(built.Paths, Mode::kExclusive).held());
}

// A crash in the middle of a rebuild: after the new IMG is written, before it is made
// durable and the new DIR is put in place. Every file operation after it fails, as a
// stopped process does nothing more.
struct Crash {};

void CrashRebuild(TGTA3Archive& archive) {
  bool crashed = false;
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
    if (crashed || (op == platform::FileOp::kFlush && path == archive.IMGFile)) {
      crashed = true;
      throw Crash{};
    }
  });
  EXPECT_THROW(DoRebuildArchive(archive, 7), Crash);
  platform::SetFileFaultHook(nullptr);
}

TEST(ArchiveLock, OpeningFinishesACrashedRebuildUnlessAnotherProgramHoldsTheLock) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 5);
  const ArchiveBytes before = Snapshot(archive);
  const auto entries = archive.Entries;
  CrashRebuild(archive);
  const ArchiveBytes crashed = Snapshot(archive);
  ASSERT_NE(crashed.img, before.img);
  const auto crashedNames = folder.Names();
  ASSERT_GT(crashedNames.size(), 2u);
  ASSERT_TRUE(RecoveryPending(archive.Paths));

  {
    // The side files may be another program's rebuild still running: left alone.
    OtherProgram other(archive.IMGFile, Mode::kExclusive);
    ASSERT_TRUE(other.held());
    TGTA3Archive opened;
    EXPECT_EQ(LoadArchive(archive.IMGFile, opened), TOpenResult::kOpened);
    EXPECT_EQ(opened.Entries, entries);
    EXPECT_EQ(Snapshot(archive), crashed);
    EXPECT_EQ(folder.Names(), WhileHeld(crashedNames));
  }

  TGTA3Archive opened;
  EXPECT_EQ(LoadArchive(archive.IMGFile, opened), TOpenResult::kOpened);
  EXPECT_EQ(opened.Entries, entries);
  EXPECT_EQ(Snapshot(archive), before);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"test.dir", "test.img"}));
  EXPECT_FALSE(RecoveryPending(archive.Paths));
}

}  // namespace
