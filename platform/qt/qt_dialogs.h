// The dialogs of a real desktop session, built on Qt's standard boxes.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/qt/dialogs.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace platform {

class QtDialogs : public Dialogs {
 public:
  MsgResult Message(QWidget* owner, const MessageRequest& request) override;
  std::optional<QStringList> OpenFiles(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> BrowseForFolder(QWidget* owner, const FolderRequest& request) override;
  std::optional<QString> InputQuery(QWidget* owner, const InputRequest& request) override;
  std::unique_ptr<Progress> ShowProgress(QWidget* owner, const ProgressRequest& request) override;
  std::optional<int> Choose(QWidget* owner, const ChoiceRequest& request) override;
  std::optional<TextureFormAnswer> TextureForm(QWidget* owner, const TextureFormRequest& request) override;
  bool ShellOpen(const QString& target) override;
  bool OpenTextFile(const QString& path) override;
};

// The file dialog of a request, to open (save false) or to save, before it is shown:
// its filters converted by QtFilter, and a size that shows a file name with its details.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const FileDialogRequest& request, bool save);

// The size the file dialogs and the folder browser open with, within the owner's screen.
QSize FileDialogSize(QWidget* owner);

// The folder browser: the request's caption, its prompt above the folders, and below
// them the full path of the folder that Choose would return.
class FolderBrowser : public QDialog {
  Q_OBJECT
 public:
  FolderBrowser(QWidget* owner, const FolderRequest& request);
  // The folder chosen (after an accepted exec) or the one Choose would return now.
  QString Folder() const;

  QLabel* prompt;
  QFileDialog* browser;
  QLabel* path;

 private:
  void ShowPath(const QString& folder);
};

// The dialog of a choice: the prompt, one radio button per choice (the initial one
// checked; each reached by its mnemonic or the arrow keys), OK (the default button) and
// Cancel.
class ChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  ChoiceDialog(QWidget* owner, const ChoiceRequest& request);
  // The index of the checked choice.
  int Chosen() const;

  QLabel* prompt;
  QList<QRadioButton*> choices;
  QDialogButtonBox* buttons;
};

// The form of a texture: a grid of labelled fields (name, for the properties the mask
// name, the layout, the mipmaps, for the properties the size), OK (the default button)
// and Cancel. OK runs the request's check and, on a refusal, shows it in an error box
// (through the program's dialogs) and keeps the form open with the focus on the field
// refused.
class TextureFormDialog : public QDialog {
  Q_OBJECT
 public:
  TextureFormDialog(QWidget* owner, const TextureFormRequest& request);
  TextureFormAnswer Answer() const;
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  QLineEdit* name;
  QLineEdit* mask = nullptr;  // the properties only
  QComboBox* layout;
  QCheckBox* mipmaps;
  QLabel* size = nullptr;  // the properties only
  QDialogButtonBox* buttons;

 private:
  std::function<QString(const TextureFormAnswer&)> check_;
  QString openedMask_;
};

}  // namespace platform
