// Helpers of the settings tests: a settings store, desktop data folder and program
// folder of each test's own, and readers of the registry store.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "tests/support/environment.h"
#include "tests/support/qt/window_helpers.h"
#include "tests/support/temp_folder.h"

namespace settings_test {

namespace fs = std::filesystem;
using test_support::ExpectPlaces;
using test_support::TabChain;
using test_support::WhenShown;
using test_support::ControlPlace;

// Gives the test an empty settings store and makes the program believe it runs from
// <folder>/programs/<program>/<program>, a folder of the test's own. On Linux the
// configuration and desktop data folders move to fresh folders there; on Windows the
// current user's registry becomes a fresh key of the test's own (the test runner's key
// holds the settings of a returning user, which these tests do not want).
class Sandbox {
 public:
  explicit Sandbox(const std::string& program) {
    root_ = test_support::OwnTestFolder("sandbox");
#ifdef _WIN32
    // The folder is named after the test.
    platform::IsolateCurrentUserRegistry(root_.filename().string() + "." + std::to_string(platform::ProcessId()) +
                                         ".sandbox");
#else
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "data");
    environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
    environment_.Set("XDG_DATA_HOME", (root_ / "data").string());
#endif
    MoveProgram(program, "programs/" + program);
  }
  ~Sandbox() { platform::SetProgramPathOverride({}); }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Makes the program run from another folder of the sandbox.
  void MoveProgram(const std::string& program, const std::string& folder) {
    fs::create_directories(root_ / folder);
    programPath_ = (root_ / folder / program).string();
    platform::SetProgramPathOverride(programPath_);
  }

  const fs::path& root() const { return root_; }
  const std::string& programPath() const { return programPath_; }
  std::string programFolder() const { return platform::ExtractFilePath(programPath_); }
#ifndef _WIN32
  // A file of the desktop's data folder (Linux has a desktop side of the associations).
  fs::path Data(const std::string& rel) const { return root_ / "data" / rel; }
#endif

 private:
  fs::path root_;
  std::string programPath_;
#ifndef _WIN32
  test_support::ScopedEnvironment environment_;
#endif
};

inline std::string ReadText(const std::string& path) { return test_support::ReadFileBytes(path); }

// A stored value written as the test compares it: "dword:N" or the text itself.
inline std::string Shown(const platform::Registry& reg, const std::string& name) {
  switch (reg.GetDataType(name)) {
    case platform::RegistryDataType::kInteger: return "dword:" + std::to_string(reg.ReadInteger(name));
    case platform::RegistryDataType::kString: return reg.ReadString(name);
    default: return "?";
  }
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Expected values of a key in the order UserValues gives them: the order of writing,
// which the file store keeps, or on Windows, whose registry lists a key's values in an
// order of its own, by name.
inline Pairs InStoreOrder(Pairs values) {
#ifdef _WIN32
  std::sort(values.begin(), values.end());
#endif
  return values;
}

// The values of one key of the current user's store, in the order of InStoreOrder.
inline Pairs UserValues(const std::string& key) {
  platform::Registry reg;
  Pairs out;
  if (!reg.OpenKey(key, false)) return out;
  for (const std::string& name : reg.GetValueNames()) out.emplace_back(name, Shown(reg, name));
  return InStoreOrder(out);
}

// One value of a key of the current user's store; "missing" when it is not there.
inline std::string UserValue(const std::string& key, const std::string& name) {
  platform::Registry reg;
  return reg.OpenKey(key, false) && reg.ValueExists(name) ? Shown(reg, name) : "missing";
}

// Values with one of them changed.
inline Pairs With(Pairs values, const std::string& name, const std::string& value) {
  for (auto& [n, v] : values)
    if (n == name) v = value;
  return values;
}

// The command row of an association as the shell gets it: on Windows the program's
// path is quoted, so that the shell does not try the parts of a path with spaces as
// programs.
inline std::string OpenCommand(const std::string& program) {
#ifdef _WIN32
  return "\"" + program + "\" \"%1\"";
#else
  return program + " \"%1\"";
#endif
}

// Visits every key of a root depth first, the root itself first (path ""), with the key
// open.
inline void EveryKey(platform::RegistryRoot root,
                     const std::function<void(const platform::Registry&, const std::string&)>& visit) {
  std::function<void(const std::string&)> walk = [&](const std::string& path) {
    platform::Registry reg(root);
    if (!reg.OpenKey("\\" + path, false)) return;
    visit(reg, path);
    for (const std::string& sub : reg.GetKeyNames()) walk(path.empty() ? sub : path + "\\" + sub);
  };
  walk("");
}

// Every key under the shell's classes with its default value ("" when it has none),
// depth first: "GTA3.ImageArchive\shell\Open\command" -> "/p/coffrane \"%1\"".
inline std::vector<std::pair<std::string, std::string>> ClassKeys() {
  std::vector<std::pair<std::string, std::string>> out;
  EveryKey(platform::RegistryRoot::kClasses, [&](const platform::Registry& reg, const std::string& path) {
    if (!path.empty()) out.emplace_back(path, reg.ValueExists("") ? Shown(reg, "") : std::string());
  });
  return out;
}

// Everything both roots of the store hold, in stored order, one line for each key and
// each value: what a test compares to see that nothing was written.
inline std::string StoredSettings() {
  std::string out;
  for (const platform::RegistryRoot root : {platform::RegistryRoot::kCurrentUser, platform::RegistryRoot::kClasses}) {
    out += root == platform::RegistryRoot::kClasses ? "classes\n" : "user\n";
    EveryKey(root, [&](const platform::Registry& reg, const std::string& path) {
      out += "[" + path + "]\n";
      for (const std::string& name : reg.GetValueNames()) out += "\"" + name + "\"=" + Shown(reg, name) + "\n";
    });
  }
  return out;
}

}  // namespace settings_test
