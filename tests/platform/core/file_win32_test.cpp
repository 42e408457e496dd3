// The Windows side of the platform's files: names outside the ANSI code page and paths
// longer than 260 characters, files that stay open while they are renamed or deleted,
// replacing by rename, one file reached by two paths, the read-only attribute, the
// system's error codes, the folder lock between two processes and after a crash, the
// locale collation and the tools' UTF-16 arguments.
#include <gtest/gtest.h>

#include "platform/core/win32.h"  // <windows.h> without its DeleteFile macro

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/archive/archive_lock.h"
#include "platform/core/ansi_text.h"
#include "platform/core/atomic_save.h"
#include "platform/core/collation.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "tests/support/raised.h"

namespace fs = std::filesystem;
using platform::File;
using platform::FolderLock;
using platform::InOutError;
using platform::OpenMode;
using platform::win32::Wide;

namespace {

// Łódź and 日本: outside every ANSI code page at once.
const std::string kForeign =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA-\xE6\x97\xA5\xE6\x9C\xAC";

class FileWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (fs::temp_directory_path() /
            ("platform-win32-" + std::string(info->name()) + "-" + std::to_string(platform::ProcessId())))
               .string();
    Remove();
    fs::create_directories(fs::path(Wide(dir_)));
  }
  void TearDown() override { Remove(); }
  // Removes the folder, also with files made read-only and paths beyond 260 characters.
  void Remove() {
    std::error_code ec;
    const fs::path root(L"\\\\?\\" + fs::absolute(fs::path(Wide(dir_))).wstring());
    if (!fs::exists(root, ec)) return;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec))
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  static void Put(const std::string& path, const std::string& bytes) {
    File f(path, OpenMode::kCreate);
    f.Write(bytes.data(), bytes.size());
    f.Close();
  }
  static std::string Get(const std::string& path) {
    File f(path, OpenMode::kRead);
    std::string bytes(static_cast<std::size_t>(f.Size()), '\0');
    f.Read(bytes.data(), bytes.size());
    return bytes;
  }
  static int CodeOf(const std::function<void()>& action) { return test_support::RaisedCode(action); }
  std::string dir_;
};

TEST_F(FileWin32Test, NamesOutsideTheAnsiCodePage) {
  const std::string path = Path(kForeign + ".img");
  Put(path, "data");
  // The system holds the name in UTF-16, as written.
  EXPECT_TRUE(fs::exists(fs::path(Wide(dir_)) / Wide(kForeign + ".img")));
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_EQ(platform::FileSizeOf(path), 4);
  const std::vector<std::string> names = platform::ListFolder(dir_);
  EXPECT_EQ(names, std::vector<std::string>{kForeign + ".img"});
  platform::RenameFile(path, Path(kForeign + ".dir"));
  EXPECT_EQ(Get(Path(kForeign + ".dir")), "data");
  platform::MakeFolders(Path(kForeign + "\\" + kForeign), false);
  EXPECT_TRUE(platform::DirectoryExists(Path(kForeign + "\\" + kForeign)));
  platform::DeleteFile(Path(kForeign + ".dir"));
  EXPECT_FALSE(platform::FileExists(Path(kForeign + ".dir")));
}

TEST_F(FileWin32Test, PathsLongerThan260Characters) {
  std::string folder = dir_;
  while (folder.size() <= 300) folder += "\\a-folder-name-of-forty-characters-long";
  ASSERT_GT(folder.size(), 300u);
  platform::MakeFolders(folder, false);
  ASSERT_TRUE(platform::DirectoryExists(folder));
  const std::string path = folder + "\\gta3.img", other = folder + "\\gta3.dir";
  platform::ReplaceFileAtomically(path, folder + "\\gta3.img.tmp", "sectors", 7);
  EXPECT_EQ(Get(path), "sectors");
  EXPECT_EQ(platform::ListFolder(folder), std::vector<std::string>{"gta3.img"});
  platform::RenameFile(path, other);
  platform::FileIdentity a, b;
  EXPECT_TRUE(platform::IdentityOf(other, a));
  // '/' separators and "..": the same file.
  std::string slashed = folder + "/../" + folder.substr(folder.rfind('\\') + 1) + "/gta3.dir";
  EXPECT_TRUE(platform::IdentityOf(slashed, b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(platform::RealPath(other).size(), other.size());
  platform::ArchiveLock lock = platform::LockArchive(other);
  EXPECT_TRUE(lock.held());
  lock.Unlock();
  platform::DeleteFile(other);
  EXPECT_FALSE(platform::FileExists(other));
}

TEST_F(FileWin32Test, OpenFilesCanBeRenamedReplacedAndDeleted) {
  Put(Path("old"), "old bytes");
  Put(Path("new"), "new bytes");
  // Replacing by rename, as on POSIX systems.
  platform::RenameFile(Path("new"), Path("old"));
  EXPECT_EQ(Get(Path("old")), "new bytes");
  EXPECT_FALSE(platform::FileExists(Path("new")));
  // A file this program holds open is renamed and deleted all the same; the handle still
  // reads it.
  File reader(Path("old"), OpenMode::kRead);
  File writer(Path("old"), OpenMode::kReadWrite);
  platform::RenameFile(Path("old"), Path("moved"));
  EXPECT_EQ(Get(Path("moved")), "new bytes");
  platform::DeleteFile(Path("moved"));
  char buffer[3];
  reader.Read(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "new");
  // The name goes with the last handle.
  reader.Close();
  writer.Close();
  EXPECT_FALSE(platform::FileExists(Path("moved")));
}

TEST_F(FileWin32Test, OneFileByTwoPathsAndTwoFiles) {
  Put(Path("Archive.img"), "x");
  Put(Path("other.img"), "x");
  ASSERT_TRUE(::CreateHardLinkW(Wide(Path("hard.img")).c_str(), Wide(Path("Archive.img")).c_str(), nullptr));
  // Another letter case, '/' separators, a hard link: one file. A copy: another.
  std::string upper = dir_ + "/ARCHIVE.IMG";
  EXPECT_TRUE(platform::SameFile(Path("Archive.img"), upper));
  EXPECT_TRUE(platform::SameFile(Path("Archive.img"), Path("hard.img")));
  EXPECT_FALSE(platform::SameFile(Path("Archive.img"), Path("other.img")));
  File open(Path("Archive.img"), OpenMode::kRead);
  platform::FileIdentity byPath;
  ASSERT_TRUE(platform::IdentityOf(Path("hard.img"), byPath));
  EXPECT_EQ(platform::IdentityOf(open), byPath);
  EXPECT_FALSE(platform::IdentityOf(Path("missing"), byPath));
  // The real path keeps the name's own spelling on disk.
  EXPECT_EQ(platform::ExtractFileName(platform::RealPath(upper)), "Archive.img");
}

TEST_F(FileWin32Test, TheReadOnlyAttributeStandsForThePermissionBits) {
  Put(Path("ro.dir"), "x");
  EXPECT_FALSE(platform::IsReadOnlyFile(Path("ro.dir")));
  ASSERT_TRUE(::SetFileAttributesW(Wide(Path("ro.dir")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(platform::IsReadOnlyFile(Path("ro.dir")));
  EXPECT_EQ(CodeOf([&] { platform::CheckWritable(Path("ro.dir")); }), platform::io::kAccessDenied);
  EXPECT_EQ(CodeOf([&] { File f(Path("ro.dir"), OpenMode::kReadWrite); }), platform::io::kAccessDenied);
  EXPECT_EQ(CodeOf([&] { File f(Path("ro.dir"), OpenMode::kCreate); }), platform::io::kAccessDenied);
  EXPECT_EQ(Get(Path("ro.dir")), "x");  // untouched, and still readable
  EXPECT_FALSE(platform::IsReadOnlyFile(dir_));
}

TEST_F(FileWin32Test, DevicesAndFoldersAreNoFiles) {
  EXPECT_EQ(CodeOf([&] { File f("NUL", OpenMode::kRead); }), platform::io::kNotRegularFile);
  EXPECT_EQ(CodeOf([&] { File f("\\\\.\\NUL", OpenMode::kCreate); }), platform::io::kNotRegularFile);
  EXPECT_EQ(CodeOf([&] { File f(dir_, OpenMode::kRead); }), platform::io::kAccessDenied);
  EXPECT_FALSE(platform::IsRegularFile("NUL"));
  EXPECT_FALSE(platform::IsRegularFile(dir_));
  Put(Path("file"), "");
  EXPECT_TRUE(platform::IsRegularFile(Path("file")));
  // A missing folder on the way is "File not found", as on POSIX systems.
  EXPECT_EQ(CodeOf([&] { File f(Path("missing\\x"), OpenMode::kCreate); }), platform::io::kFileNotFound);
  EXPECT_EQ(CodeOf([&] { File f(Path("bad<name>"), OpenMode::kCreate); }), platform::io::kPathNotFound);
}

TEST(Win32Errors, RunTimeCodes) {
  const std::pair<unsigned long, int> cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},      {ERROR_PATH_NOT_FOUND, 2},     {ERROR_INVALID_NAME, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},      {ERROR_SHARING_VIOLATION, 5},
      {ERROR_LOCK_VIOLATION, 5},      {ERROR_WRITE_PROTECT, 5},      {ERROR_HANDLE_EOF, 100},
      {ERROR_DISK_FULL, 101},         {ERROR_HANDLE_DISK_FULL, 101}, {ERROR_CRC, platform::io::kDeviceError},
      {ERROR_ALREADY_EXISTS, 17},     {ERROR_NOT_ENOUGH_MEMORY, 8},
  };
  for (const auto& [err, code] : cases) EXPECT_EQ(platform::CodeFromWin32Error(err), code) << err;
  EXPECT_EQ(platform::FlushErrorCodeFromWin32(ERROR_DISK_FULL), platform::io::kDiskFull);
  EXPECT_EQ(platform::FlushErrorCodeFromWin32(ERROR_ACCESS_DENIED), platform::io::kFlushFailed);
}

// The folder's lock file, as the system sees it.
std::wstring LockFileOf(const std::string& folder) { return Wide(folder + "\\.brindlecot-folder-lock~"); }

TEST_F(FileWin32Test, FolderLockModesAndItsHiddenFile) {
  FolderLock first, second;
  ASSERT_TRUE(first.TryLock(dir_, FolderLock::Mode::kShared));
  const DWORD attributes = ::GetFileAttributesW(LockFileOf(dir_).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(second.TryLock(dir_, FolderLock::Mode::kShared));
  EXPECT_FALSE(FolderLock().TryLock(dir_, FolderLock::Mode::kExclusive));
  second.Unlock();
  // The shared holder that is left keeps the file; an exclusive lock is still refused.
  EXPECT_NE(::GetFileAttributesW(LockFileOf(dir_).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(second.TryLock(dir_, FolderLock::Mode::kExclusive));
  EXPECT_FALSE(second.held());
  // A change of mode on the held lock.
  EXPECT_TRUE(first.TryLock({}, FolderLock::Mode::kExclusive));
  EXPECT_FALSE(second.TryLock(dir_, FolderLock::Mode::kShared));
  first.Unlock();
  // The last holder takes the file with it: nothing is left in the game's folder.
  EXPECT_EQ(::GetFileAttributesW(LockFileOf(dir_).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(platform::ListFolder(dir_).empty());
  EXPECT_TRUE(second.TryLock(dir_, FolderLock::Mode::kExclusive));
  // Files in the folder are replaced by rename while it is held.
  Put(Path("gta3.dir"), "old");
  platform::ReplaceFileAtomically(Path("gta3.dir"), Path("gta3.dir.tmp"), "new", 3);
  EXPECT_EQ(Get(Path("gta3.dir")), "new");
  EXPECT_EQ(CodeOf([&] { FolderLock().TryLock(Path("missing"), FolderLock::Mode::kShared); }),
            platform::io::kFileNotFound);
}

// Every spelling of one folder takes one lock: another letter case, '/' separators, a
// way through "..", and the archive lock of any file in it.
TEST_F(FileWin32Test, OneFolderByAnySpellingIsOneLock) {
  fs::create_directories(fs::path(Wide(dir_)) / "Real");
  Put(Path("Real\\gta3.img"), "");
  using Mode = FolderLock::Mode;
  platform::ArchiveLock held = platform::TryLockArchive(Path("Real\\gta3.img"), Mode::kShared);
  ASSERT_TRUE(held.held());
  std::string upper = dir_ + "/REAL/";
  EXPECT_TRUE(platform::TryLockArchive(upper + "GTA3.IMG", Mode::kShared).held());
  EXPECT_FALSE(FolderLock().TryLock(upper, Mode::kExclusive));
  EXPECT_FALSE(FolderLock().TryLock(Path("Real\\..\\Real"), Mode::kExclusive));
  EXPECT_EQ(CodeOf([&] { platform::LockArchive(Path("real\\other.img")); }), platform::io::kArchiveInUse);
  held.Unlock();
  EXPECT_TRUE(platform::LockArchive(upper + "gta3.img").held());
}

TEST_F(FileWin32Test, ALockFileLeftByACrashHoldsNothing) {
  // What a killed program leaves: the hidden file, without its range lock.
  {
    const HANDLE h =
        ::CreateFileW(LockFileOf(dir_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
  }
  FolderLock lock;
  EXPECT_TRUE(lock.TryLock(dir_, FolderLock::Mode::kExclusive));
  lock.Unlock();
  EXPECT_EQ(::GetFileAttributesW(LockFileOf(dir_).c_str()), INVALID_FILE_ATTRIBUTES);
}

// Run as a second process by the test below: takes the lock of the folder it is given,
// says so, and ends without letting go, as a crash would.
TEST(FolderLockChild, HoldAndDie) {
  const char* folder = std::getenv("GTA_LOCK_CHILD_FOLDER");
  if (!folder) GTEST_SKIP() << "run by FolderLockBetweenProcesses";
  FolderLock lock;
  if (!lock.TryLock(folder, FolderLock::Mode::kExclusive)) std::_Exit(2);
  File(std::string(folder) + "\\ready", OpenMode::kCreate).Close();
  for (int i = 0; i < 3000 && !platform::FileExists(std::string(folder) + "\\release"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  platform::IsolateCurrentUserRegistry({});  // what the test runner does after each test
  std::_Exit(3);
}

TEST_F(FileWin32Test, FolderLockBetweenProcesses) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"GTA_LOCK_CHILD_FOLDER", Wide(dir_).c_str()));
  std::wstring command = L"\"" + Wide(platform::ProgramPath()) + L"\" --gtest_filter=FolderLockChild.HoldAndDie";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &child));
  ::SetEnvironmentVariableW(L"GTA_LOCK_CHILD_FOLDER", nullptr);
  for (int i = 0; i < 3000 && !platform::FileExists(Path("ready")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(platform::FileExists(Path("ready")));
  // Another program holds it: refused in either mode, by the archive lock too.
  EXPECT_FALSE(FolderLock().TryLock(dir_, FolderLock::Mode::kShared));
  EXPECT_EQ(CodeOf([&] { platform::LockArchive(Path("gta3.img")); }), platform::io::kArchiveInUse);
  File(Path("release"), OpenMode::kCreate).Close();
  ASSERT_EQ(::WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(child.hProcess, &exitCode);
  ::CloseHandle(child.hProcess);
  ::CloseHandle(child.hThread);
  EXPECT_EQ(exitCode, 3u);
  // It died holding the lock: the lock went with it.
  FolderLock lock;
  EXPECT_TRUE(lock.TryLock(dir_, FolderLock::Mode::kExclusive));
}

TEST(LocaleCollationWin32, OrdersByTheSystemsLocale) {
  const platform::LocaleCollation german("de_DE.UTF-8");
  EXPECT_FALSE(german.CollatesByCodePoint());
  const auto key = [&](const wchar_t* text) {
    std::wstring k(64, L'\0');
    const std::size_t n = german.Transform(k.data(), text, k.size());
    EXPECT_LT(n, k.size());
    k.resize(n);
    return k;
  };
  // a < ä < b in German, where code points put ä after b.
  EXPECT_LT(key(L"a"), key(L"\u00E4"));
  EXPECT_LT(key(L"\u00E4"), key(L"b"));
  EXPECT_LT(key(L"apfel"), key(L"\u00C4rger"));
  EXPECT_EQ(german.ToLower(L'\u00C4'), L'\u00E4');
  // A key that does not fit says how long it is.
  wchar_t small[2];
  EXPECT_GE(german.Transform(small, L"a longer text", 2), 2u);
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    const platform::LocaleCollation c(name);
    EXPECT_TRUE(c.CollatesByCodePoint()) << name;
    wchar_t copy[8];
    EXPECT_EQ(c.Transform(copy, L"B\u00E4", 8), 2u);
    EXPECT_EQ(std::wstring(copy), L"B\u00E4");
  }
}

TEST(LocaleTextWin32, CodePagesOfSingleByteCodesets) {
  const platform::LocaleText latin9("ISO-8859-15");
  EXPECT_EQ(latin9.codeset(), "ISO-8859-15");
  bool replaced = false;
  EXPECT_EQ(latin9.FromAnsi("\x80 \xE9", &replaced), "\xA4 \xE9");
  EXPECT_FALSE(replaced);
  EXPECT_EQ(latin9.FromAnsi("\xA4", &replaced), "?");
  EXPECT_TRUE(replaced);
  EXPECT_EQ(latin9.ToAnsi("\xA4"), "\x80");
  // Inside the program text is UTF-8.
  EXPECT_EQ(platform::LocaleText::User().codeset(), "UTF-8");
  EXPECT_EQ(platform::LocaleText("no-such-codeset").codeset(), "UTF-8");
}

}  // namespace
