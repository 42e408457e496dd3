// Folders of the tests: a temporary folder removed with its object, and a folder of the
// running test's own inside the build tree's test home, kept after the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder (name and path in UTF-8).
  std::string Path(const std::string& name) const;
  std::string File(const std::string& name) const { return Path(name); }
  std::string operator/(const std::string& name) const { return Path(name); }
  // The folder with its trailing separator, as programs keep folders.
  std::string Folder() const;
  // The names of the files in the folder, sorted.
  std::vector<std::string> Names() const;
  // Writes a file of the folder and returns its path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

// The test program's home inside the build tree (a folder under test-home/), which the
// build gives the tests as GTA_TEST_HOME and as HOME (Wine does not pass HOME on to
// Windows programs); empty when the program was started outside the build's tests.
std::filesystem::path TestHome();

// <test home>/<area>/<suite>.<test>, emptied: a folder of the running test's own inside
// the build tree. Fails the test and stops the run when there is no test home.
std::filesystem::path OwnTestFolder(const std::string& area);

// A path in the programs' text (UTF-8) as std::filesystem takes it, and a
// std::filesystem path as that text. A narrow std::filesystem path is in the ANSI code
// page on Windows, where names outside it would not arrive whole; a test that makes a
// path of UTF-8 text for std::filesystem goes through these.
std::filesystem::path Utf8Path(const std::string& text);
std::string Utf8Text(const std::filesystem::path& path);

// A whole file's bytes, and a file made of the given bytes (replacing it).
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Writes bytes at a position of a file, making it (sparse where the system can) when it
// does not exist.
void WriteFileBytesAt(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::int64_t at);

}  // namespace test_support
