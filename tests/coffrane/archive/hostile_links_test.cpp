// Hostile files that only a POSIX system has, or that need privileges elsewhere:
// links to the DIR, to the archive's folder and to devices, and FIFOs. No command may
// block, follow a link where it should not, or write what it should not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "coffrane/archive/extract.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "tests/coffrane/archive/hostile_files.h"
#include "tests/support/posix_only.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;
using namespace coffrane::testing::hostile;

namespace {

TEST(HostileFiles, AnImgThatLinksToTheDirIsRefusedByOpenAndByEveryCommand) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 3);
  const ArchiveBytes before = Snapshot(archive);
  const std::string given = folder / "link.img";
  fs::create_symlink(archive.DIRFile, given);
  fs::rename(archive.DIRFile, folder / "link.dir");
  fs::create_symlink(folder / "link.dir", archive.DIRFile);
  ExpectTheDirAsTheImgRefused(folder, archive, given, folder / "link.dir", before);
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

}  // namespace
