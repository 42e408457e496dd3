// Helpers of the settings tests: a configuration, data and program folder of each
// test's own, and readers of the registry store.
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
#include "platform/core/registry.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/qt/window_helpers.h"

namespace settings_test {

namespace fs = std::filesystem;
using test_support::ExpectPlaces;
using test_support::TabChain;
using test_support::WhenShown;
using test_support::ControlPlace;

// Points the configuration and data folders at a fresh folder inside the test's home
// (itself inside the build tree) and makes the program believe it runs from
// <folder>/<program>/<program> there.
class Sandbox {
 public:
  explicit Sandbox(const std::string& program) {
    root_ = test_support::OwnTestFolder("sandbox");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "data");
    environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
    environment_.Set("XDG_DATA_HOME", (root_ / "data").string());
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
  fs::path Data(const std::string& rel) const { return root_ / "data" / rel; }
  std::string UserFile() const { return platform::RegistryFilePath(platform::RegistryRoot::kCurrentUser); }
  std::string ClassesFile() const { return platform::RegistryFilePath(platform::RegistryRoot::kClasses); }

 private:
  fs::path root_;
  std::string programPath_;
  test_support::ScopedEnvironment environment_;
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

// The values of one key of the current user's store, in stored order.
inline std::vector<std::pair<std::string, std::string>> UserValues(const std::string& key) {
  platform::Registry reg;
  std::vector<std::pair<std::string, std::string>> out;
  if (!reg.OpenKey(key, false)) return out;
  for (const std::string& name : reg.GetValueNames()) out.emplace_back(name, Shown(reg, name));
  return out;
}

// Every key under the shell's classes with its default value ("" when it has none),
// depth first: "GTA3.ImageArchive\shell\Open\command" -> "/p/coffrane \"%1\"".
inline std::vector<std::pair<std::string, std::string>> ClassKeys() {
  std::vector<std::pair<std::string, std::string>> out;
  std::function<void(const std::string&)> walk = [&](const std::string& path) {
    platform::Registry reg(platform::RegistryRoot::kClasses);
    reg.OpenKey("\\" + path, false);
    if (!path.empty()) out.emplace_back(path, reg.ValueExists("") ? Shown(reg, "") : std::string());
    for (const std::string& sub : reg.GetKeyNames()) walk(path.empty() ? sub : path + "\\" + sub);
  };
  walk("");
  return out;
}

}  // namespace settings_test
