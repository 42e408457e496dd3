// What a change makes durable and reports at its last steps: a rename whose DIR fails to
// close after the new record was flushed is done, and a rebuild whose DIR lies in another
// folder than its IMG flushes that folder too before the old data goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/rebuild_journal.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;
using platform::FileOp;

namespace {

// A failure of the DIR's write, its flush, or its close after the flush: before the
// record is durable the rename fails and the old name stays; after it the rename is in,
// in the DIR and in the records the window keeps.
TEST(Rename, ACloseThatFailsAfterTheFlushLeavesTheRenameDone) {
  const struct {
    FileOp failing;
    bool done;
  } cases[] = {{FileOp::kWrite, false}, {FileOp::kFlush, false}, {FileOp::kClose, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    TempFolder folder;
    TGTA3Archive archive = BuildArchive(folder, {{"a.txd", 0, 1}, {"old.dff", 1, 1}, {"c.col", 2, 1}}, 3);
    const std::string dir = archive.Paths.RealDIR();
    bool flushed = false;
    platform::SetFileFaultHook([&](FileOp op, const std::string& path) {
      if (path != dir) return;
      // The close that fails is the one after the record's flush.
      if (op == c.failing && (op != FileOp::kClose || flushed)) throw platform::InOutError(platform::io::kDeviceError);
      flushed = flushed || op == FileOp::kFlush;
    });
    bool done = false;
    try {
      done = RenameEntry(archive, 1, "new.dff").ok;
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kDeviceError);
    }
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(done, c.done);
    const std::string name = c.done ? "new.dff" : "old.dff";
    EXPECT_EQ(archive.Entries.at(1).Name(), name);
    EXPECT_EQ(ReadDirFile(archive.DIRFile), archive.Entries);
  }
}

// An archive whose DIR lies in a folder of its own, "dirs".
TGTA3Archive ArchiveWithItsDirElsewhere(const TempFolder& folder) {
  TGTA3Archive archive = BuildArchive(folder, {{"a.txd", 0, 1}, {"b.dff", 2, 1}}, 3);
  fs::create_directory(folder.path() / "dirs");
  const std::string dirPath = folder / "dirs/test.dir";
  fs::rename(archive.DIRFile, dirPath);
  archive.DIRFile = dirPath;
  archive.Paths = platform::ArchivePaths(archive.IMGFile, archive.DIRFile);
  return archive;
}

// Whether the folder is flushed among ops[from, to).
bool FlushedBetween(const std::vector<std::pair<FileOp, std::string>>& ops, const std::string& folder,
                    std::ptrdiff_t from, std::ptrdiff_t to) {
  for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(from, 0); i < to && i < std::ssize(ops); ++i)
    if (ops[static_cast<std::size_t>(i)] == std::pair{FileOp::kFlush, folder}) return true;
  return false;
}

// With the DIR in a folder of its own, every name the rebuild creates or renames there
// (the DIR's replacement, then the new DIR renamed in) is flushed before the step that
// counts on it: the IMG moved aside, and the old data (TMPI) deleted.
TEST(Rebuild, ADirInAnotherFolderIsFlushedBeforeTheOldDataGoes) {
  TempFolder folder;
  TGTA3Archive archive = ArchiveWithItsDirElsewhere(folder);
  const std::string dirPath = archive.DIRFile;
  const platform::ArchivePaths& paths = archive.Paths;
  const std::string dirFolder = platform::ExtractFilePath(paths.RealDIR());
  const std::string replacement = platform::DirReplacementPath(paths);
  const std::string temp = platform::RebuildTempPath(paths.RealIMG(), 42);
  ASSERT_NE(dirFolder, platform::ExtractFilePath(paths.RealIMG()));

  std::vector<std::pair<FileOp, std::string>> ops;
  platform::SetFileFaultHook([&](FileOp op, const std::string& path) { ops.emplace_back(op, path); });
  const bool done = DoRebuildArchive(archive, 42).ok;
  platform::SetFileFaultHook(nullptr);
  ASSERT_TRUE(done);

  const auto at = [&](FileOp op, const std::string& path) {
    return std::find(ops.begin(), ops.end(), std::pair{op, path}) - ops.begin();
  };
  const auto dirFolderFlushed = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
    return FlushedBetween(ops, dirFolder, from, to);
  };
  const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(ops.size());
  const std::ptrdiff_t replacementMade = at(FileOp::kOpen, replacement);
  const std::ptrdiff_t imgAside = at(FileOp::kRename, paths.RealIMG());
  const std::ptrdiff_t dirIn = at(FileOp::kRename, replacement);
  const std::ptrdiff_t oldDataGone = at(FileOp::kDelete, temp);
  ASSERT_LT(replacementMade, imgAside);
  ASSERT_LT(imgAside, dirIn);
  ASSERT_LT(dirIn, oldDataGone);
  ASSERT_LT(oldDataGone, end);
  EXPECT_TRUE(dirFolderFlushed(replacementMade, imgAside)) << "the DIR's replacement is durable before the IMG moves";
  EXPECT_TRUE(dirFolderFlushed(dirIn, oldDataGone)) << "the new DIR is durable before the old data goes";

  // The rebuild itself, and nothing left in either folder.
  EXPECT_EQ(ReadBytes(archive.IMGFile), SectorBytes(0) + SectorBytes(2));
  EXPECT_EQ(ReadDirFile(dirPath), (std::vector<TDirEntry>{MakeEntry("a.txd", 0, 1), MakeEntry("b.dff", 1, 1)}));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dirs", "test.img"}));
  std::vector<std::string> inDirs;
  for (const auto& e : fs::directory_iterator(folder.path() / "dirs")) inDirs.push_back(e.path().filename().string());
  EXPECT_EQ(inDirs, std::vector<std::string>{"test.dir"});
}

// A rebuild whose folders could not be flushed after the new DIR was renamed in keeps
// the old data and the journal: the recovery that then finds the new DIR in place makes
// that rename durable before it deletes the old data.
TEST(Rebuild, ARecoveryThatFindsTheNewDirInAnotherFolderFlushesItBeforeTheOldDataGoes) {
  TempFolder folder;
  TGTA3Archive archive = ArchiveWithItsDirElsewhere(folder);
  const platform::ArchivePaths& paths = archive.Paths;
  const std::string dirFolder = platform::ExtractFilePath(paths.RealDIR());
  const std::string temp = platform::RebuildTempPath(paths.RealIMG(), 42);
  bool dirIn = false;
  platform::SetFileFaultHook([&](FileOp op, const std::string& path) {
    if (dirIn && op == FileOp::kFlush) throw platform::InOutError(platform::io::kFlushFailed, path);
    dirIn = dirIn || (op == FileOp::kRename && path == platform::DirReplacementPath(paths));
  });
  EXPECT_TRUE(DoRebuildArchive(archive, 42).ok);
  platform::SetFileFaultHook(nullptr);
  ASSERT_TRUE(fs::exists(temp));
  ASSERT_TRUE(fs::exists(platform::RebuildJournalPath(paths)));

  std::vector<std::pair<FileOp, std::string>> ops;
  platform::SetFileFaultHook([&](FileOp op, const std::string& path) { ops.emplace_back(op, path); });
  platform::RecoverArchive(paths);
  platform::SetFileFaultHook(nullptr);
  const auto oldDataGone = std::find(ops.begin(), ops.end(), std::pair{FileOp::kDelete, temp}) - ops.begin();
  ASSERT_LT(oldDataGone, std::ssize(ops));
  EXPECT_TRUE(FlushedBetween(ops, dirFolder, 0, oldDataGone));
  EXPECT_EQ(ReadBytes(archive.IMGFile), SectorBytes(0) + SectorBytes(2));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dirs", "test.img"}));
}

}  // namespace
