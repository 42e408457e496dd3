#include "platform/qt/qt_dialogs.h"

#include "platform/qt/error_report.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace platform {
namespace {

QString StandardCaption(MsgType type) {
  switch (type) {
    case MsgType::kWarning: return QStringLiteral("Warning");
    case MsgType::kError: return QStringLiteral("Error");
    case MsgType::kInformation: return QStringLiteral("Information");
    case MsgType::kConfirmation: return QStringLiteral("Confirm");
    case MsgType::kStop: return ApplicationTitle();
  }
  return {};
}

QMessageBox::Icon IconOf(MsgType type) {
  switch (type) {
    case MsgType::kWarning: return QMessageBox::Warning;
    case MsgType::kError:
    case MsgType::kStop: return QMessageBox::Critical;
    case MsgType::kInformation: return QMessageBox::Information;
    case MsgType::kConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QFileDialog::Options CommonOptions() { return QFileDialog::DontConfirmOverwrite; }

}  // namespace

MsgResult QtDialogs::Message(QWidget* owner, const MessageRequest& r) {
  QMessageBox box(IconOf(r.type), r.caption.isEmpty() ? StandardCaption(r.type) : r.caption, r.text,
                  QMessageBox::NoButton, owner);
  if (r.buttons == MsgButtons::kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  int answer = box.exec();
  if (r.buttons == MsgButtons::kYesNo) return answer == QMessageBox::Yes ? MsgResult::kYes : MsgResult::kNo;
  return MsgResult::kOk;
}

std::optional<QStringList> QtDialogs::OpenFiles(QWidget* owner, const FileDialogRequest& r) {
  QFileDialog dialog(owner, r.title, r.initialDir, QtFilter(r.filter));
  dialog.setOptions(CommonOptions());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles
                                   : (r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  if (!r.defaultExt.isEmpty()) dialog.setDefaultSuffix(r.defaultExt);
  if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files;
}

std::optional<QString> QtDialogs::SaveFile(QWidget* owner, const FileDialogRequest& r) {
  QFileDialog dialog(owner, r.title, r.initialDir, QtFilter(r.filter));
  dialog.setOptions(CommonOptions());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!r.defaultExt.isEmpty()) dialog.setDefaultSuffix(r.defaultExt);
  if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

std::optional<QString> QtDialogs::BrowseForFolder(QWidget* owner, const FolderRequest& r) {
  QFileDialog dialog(owner, r.caption.isEmpty() ? r.prompt : r.caption, r.initialDir);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!r.prompt.isEmpty()) dialog.setLabelText(QFileDialog::LookIn, r.prompt);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList folders = dialog.selectedFiles();
  if (folders.isEmpty()) return std::nullopt;
  return folders.front();
}

std::optional<QString> QtDialogs::InputQuery(QWidget* owner, const InputRequest& r) {
  bool ok = false;
  QString text = QInputDialog::getText(owner, r.caption, r.prompt, QLineEdit::Normal, r.value, &ok);
  if (!ok) return std::nullopt;
  return text;
}

bool QtDialogs::ShellOpen(const QString& target) {
  QUrl url = QUrl::fromUserInput(target);
  if (QFileInfo::exists(target)) url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

}  // namespace platform
