#include "platform/qt/dialogs.h"

#include "platform/qt/qt_dialogs.h"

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

QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString name = parts[i];
    // Qt takes the patterns from the parentheses; a description that already shows
    // them keeps its text and gets the real list appended.
    out << name + " (" + patterns + ")";
  }
  return out.join(";;");
}

}  // namespace platform
