// Helpers of the settings tests: a configuration, data and program folder of each
// test's own, readers of the registry store, and a way to answer the real modal
// dialogs while their exec() loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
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

namespace settings_test {

namespace fs = std::filesystem;

// Points the configuration and data folders at a fresh folder inside the test's home
// (itself inside the build tree) and makes the program believe it runs from
// <folder>/<program>/<program> there.
class Sandbox {
 public:
  explicit Sandbox(const std::string& program) {
    const char* home = std::getenv("HOME");
    if (!home || std::string(home).find("test-home") == std::string::npos) {
      ADD_FAILURE() << "the tests must run with HOME inside the build tree";
      std::abort();
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(home) / "sandbox" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "data");
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? old : "");
    }
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    MoveProgram(program, "programs/" + program);
  }
  ~Sandbox() {
    platform::SetProgramPathOverride({});
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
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
  std::vector<std::pair<std::string, std::string>> saved_;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

// Runs action on the first visible top-level window of type T as soon as one shows and
// is active, so that keys go where a user's would (for a modal dialog: inside its exec()
// loop). Gives up after a few seconds.
template <typename T>
void WhenShown(std::function<void(T*)> action) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<T*>(w); window && window->isVisible()) {
        // On a loaded machine the window may show a little before it is activated.
        if (!window->isActiveWindow() && ++*tries < 200) {
          window->activateWindow();
          return;
        }
        timer->stop();
        timer->deleteLater();
        action(window);
        return;
      }
    }
    if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the window did not show";
    }
  });
  timer->start(5);
}

// A control of a dialog where the design puts it, with its caption (a group's title or
// a button's text).
struct ControlPlace {
  QWidget* w;
  QRect rect;
  QString caption;
};

inline void ExpectPlaces(const std::vector<ControlPlace>& places) {
  for (const ControlPlace& p : places) {
    EXPECT_EQ(p.w->geometry(), p.rect) << p.w->objectName().toStdString();
    QString caption;
    if (auto* g = qobject_cast<QGroupBox*>(p.w)) caption = g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(p.w)) caption = b->text();
    EXPECT_EQ(caption, p.caption) << p.w->objectName().toStdString();
  }
}

// The controls among those given, in the order the focus chain reaches them from the
// first one round to it again.
inline std::vector<QWidget*> TabChain(const std::vector<QWidget*>& controls) {
  std::vector<QWidget*> chain;
  QWidget* w = controls.front();
  do {
    if (std::find(controls.begin(), controls.end(), w) != controls.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != controls.front());
  return chain;
}

}  // namespace settings_test
