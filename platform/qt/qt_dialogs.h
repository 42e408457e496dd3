// The dialogs of a real desktop session, built on Qt's standard boxes.
#pragma once

#include "platform/qt/dialogs.h"

namespace platform {

class QtDialogs : public Dialogs {
 public:
  MsgResult Message(QWidget* owner, const MessageRequest& request) override;
  std::optional<QStringList> OpenFiles(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> BrowseForFolder(QWidget* owner, const FolderRequest& request) override;
  std::optional<QString> InputQuery(QWidget* owner, const InputRequest& request) override;
  bool ShellOpen(const QString& target) override;
};

}  // namespace platform
