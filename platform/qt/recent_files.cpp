#include "platform/qt/recent_files.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/qt/local_path.h"

namespace platform {
namespace {
std::string ValueName(int i) { return "File" + std::to_string(i + 1); }
}  // namespace

QStringList RecentFiles::Files() const {
  QStringList files;
  try {
    Registry reg;
    if (!reg.OpenKey(key_, false)) return files;
    for (int i = 0; i < kMaxFiles; ++i) {
      const std::string name = ValueName(i);
      if (!reg.ValueExists(name) || reg.GetDataType(name) != RegistryDataType::kString) continue;
      const std::string path = reg.ReadString(name);
      if (!path.empty() && IsRegularFile(path)) files << FromLocalPath(path);
    }
  } catch (const AppError&) {
  }
  files.removeDuplicates();
  return files;
}

void RecentFiles::Add(const QString& path) {
  QStringList files = Files();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kMaxFiles) files.removeLast();
  Store(files);
}

void RecentFiles::Store(const QStringList& files) {
  try {
    Registry reg;
    reg.OpenKey(key_, true);
    for (int i = 0; i < kMaxFiles; ++i) {
      if (i < files.size())
        reg.WriteString(ValueName(i), LocalPath(files[i]));
      else
        reg.DeleteValue(ValueName(i));
    }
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
    // A path's own "&" shows as itself, not as a mnemonic.
    QString shown = QDir::toNativeSeparators(files[i]);
    shown.replace("&", "&&");
    QAction* action = menu->addAction(QString("&%1 %2").arg(i + 1).arg(shown));
    QObject::connect(action, &QAction::triggered, menu, [open, path = files[i]] { open(path); });
  }
}

}  // namespace platform
