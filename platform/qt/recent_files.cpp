/*
 * Keeps a program's recent files as numbered registry values and shows them in a menu. Each change
 * loads the list, alters a copy and writes all the places back, so the values stay in order. The
 * free functions let errors of the store through; the RecentFiles methods catch AppError and go on
 * with what they have.
 */
#include "platform/qt/recent_files.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/qt/local_path.h"

namespace platform {

namespace {

std::string ValueName(std::size_t i) { return "Recent" + std::to_string(i + 1); }

}  // namespace

std::vector<std::string> AddRecentFile(std::vector<std::string> list, const std::string& path, std::size_t limit) {
  list = RemoveRecentFile(std::move(list), path);
  list.insert(list.begin(), path);
  if (list.size() > limit) list.resize(limit);
  return list;
}

std::vector<std::string> RemoveRecentFile(std::vector<std::string> list, const std::string& path) {
  // Paths are compared exactly, so two spellings of one file are two entries.
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  return list;
}

std::vector<std::string> LoadRecentFiles(const std::string& key) {
  Registry reg;
  std::vector<std::string> list;
  if (!reg.OpenKey(key, false)) return list;
  for (std::size_t i = 0; i < kRecentFileCount; ++i) {
    const std::string name = ValueName(i);
    // A missing value is skipped and does not end the list: with Recent2 gone, Recent3 moves up.
    // Of duplicates the newest place stays.
    if (!reg.ValueExists(name)) continue;
    const std::string path = reg.ReadString(name);
    if (!path.empty() && FileExists(path) && std::find(list.begin(), list.end(), path) == list.end())
      list.push_back(path);
  }
  reg.CloseKey();
  return list;
}

void SaveRecentFiles(const std::string& key, const std::vector<std::string>& list) {
  Registry reg;
  reg.OpenKey(key, true);
  for (std::size_t i = 0; i < kRecentFileCount; ++i) {
    const std::string name = ValueName(i);
    if (i < list.size())
      reg.WriteString(name, list[i]);
    else if (reg.ValueExists(name))
      reg.DeleteValue(name);
  }
  reg.CloseKey();
}

QString RecentItemText(std::size_t number, const QString& path, const QFontMetrics* metrics, int width) {
  QString shown = QDir::toNativeSeparators(path);
  // Cutting comes before the doubling of "&", so the width is measured on the text as seen and no
  // pair is split. Number 2 with "/a/R&D.txt" gives "&2 /a/R&&D.txt".
  if (metrics) shown = metrics->elidedText(shown, Qt::ElideMiddle, width);
  // A path's own "&" shows as itself, not as a mnemonic.
  return QString("&%1 %2").arg(number).arg(shown.replace('&', "&&"));
}

QStringList RecentFiles::Files() const {
  QStringList files;
  try {
    for (const std::string& path : LoadRecentFiles(key_)) files << FromLocalPath(path);
  } catch (const AppError&) {
  }
  return files;
}

void RecentFiles::Add(const QString& path) {
  try {
    SaveRecentFiles(key_, AddRecentFile(LoadRecentFiles(key_), LocalPath(path)));
  } catch (const AppError&) {
  }
}

void RecentFiles::Fill(QMenu* menu, const std::function<void(const QString&)>& open) const {
  menu->clear();
  const QStringList files = Files();
  if (files.isEmpty()) {
    menu->addAction("(none)")->setEnabled(false);
    return;
  }
  for (int i = 0; i < files.size(); ++i) {
    QAction* action = menu->addAction(RecentItemText(static_cast<std::size_t>(i) + 1, files[i]));
    // The action outlives this call, so it holds its own copies of open and the path.
    QObject::connect(action, &QAction::triggered, menu, [open, path = files[i]] { open(path); });
  }
}

}  // namespace platform
