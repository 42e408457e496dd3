#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/archive/archive_lock.h"
#include "platform/core/atomic_save.h"
#include "platform/core/collation.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "platform/core/process.h"
#include "tests/support/posix_only.h"
#include "tests/support/raised.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows_only.h"

namespace fs = std::filesystem;
using platform::File;
using platform::InOutError;
using platform::OpenMode;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetFileFaultHook(nullptr); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  test_support::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

int CodeOf(const std::function<void()>& action) { return test_support::RaisedCode(action); }

TEST(ErrorTexts, ByCode) {
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {32, "I/O error 32"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(InOutError(code).what(), std::string(text)) << code;
}

TEST(ErrorTexts, ReportAddsOneFullStop) {
  EXPECT_EQ(platform::ErrorReportText("File not found"), "File not found.");
  EXPECT_EQ(platform::ErrorReportText("Done."), "Done.");
  EXPECT_EQ(platform::ErrorReportText(""), ".");
}

TEST_F(FileTest, OpenFailuresCarryRunTimeCodes) {
  EXPECT_EQ(CodeOf([&] { File f(Path("missing"), OpenMode::kRead); }), 2);
  EXPECT_EQ(CodeOf([&] { File f(Path("no/such/folder/x"), OpenMode::kCreate); }), 2);
  EXPECT_EQ(CodeOf([&] { File f(dir_.string(), OpenMode::kRead); }), 5);
#ifdef _WIN32
  const bool mayWriteAnything = false;  // the read-only attribute holds for every user
#else
  const bool mayWriteAnything = test_support::posix::RunsAsRoot();  // root may write anything
#endif
  if (!mayWriteAnything) {
    Write("ro", "x");
    fs::permissions(Path("ro"), fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(CodeOf([&] { File f(Path("ro"), OpenMode::kReadWrite); }), 5);
    fs::permissions(Path("ro"), fs::perms::owner_write, fs::perm_options::add);  // Windows removes no read-only file
  }
}

// A file opened as new is made, or the open fails with "exists" and leaves whatever is
// at the name alone: a file, or a link (to a file or to nothing), which it never follows.
TEST_F(FileTest, CreateNewNeverOpensWhatIsThere) {
  {
    File fresh(Path("fresh"), OpenMode::kCreateNew);
    fresh.Write("new", 3);
  }
  EXPECT_EQ(test_support::ReadFileBytes(Path("fresh")), "new");
  EXPECT_EQ(CodeOf([&] { File f(Path("fresh"), OpenMode::kCreateNew); }), platform::io::kFileExists);
  EXPECT_EQ(test_support::ReadFileBytes(Path("fresh")), "new");
#ifndef _WIN32
  Write("target", "theirs");
  fs::create_symlink(Path("target"), Path("link"));
  fs::create_symlink(Path("nothing"), Path("dangling"));
  EXPECT_EQ(CodeOf([&] { File f(Path("link"), OpenMode::kCreateNew); }), platform::io::kFileExists);
  EXPECT_EQ(CodeOf([&] { File f(Path("dangling"), OpenMode::kCreateNew); }), platform::io::kFileExists);
  EXPECT_EQ(test_support::ReadFileBytes(Path("target")), "theirs");
  EXPECT_FALSE(fs::exists(Path("nothing")));
#endif
}

std::string TextOf(const std::function<void()>& action) { return test_support::RaisedText<InOutError>(action); }

// Every failure of a file operation starts with its code's text and names the file.
TEST_F(FileTest, FailuresNameTheirFile) {
  Write("data", "abc");
  const std::string missing = Path("missing"), data = Path("data");
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"File not found (" + missing + ")", [&] { File f(missing, OpenMode::kRead); }},
      {"File access denied (" + dir_.string() + ")", [&] { File f(dir_.string(), OpenMode::kRead); }},
      {"Read beyond end of file (" + data + ")",
       [&] {
         File f(data, OpenMode::kRead);
         char buf[4];
         f.Read(buf, 4);
       }},
      {"File not found (" + missing + ")", [&] { platform::DeleteFile(missing); }},
      {"File not found (" + missing + ")", [&] { platform::RenameFile(missing, Path("other")); }},
  };
  for (const auto& [text, action] : cases) EXPECT_EQ(TextOf(action), text);
}

// A flush the file system cannot do is no fault of the file's name (EINVAL once read
// "Invalid filename"); an I/O error of the device is not "File access denied" (EIO is 5).
TEST_F(FileTest, FlushAndDeviceFailuresSayWhatFailed) {
  // Procfs files are regular files that cannot be synced.
  const std::string proc = "/proc/self/status";
  if (platform::IsRegularFile(proc)) {
    File f(proc, OpenMode::kRead);
    EXPECT_EQ(TextOf([&] { f.Flush(); }), "Could not flush the data to disk (" + proc + ")");
  }
  EXPECT_EQ(platform::FlushErrorCode(EINVAL), platform::io::kFlushFailed);
  EXPECT_EQ(platform::FlushErrorCode(EIO), platform::io::kFlushFailed);
  EXPECT_EQ(platform::FlushErrorCode(ENOSPC), platform::io::kDiskFull);
  EXPECT_EQ(InOutError(platform::CodeFromErrno(EIO)).what(), std::string("Device I/O error"));
}

TEST_F(FileTest, ShortReadIsReadBeyondEnd) {
  Write("data", "abcdef");
  File f(Path("data"), OpenMode::kRead);
  char buf[8];
  f.Seek(2);
  f.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_EQ(f.Position(), 6);
  f.Seek(4);
  EXPECT_EQ(CodeOf([&] { f.Read(buf, 3); }), 100);
  EXPECT_EQ(f.ReadSome(buf, 8), 0u);
}

// A duplicate reads the file's bytes with a position of its own, also once the file it
// came from is closed.
TEST_F(FileTest, ADuplicateReadsWithAPositionOfItsOwn) {
  Write("data", "abcdefgh");
  File f(Path("data"), OpenMode::kRead);
  f.Seek(2);
  File copy = f.Duplicate();
  EXPECT_EQ(copy.path(), f.path());
  char buf[4];
  copy.Seek(5);
  copy.Read(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "fgh");
  f.Read(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "cd");
  f.Close();
  copy.Seek(0);
  copy.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
}

// Giving up cached pages changes nothing a reader sees, also for bytes not flushed yet
// and for ranges past the end or of no length; and it is no file operation the fault
// hook sees, since a rebuild calls it from a thread of its own, where a failure would
// end the program.
TEST_F(FileTest, GivingUpCachedPagesKeepsEveryByte) {
  std::string bytes(std::size_t{3} << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  File writer(Path("data"), OpenMode::kCreate);
  writer.Write(bytes.data(), bytes.size());
  File reader(Path("data"), OpenMode::kRead);
  platform::SetFileFaultHook([](platform::FileOp, const std::string& path) { ADD_FAILURE() << "hooked: " << path; });
  const struct {
    std::int64_t offset, length;
  } ranges[] = {{0, 4096},
                {5000, 70000},
                {0, std::int64_t{3} << 20},
                {std::int64_t{2} << 20, std::int64_t{4} << 20},
                {std::int64_t{8} << 20, 4096},
                {100, 0}};
  for (const auto& r : ranges) {
    writer.DropCachedPages(r.offset, r.length);
    reader.DropCachedPages(r.offset, r.length);
  }
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(reader.Size(), static_cast<std::int64_t>(bytes.size()));
  std::string back(bytes.size(), '\0');
  reader.Read(back.data(), back.size());
  EXPECT_TRUE(back == bytes) << "the bytes read back differ";
}

TEST_F(FileTest, PositionsBeyondFourGigabytes) {
  File f(Path("sparse"), OpenMode::kCreate);
  const std::int64_t far = (std::int64_t{5} << 30) + 7;
  f.Seek(far);
  f.Write("xy", 2);
  EXPECT_EQ(f.Size(), far + 2);
  f.Seek(far);
  char buf[2];
  f.Read(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "xy");
}

TEST_F(FileTest, FaultHookFailsTheOperation) {
  Write("data", "abc");
  platform::SetFileFaultHook([](platform::FileOp op, const std::string&) {
    if (op == platform::FileOp::kWrite) throw InOutError(101);
  });
  File f(Path("data"), OpenMode::kReadWrite);
  EXPECT_EQ(CodeOf([&] { f.Write("z", 1); }), 101);
  f.Close();
  std::ifstream in(Path("data"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");
}

TEST_F(FileTest, RenameDeleteAndSizes) {
  Write("a", "12345");
  EXPECT_EQ(platform::FileSizeOf(Path("a")), 5);
  EXPECT_EQ(platform::FileSizeOf(Path("none")), -1);
  platform::RenameFile(Path("a"), Path("b"));
  EXPECT_FALSE(platform::FileExists(Path("a")));
  EXPECT_TRUE(platform::FileExists(Path("b")));
  platform::FlushFolder(dir_.string());
  platform::DeleteFile(Path("b"));
  EXPECT_FALSE(platform::FileExists(Path("b")));
  EXPECT_EQ(CodeOf([&] { platform::DeleteFile(Path("b")); }), 2);
}

// A new file is created only where no name is, a link's included, and a file without a
// name takes one only where none is: neither ever writes what was there before.
TEST_F(FileTest, NewFilesAreMadeOnlyWhereNoNameIs) {
  Write("taken", "old");
  {
    File made(Path("new"), OpenMode::kCreateNew);
    made.Write("n", 1);
  }
  EXPECT_EQ(test_support::ReadFileBytes(Path("new")), "n");
  EXPECT_EQ(CodeOf([&] { File f(Path("taken"), OpenMode::kCreateNew); }), platform::io::kFileExists);
  EXPECT_EQ(test_support::ReadFileBytes(Path("taken")), "old");
#ifndef _WIN32
  // A link to nothing is a name too: its target is not made.
  fs::create_symlink(Path("target"), Path("link"));
  EXPECT_EQ(CodeOf([&] { File f(Path("link"), OpenMode::kCreateNew); }), platform::io::kFileExists);
  EXPECT_FALSE(fs::exists(Path("target")));
  fs::remove(Path("link"));
#endif

  const std::vector<std::string> before = folder_.Names();
  File unnamed;
  if (!unnamed.OpenUnnamed(Path("named"))) return;  // Windows, or a file system without such files
  unnamed.Write("data", 4);
  EXPECT_EQ(folder_.Names(), before) << "the file has no name yet";
  EXPECT_EQ(CodeOf([&] { unnamed.LinkAs(Path("taken")); }), platform::io::kFileExists);
  EXPECT_EQ(test_support::ReadFileBytes(Path("taken")), "old");
  unnamed.LinkAs(Path("named"));
  unnamed.Close();
  EXPECT_EQ(test_support::ReadFileBytes(Path("named")), "data");
  // Closed without a name, it is gone.
  ASSERT_TRUE(unnamed.OpenUnnamed(Path("never")));
  unnamed.Write("lost", 4);
  unnamed.Close();
  EXPECT_FALSE(fs::exists(Path("never")));
  EXPECT_EQ(folder_.Names().size(), before.size() + 1);
}

TEST(PathParts, NameFolderExtension) {
  EXPECT_EQ(platform::ExtractFileName("/a/b/gta3.img"), "gta3.img");
  EXPECT_EQ(platform::ExtractFilePath("/a/b/gta3.img"), "/a/b/");
  EXPECT_EQ(platform::ExtractFileExt("/a/b/gta3.IMG"), ".IMG");
  EXPECT_EQ(platform::ExtractFileExt("/a.b/noext"), "");
  EXPECT_EQ(platform::ExtractFileName("plain"), "plain");
  EXPECT_EQ(platform::ExtractFilePath("plain"), "");
}

std::string ReadAll(const std::string& path) { return test_support::ReadFileBytes(path); }

// The one atomic save of the archive, the registry store and the desktop entries: the
// old file's permission bits kept (on Windows its hidden and system attributes), the
// side file gone, and the folder flushed after the rename; a failure part-way leaves
// the old content and no side file.
TEST_F(FileTest, AtomicSaveReplacesKeepsBitsAndFlushesTheFolder) {
  Write("target", "old");
#ifdef _WIN32
  using test_support::windows::kHidden;
  using test_support::windows::kSystem;
  test_support::windows::AddAttributes(Path("target"), kHidden | kSystem);
#else
  test_support::posix::SetPermissionBits(Path("target"), 0640);
#endif
  std::vector<std::pair<platform::FileOp, std::string>> ops;
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) { ops.emplace_back(op, path); });
  platform::ReplaceFileAtomically(Path("target"), Path("target.tmp"), "new!", 4);
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(ReadAll(Path("target")), "new!");
  EXPECT_FALSE(fs::exists(Path("target.tmp")));
#ifdef _WIN32
  EXPECT_EQ(test_support::windows::Attributes(Path("target")) & (kHidden | kSystem), kHidden | kSystem);
#else
  EXPECT_EQ(test_support::posix::PermissionBits(Path("target")), 0640u);
#endif
  const auto rename = std::find(ops.begin(), ops.end(), std::pair{platform::FileOp::kRename, Path("target.tmp")});
  ASSERT_NE(rename, ops.end());
  EXPECT_NE(std::find(rename, ops.end(),
                      std::pair{platform::FileOp::kFlush, dir_.string() + char(fs::path::preferred_separator)}),
            ops.end())
      << "the folder is flushed after the rename";

  for (platform::FileOp failing : {platform::FileOp::kWrite, platform::FileOp::kFlush, platform::FileOp::kRename}) {
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string&) {
      if (op == failing) throw InOutError(101);
    });
    EXPECT_EQ(CodeOf([&] { platform::ReplaceFileAtomically(Path("target"), Path("target.tmp"), "lost", 4); }), 101);
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(ReadAll(Path("target")), "new!");
    EXPECT_FALSE(fs::exists(Path("target.tmp")));
  }
}

// The archive lock is the lock of the archive's real folder: a path through a linked
// folder takes the same lock; shared holders coexist, an exclusive one excludes.
TEST_F(FileTest, ArchiveLockIsTheRealFolders) {
#ifdef _WIN32
  GTEST_SKIP() << "links need a privilege on Windows; file_win32_test.cpp takes one folder by several spellings";
#endif
  fs::create_directories(dir_ / "real");
  fs::create_directory_symlink(dir_ / "real", dir_ / "link");
  Write("real/gta3.img", "");
  using Mode = platform::FolderLock::Mode;
  platform::ArchiveLock held = platform::TryLockArchive(Path("link/gta3.img"), Mode::kShared);
  ASSERT_TRUE(held.held());
  EXPECT_TRUE(platform::TryLockArchive(Path("real/gta3.img"), Mode::kShared).held());
  EXPECT_FALSE(platform::TryLockArchive(Path("real/gta3.img"), Mode::kExclusive).held());
  EXPECT_EQ(CodeOf([&] { platform::LockArchive(Path("real/other.img")); }), platform::io::kArchiveInUse);
  held.Unlock();
  EXPECT_TRUE(platform::LockArchive(Path("real/gta3.img")).held());
}

// A lock file is made when missing, for its owner only, and released again.
TEST_F(FileTest, LockFileIsMadeAndReleased) {
  platform::FolderLock lock;
  lock.LockFile(Path("store.lock"));
  EXPECT_TRUE(lock.held());
#ifndef _WIN32  // no permission bits on Windows: a file's rights come from its folder
  EXPECT_EQ(test_support::posix::PermissionBits(Path("store.lock")) & 077u, 0u);
#endif
  lock.Unlock();
  EXPECT_FALSE(lock.held());
  platform::FolderLock again;
  again.LockFile(Path("store.lock"));  // would wait for ever were the first still held
  EXPECT_TRUE(again.held());
  EXPECT_EQ(CodeOf([&] { platform::FolderLock().LockFile(Path("missing/store.lock")); }), platform::io::kFileNotFound);
}

// The lock of one file: shared holders coexist and an exclusive one excludes, also
// through a hard link of the file; the file stays every other handle's to write and to
// replace; a file that is missing or no regular file is held without a lock and never
// made, and nothing waits for a FIFO.
TEST_F(FileTest, FileLockLocksTheFileItselfAndLeavesItToOthers) {
  using Mode = platform::FileLock::Mode;
  Write("gta3.img", "data");
  fs::create_hard_link(dir_ / "gta3.img", dir_ / "linked.img");
  platform::FileLock first;
  ASSERT_TRUE(first.TryLock(Path("gta3.img"), Mode::kShared));
  EXPECT_TRUE(platform::FileLock().TryLock(Path("linked.img"), Mode::kShared));
  EXPECT_FALSE(platform::FileLock().TryLock(Path("linked.img"), Mode::kExclusive));
  ASSERT_TRUE(first.TryLock({}, Mode::kExclusive));  // a change of mode
  platform::FileLock refused;
  EXPECT_FALSE(refused.TryLock(Path("gta3.img"), Mode::kShared));
  EXPECT_FALSE(refused.held());
  // Locked, the file is still written, and replaced by rename.
  {
    File file(Path("gta3.img"), OpenMode::kReadWrite);
    file.Seek(4);
    file.Write("more", 4);
    file.Close();
  }
  EXPECT_EQ(test_support::ReadFileBytes(dir_ / "gta3.img"), "datamore");
  Write("new.img", "new");
  platform::RenameFile(Path("new.img"), Path("gta3.img"));
  EXPECT_EQ(test_support::ReadFileBytes(dir_ / "gta3.img"), "new");
  first.Unlock();
  EXPECT_TRUE(platform::FileLock().TryLock(Path("linked.img"), Mode::kExclusive));

  platform::FileLock missing;
  EXPECT_TRUE(missing.TryLock(Path("missing.img"), Mode::kExclusive));
  EXPECT_FALSE(fs::exists(dir_ / "missing.img"));
  EXPECT_TRUE(platform::FileLock().TryLock(dir_.string(), Mode::kExclusive));  // a folder
#ifndef _WIN32
  ASSERT_TRUE(test_support::posix::MakeFifo(Path("fifo.img")));
  EXPECT_TRUE(platform::FileLock().TryLock(Path("fifo.img"), Mode::kExclusive));
#endif
}

TEST_F(FileTest, FoldersAreMadeAndListed) {
  platform::MakeFolders(Path("a/b/c"), true);
  EXPECT_TRUE(platform::DirectoryExists(Path("a/b/c")));
#ifndef _WIN32  // no permission bits on Windows: a file's rights come from its folder
  EXPECT_EQ(test_support::posix::PermissionBits(Path("a/b")), 0700u);
#endif
  platform::MakeFolders(Path("a/b/c"), false);  // existing folders are fine
  Write("a/one", "");
  Write("a/Two", "");
  std::vector<std::string> names = platform::ListFolder(Path("a"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Two", "b", "one"}));
  EXPECT_TRUE(platform::ListFolder(Path("missing")).empty());
  Write("file", "");
  EXPECT_NE(CodeOf([&] { platform::MakeFolders(Path("file/sub"), false); }), 0);
}

TEST(LocaleCollation, FoldsAndOrdersByTheLocale) {
  const platform::LocaleCollation c("C");
  EXPECT_TRUE(c.CollatesByCodePoint());
  EXPECT_EQ(c.ToLower(L'A'), L'a');
  platform::LocaleCollation unknown("no_SUCH.locale");  // the C locale instead
  EXPECT_TRUE(unknown.CollatesByCodePoint());
  wchar_t key[8];
  const std::size_t n = c.Transform(key, L"abc", 8);
  ASSERT_LT(n, 8u);
  EXPECT_GE(c.Transform(key, L"a longer text", 4), 4u) << "a key that does not fit tells its length";
  platform::LocaleCollation moved(std::move(unknown));
  EXPECT_EQ(moved.ToLower(L'Q'), L'q');
}

}  // namespace
