/*
 * Exercises file operations on real files in a temporary folder, and the codes and texts their
 * failures turn into. FileTest gives each of its tests the folder and clears the fault hook
 * afterwards. Write plants contents without going through the File class under test, and CodeOf
 * and TextOf turn a thrown InOutError into a value to compare. The tests of error texts and path
 * parts need no folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace fs = std::filesystem;
using platform::File;
using platform::InOutError;
using platform::OpenMode;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("platform-file-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The hook outlives the test that sets it, so it is cleared here, which also runs after a
    // failed assertion; left set, it would fail later tests' writes.
    platform::SetFileFaultHook(nullptr);
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // Write returns.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  fs::path dir_;
};

// Gives 0 when action throws nothing; exceptions of other types pass through and fail the test.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const InOutError& e) {
    return e.code();
  }
  return 0;
}

TEST(ErrorTexts, ByCode) {
  // Code 32 has no text of its own and shows the fallback, which carries the number.
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},        {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"},    {100, "Read beyond end of file"},
      {101, "Disk full"},           {106, "Invalid numeric input"}, {32, "I/O error 32"},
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
  // kCreate makes the file but not its parent folders, so this ends in code 2 as well.
  EXPECT_EQ(CodeOf([&] { File f(Path("no/such/folder/x"), OpenMode::kCreate); }), 2);
  EXPECT_EQ(CodeOf([&] { File f(dir_.string(), OpenMode::kRead); }), 5);
  if (::geteuid() != 0) {  // root may write anything
    Write("ro", "x");
    fs::permissions(Path("ro"), fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(CodeOf([&] { File f(Path("ro"), OpenMode::kReadWrite); }), 5);
  }
}

// As CodeOf, but keeps the message; an empty string means that nothing was thrown.
std::string TextOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const InOutError& e) {
    return e.what();
  }
  return {};
}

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
  // Four bytes from offset 2 end exactly at the file's size, 6, which is still a full read.
  f.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_EQ(f.Position(), 6);
  f.Seek(4);
  // Only two bytes are left after offset 4, so asking for three fails.
  EXPECT_EQ(CodeOf([&] { f.Read(buf, 3); }), 100);
  // The failed read has moved the position to the end, where ReadSome returns 0 instead of
  // throwing.
  EXPECT_EQ(f.ReadSome(buf, 8), 0u);
}

TEST_F(FileTest, PositionsBeyondFourGigabytes) {
  File f(Path("sparse"), OpenMode::kCreate);
  // The shift needs the 64-bit operand, as 5 << 30 overflows a 32-bit int. The offset is
  // 5368709127; cut to 32 bits it would be 1073741831, and the size check would catch that.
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
  // Throws for writes alone, so the open below still succeeds.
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
  // A missing file gives -1 here, whereas DeleteFile throws code 2 for it.
  EXPECT_EQ(platform::FileSizeOf(Path("none")), -1);
  platform::RenameFile(Path("a"), Path("b"));
  EXPECT_FALSE(platform::FileExists(Path("a")));
  EXPECT_TRUE(platform::FileExists(Path("b")));
  platform::FlushFolder(dir_.string());
  platform::DeleteFile(Path("b"));
  EXPECT_FALSE(platform::FileExists(Path("b")));
  EXPECT_EQ(CodeOf([&] { platform::DeleteFile(Path("b")); }), 2);
}

TEST(PathParts, NameFolderExtension) {
  EXPECT_EQ(platform::ExtractFileName("/a/b/gta3.img"), "gta3.img");
  // The folder keeps its trailing slash, so folder plus name gives the whole path again.
  EXPECT_EQ(platform::ExtractFilePath("/a/b/gta3.img"), "/a/b/");
  EXPECT_EQ(platform::ExtractFileExt("/a/b/gta3.IMG"), ".IMG");
  // A dot in a folder's name does not start an extension.
  EXPECT_EQ(platform::ExtractFileExt("/a.b/noext"), "");
  EXPECT_EQ(platform::ExtractFileName("plain"), "plain");
  EXPECT_EQ(platform::ExtractFilePath("plain"), "");
}

}  // namespace
