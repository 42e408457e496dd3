#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/archive/archive_lock.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using platform::ArchivePaths;

namespace {

class ArchivePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(temp_.path());
    fs::create_directories(dir_ / "real");
    fs::create_directory_symlink(dir_ / "real", dir_ / "link");
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name) { std::ofstream(Path(name), std::ios::binary) << "x"; }
  test_support::TempFolder temp_;
  fs::path dir_;
};

int SameFileCode(const ArchivePaths& paths) {
  try {
    paths.CheckDistinct();
    return 0;
  } catch (const platform::InOutError& e) {
    return e.code();
  }
}

// The given paths are kept for messages; the real ones, the folder and the side files
// follow the links, so every path to one archive meets the same lock and side files.
TEST_F(ArchivePathsTest, ResolvesOnceThroughLinkedFoldersAndLinkedFiles) {
  Write("real/gta3.img");
  Write("real/gta3.dir");
  fs::create_symlink(dir_ / "real/gta3.dir", dir_ / "elsewhere.dir");
  const ArchivePaths paths(Path("link/gta3.img"), Path("elsewhere.dir"));
  EXPECT_EQ(paths.IMG(), Path("link/gta3.img"));
  EXPECT_EQ(paths.DIR(), Path("elsewhere.dir"));
  EXPECT_EQ(paths.RealIMG(), Path("real/gta3.img"));
  EXPECT_EQ(paths.RealDIR(), Path("real/gta3.dir"));
  EXPECT_EQ(paths.Folder(), Path("real/"));
  EXPECT_EQ(paths.ImgSideFile("journal"), platform::SideFilePath(Path("real/gta3.img"), "journal"));
  EXPECT_EQ(paths.DirSideFile("new"), platform::SideFilePath(Path("real/gta3.dir"), "new"));
  EXPECT_EQ(paths.InPlaceUndo(), platform::InPlaceUndoPath(Path("real/gta3.img")));
  EXPECT_EQ(ArchivePaths(Path("real/gta3.img"), Path("real/gta3.dir")).InPlaceUndo(), paths.InPlaceUndo());
  EXPECT_EQ(SameFileCode(paths), 0);

  // The lock is the real folder's, whichever path took it.
  platform::ArchiveLock held = platform::LockArchive(paths);
  EXPECT_FALSE(platform::TryLockArchive(Path("real/other.img")).held());
  held.Unlock();
  EXPECT_TRUE(platform::TryLockArchive(paths).held());

  // A file outside an archive, and a file not created yet: its folder is resolved.
  const ArchivePaths single(Path("link/new.txd"), {});
  EXPECT_EQ(single.RealIMG(), Path("real/new.txd"));
  EXPECT_TRUE(single.DIR().empty());
  EXPECT_TRUE(ArchivePaths().empty());
}

// One file as both IMG and DIR is refused, also when the files were swapped after the
// paths were resolved (the given names now reach one file).
TEST_F(ArchivePathsTest, OneFileAsImgAndDirIsRefusedAlsoAfterASwap) {
  Write("real/a.img");
  Write("real/a.dir");
  EXPECT_EQ(SameFileCode(ArchivePaths(Path("real/a.dir"), Path("real/a.dir"))), platform::io::kSameFile);
  fs::create_symlink(dir_ / "real/a.dir", dir_ / "real/b.img");
  EXPECT_EQ(SameFileCode(ArchivePaths(Path("real/b.img"), Path("real/a.dir"))), platform::io::kSameFile);

  Write("real/c.dir");
  Write("real/c.img");
  const ArchivePaths before(Path("real/c.img"), Path("real/c.dir"));
  ASSERT_EQ(SameFileCode(before), 0);
  fs::remove(dir_ / "real/c.img");
  fs::create_symlink(dir_ / "real/c.dir", dir_ / "real/c.img");
  EXPECT_EQ(SameFileCode(before), platform::io::kSameFile);
}

}  // namespace
