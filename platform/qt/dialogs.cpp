#include "platform/qt/dialogs.h"

#include "platform/qt/qt_dialogs.h"

#include <QRegularExpression>

namespace platform {
namespace {
Dialogs* g_dialogs = nullptr;
}

Dialogs& dialogs() {
  static QtDialogs qt;
  return g_dialogs ? *g_dialogs : qt;
}

void SetDialogs(Dialogs* d) { g_dialogs = d; }

MsgResult Dialogs::Show(QWidget* owner, MsgType type, MsgButtons buttons, const QString& text,
                        const QString& caption) {
  return Message(owner, MessageRequest{type, buttons, text, caption});
}

std::optional<QString> Dialogs::OpenFile(QWidget* owner, const FileDialogRequest& request) {
  FileDialogRequest single = request;
  single.multiSelect = false;
  auto files = OpenFiles(owner, single);
  if (!files || files->isEmpty()) return std::nullopt;
  return files->front();
}

void Dialogs::ShellOpenOrShow(QWidget* owner, const QString& target) {
  if (ShellOpen(target)) return;
  TellWhere(owner, target);
}

void Dialogs::OpenTextFileOrShow(QWidget* owner, const QString& path) {
  if (OpenTextFile(path)) return;
  TellWhere(owner, path);
}

void Dialogs::TellWhere(QWidget* owner, const QString& target) {
  const bool web = target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://"));
  const QString text = web ? QStringLiteral("No web browser could be started for the address:\n\n") + target
                           : QStringLiteral("No program could be started to show the file:\n\n") + target;
  Show(owner, MsgType::kInformation, MsgButtons::kOk, text);
}

QString QtFilter(const QString& filter) {
  // A description that already shows its patterns in parentheses at its end, as
  // "24bit Bitmap (*.bmp)" does, would show them twice with the list appended: its
  // shown list is replaced by the real one, which is also the one the dialog takes.
  static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      QString p = pattern.trimmed();
#ifndef _WIN32
      // On Windows "*.*" matches every file; here it would hide every name without a dot.
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
#endif
      if (!p.isEmpty() && !patterns.contains(p)) patterns << p;
    }
    QString name = parts[i];
    name.remove(shownPatterns);
    out << name + " (" + patterns.join(' ') + ")";
  }
  return out.join(";;");
}

}  // namespace platform
