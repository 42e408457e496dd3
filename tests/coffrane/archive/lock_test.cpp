// The archive's lock between programs: while another process holds it, every command
// that writes the archive refuses and changes nothing, and opening reads the archive
// as it stands; once that process is gone, the commands work again and opening
// finishes what a crashed command left behind.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "tests/support/archive_builder.h"
#include "tests/support/child_process.h"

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
  for (const Mode mode : {Mode::kExclusive, Mode::kShared}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mode == Mode::kShared ? ", shared holder" : ", exclusive holder"));
      TempFolder folder;
      TGTA3Archive archive = BuildNumbered(folder, 4);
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
