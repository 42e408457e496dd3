// The questions and messages a program puts to its user. Windows ask through the
// current Dialogs object: the Qt one in the programs, a scripted one in tests, which
// answers from a queue and records what was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

enum class MsgType { kWarning, kError, kInformation, kConfirmation, kStop };
enum class MsgButtons { kOk, kYesNo };
enum class MsgResult { kOk, kYes, kNo };

struct MessageRequest {
  MsgType type = MsgType::kInformation;
  MsgButtons buttons = MsgButtons::kOk;
  QString text;
  QString caption;  // empty: the type's standard caption
};

struct FileDialogRequest {
  QString title;
  QString fileName;    // preset name, no folder
  QString filter;      // "Description|*.a;*.b|Other|*.c"
  QString initialDir;  // empty: the system's default folder
  QString defaultExt;  // without the dot; added to a name typed without one
  bool multiSelect = false;
  bool mustExist = false;
  // When given, receives the index (from 0) of the filter the user chose.
  int* chosenFilter = nullptr;
};

struct FolderRequest {
  QString caption;
  QString prompt;
  QString initialDir;
};

struct ProgressRequest {
  QString caption;
  QString text;   // the line above the bar at the start
  int total = 0;  // the steps of the whole work
};

// A progress dialog with a Cancel button, shown while it exists.
class Progress {
 public:
  virtual ~Progress() = default;
  // Moves the bar to done of the total steps, with text above it; false once the user
  // cancelled.
  virtual bool Step(int done, const QString& text) = 0;
};

struct InputRequest {
  QString caption;
  QString prompt;
  QString value;  // preset text
};

// One of a few choices, shown as radio buttons under the prompt.
struct ChoiceRequest {
  QString caption;
  QString prompt;
  QStringList choices;  // their captions, each with '&' before its mnemonic letter
  int initial = 0;      // the choice checked when the dialog opens
};

// The answer of a texture's form: the fields as the user left them.
struct TextureFormAnswer {
  QString name;
  QString mask;    // the properties' mask name
  int layout = 0;  // the index of the layout among the request's
  bool mipmaps = false;
};

// One form for a texture: its name, its layout and its mipmaps, and for its properties
// (properties set) also its mask name and its size, shown. Every field has a label with
// a mnemonic; Return is OK and Escape Cancel.
struct TextureFormRequest {
  QString caption;
  bool properties = false;
  QString name;
  QString mask;
  QStringList layouts;  // the layouts' captions, the first the default one; no mnemonics
  int layout = 0;
  bool mipmaps = false;
  QString size;  // shown as it is, for the properties
  // Checks the fields when OK is pressed: the text of a refusal, shown over the form,
  // which stays open for the user to correct them; empty when they pass.
  std::function<QString(const TextureFormAnswer&)> check;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult Message(QWidget* owner, const MessageRequest& request) = 0;
  // The chosen paths, or nothing when cancelled.
  virtual std::optional<QStringList> OpenFiles(QWidget* owner, const FileDialogRequest& request) = 0;
  virtual std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) = 0;
  virtual std::optional<QString> BrowseForFolder(QWidget* owner, const FolderRequest& request) = 0;
  // The edited text, or nothing when cancelled.
  virtual std::optional<QString> InputQuery(QWidget* owner, const InputRequest& request) = 0;
  // Shows a progress dialog until the returned object is destroyed.
  virtual std::unique_ptr<Progress> ShowProgress(QWidget* owner, const ProgressRequest& request) = 0;
  // The index of the choice taken, or nothing when cancelled.
  virtual std::optional<int> Choose(QWidget* owner, const ChoiceRequest& request) = 0;
  // The fields of the texture's form after OK (and a check that passed), or nothing when
  // cancelled.
  virtual std::optional<TextureFormAnswer> TextureForm(QWidget* owner, const TextureFormRequest& request) = 0;
  // Hands a URL or a file to the desktop ("open" verb). Returns false when nothing took it.
  virtual bool ShellOpen(const QString& target) = 0;
  // Shows a text file to read. The Qt dialogs open it in Notepad on Windows, which every
  // Windows has (also one without a program for .txt files, and Wine), and elsewhere
  // hand it to the desktop as ShellOpen does, which is also the default here. Returns
  // false when nothing showed it.
  virtual bool OpenTextFile(const QString& path) { return ShellOpen(path); }

  // Conveniences over Message.
  MsgResult Show(QWidget* owner, MsgType type, MsgButtons buttons, const QString& text, const QString& caption = {});
  std::optional<QString> OpenFile(QWidget* owner, const FileDialogRequest& request);
  // Hands a file or a web address to the desktop; when nothing takes it, says so in an
  // information box that gives the path or the address, so the user can open it himself.
  void ShellOpenOrShow(QWidget* owner, const QString& target);
  // The same for a text file, through OpenTextFile.
  void OpenTextFileOrShow(QWidget* owner, const QString& path);

 private:
  // The information box that gives the file or the web address nothing opened.
  void TellWhere(QWidget* owner, const QString& target);
};

// The program's dialogs: the Qt implementation unless a test installed another.
Dialogs& dialogs();
// Installs the dialogs object to use (not owned); nullptr restores the Qt one.
void SetDialogs(Dialogs* dialogs);

// Converts a "Description|*.a;*.b" filter to Qt's "Description (*.a *.b)" form. Each
// entry shows its patterns once, and "*.*" takes every file, as it does on Windows.
QString QtFilter(const QString& filter);

}  // namespace platform
