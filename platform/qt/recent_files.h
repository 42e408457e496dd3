// The list of recently opened files that a File menu offers: the newest first, each
// file once, at most kRecentFileCount of them, kept in the settings store as the values
// Recent1, Recent2... of the program's key. The free functions work on the list and its
// store; RecentFiles is the same list seen from a window, with its menu.
#pragma once

#include <QStringList>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QFontMetrics;
class QMenu;
class QString;

namespace platform {

inline constexpr std::size_t kRecentFileCount = 8;

// list with path put first: an earlier place of path is dropped, and so are the files
// past limit.
std::vector<std::string> AddRecentFile(std::vector<std::string> list, const std::string& path,
                                       std::size_t limit = kRecentFileCount);

// list without path.
std::vector<std::string> RemoveRecentFile(std::vector<std::string> list, const std::string& path);

// The list stored under key (a key of the current user's settings), without the files
// that no longer exist.
std::vector<std::string> LoadRecentFiles(const std::string& key);

// Stores list under key, replacing what was stored; values past the list are deleted.
void SaveRecentFiles(const std::string& key, const std::vector<std::string>& list);

// The text of the menu item of the recent file number (from 1): "&1 " and the path in
// the system's form, its own "&" showing as itself; with metrics, the path is cut in the
// middle to width pixels, so that the menu stays narrow (the file's name stays).
QString RecentItemText(std::size_t number, const QString& path, const QFontMetrics* metrics = nullptr, int width = 0);

// The recent files of one program, stored under its settings key, for a window: a store
// that cannot be read or written gives and keeps none, as the list is a convenience and
// never a reason for a command to fail.
class RecentFiles {
 public:
  explicit RecentFiles(std::string settingsKey) : key_(std::move(settingsKey)) {}
  // The stored files that still exist, newest first.
  QStringList Files() const;
  // Puts path first (once), keeps the newest kRecentFileCount and stores them.
  void Add(const QString& path);
  // Makes menu list Files() as "&1 path" ... entries that run open with their path, or
  // one disabled "(none)" entry.
  void Fill(QMenu* menu, const std::function<void(const QString&)>& open) const;

 private:
  std::string key_;
};

}  // namespace platform
