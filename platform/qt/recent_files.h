// The files a program opened last, newest first, kept in its settings key as the values
// File1 to FileN of its "Recent" subkey, and shown in a menu of the File menu.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QMenu;

namespace platform {

class RecentFiles {
 public:
  static constexpr int kMaxFiles = 8;
  // settingsKey: the program's key in the settings store, with its backslashes.
  explicit RecentFiles(std::string settingsKey) : key_(std::move(settingsKey) + "Recent\\") {}

  // The stored files that still exist, newest first. A store that cannot be read gives
  // none: the list is a convenience, never a reason to fail.
  QStringList Files() const;
  // Puts path first (once), keeps the newest kMaxFiles and stores them.
  void Add(const QString& path);

  // Makes menu list Files() as "&1 path" ... entries that run open with their path, or
  // one disabled "(none)" entry.
  void Fill(QMenu* menu, const std::function<void(const QString&)>& open) const;

 private:
  void Store(const QStringList& files);
  std::string key_;
};

}  // namespace platform
