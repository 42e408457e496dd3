/*
 * Makes and clears the folders that tests write in, and reads and writes whole files as bytes. A
 * TempFolder names its folder from the process id and a counter, and removes it when destroyed.
 * OwnTestFolder instead builds on the home that TestHome finds and on the running test's name, and
 * leaves its folder on disk.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/process.h"

namespace fs = std::filesystem;

namespace test_support {

TempFolder::TempFolder() {
  static std::atomic<int> serial{0};
  path_ = fs::temp_directory_path() /
          ("gta-test-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(serial++));
  // Process ids come round again, so a folder left under the same name must not lend its files to
  // this test.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // A test may leave a file or folder read-only; the folder goes all the same.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Permissions follow a link to its target, so links are skipped to leave files outside the
  // folder unchanged. A failed increment makes the iterator the end one, which stops the loop.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string Utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string TempFolder::Path(const std::string& name) const { return Utf8Text(path_ / Utf8Path(name)); }

// Joining an empty name adds just the separator.
std::string TempFolder::Folder() const { return Utf8Text(path_ / ""); }

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(Utf8Text(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string file = Path(name);
  WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

fs::path TestHome() {
  for (const char* name : {"GTA_TEST_HOME", "HOME"}) {
    const char* home = std::getenv(name);
    // An ordinary HOME lacks this text and is passed over, so the result is then empty.
    if (home && std::string(home).find("test-home") != std::string::npos) return Utf8Path(home);
  }
  return {};
}

fs::path OwnTestFolder(const std::string& area) {
  const fs::path home = TestHome();
  if (home.empty()) {
    ADD_FAILURE() << "the tests must run with their home inside the build tree";
    std::abort();
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
  // Sizes/Draw.Small/0 becomes Sizes_Draw.Small_0, one folder rather than three nested ones.
  std::replace(name.begin(), name.end(), '/', '_');  // parameterised and typed suites
  const fs::path folder = home / area / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileBytesAt(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::int64_t at) {
  if (!fs::exists(path)) std::ofstream(path, std::ios::binary);
  // Opening with in and out keeps the existing bytes but fails on a missing file, hence the
  // creation above. Four bytes written at 100 in an empty file give it a length of 104.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(at);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path << " at " << at;
}

}  // namespace test_support
