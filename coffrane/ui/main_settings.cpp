// The settings of the main window: the settings step of start-up, the saving at exit,
// the file association, the options dialog, help, the about box and the splash.
#include <QCheckBox>
#include <QFile>

#include "coffrane/ui/about.h"
#include "coffrane/ui/archive_list.h"
#include "coffrane/ui/main_window.h"
#include "coffrane/ui/options.h"
#include "coffrane/ui/splash.h"
#include "platform/core/desktop_integration.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/recent_files.h"
#include "resources/resources.h"

namespace coffrane {

namespace {

using platform::Registry;
using platform::RegistryRoot;

constexpr const char* kSettingsKey = "\\SOFTWARE\\Brindlecot\\Coffrane\\";
constexpr const char* kVersion = "1.3";

const char* const kFirstRunWarning =
    "Please backup files before you delete from them!\n\n"
    "Once you have deleted a file theres no going back to the originals unless you've backed up or extracted "
    "them. Reinstalling GTA3 will be the only way to get them back.\n\n"
    "You have been warned.";

const char* const kHelpQuestion =
    "The only help available with the release is in the ReadMe file.\n"
    "If you need additional help, use the forums at Brindlecot\n\n"
    "Do you want to open the Coffrane ReadMe file?";

// The .img file type: its class key, its extension key and the desktop's name for it
// (the same names Pictorn uses, so that either program can take the type over).
constexpr const char* kClassKey = "\\GTA3.ImageArchive\\";
constexpr const char* kExtensionKey = "\\.img\\";
constexpr const char* kClassName = "GTA3.ImageArchive";
constexpr const char* kMimeType = "application/x-gta3-image-archive";

// The search text is kept in the single-byte form of the entry names it is compared
// with; the store holds it as text (UTF-8), so that "été" is saved and read back whole.
std::string FindTextFromStore(const std::string& stored) { return QStringToAnsi(QString::fromStdString(stored)); }
std::string FindTextToStore(const std::string& text) { return AnsiToQString(text).toStdString(); }

void WriteRow(Registry& classes, const std::string& key, const std::string& value) {
  classes.OpenKey(key, true);
  classes.WriteString("", value);
  classes.CloseKey();
}

void WriteFlag(const char* name, int value) {
  Registry reg;
  reg.OpenKey(kSettingsKey, true);
  reg.WriteInteger(name, value);
  reg.CloseKey();
}

#ifndef _WIN32
std::string ResourceBytes(const char* name) {
  InitCoffraneResources();
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

platform::DesktopProgram DesktopEntry() {
  // The second id is the desktop entry that the installed program comes with.
  return {"brindlecot-coffrane",
          "Coffrane",
          "Edit GTA3 image archives",
          platform::ProgramPath(),
          ResourceBytes(":/coffrane/MAINICON_48.png"),
          "example.brindlecot.Coffrane"};
}

platform::DesktopFileType DesktopType() {
  // The association's icon is the document icon (index 1 of the rows).
  return {kMimeType, "GTA3 image archive", "*.img", ResourceBytes(":/coffrane/ZIMGICON_48.png")};
}
#endif

// The desktop's side of the association, on Linux. Its failures are shown in the
// default error report without ending the step that runs it, since the registry's
// side is already complete.
void DesktopRegister(QWidget* owner) {
#ifndef _WIN32
  try {
    platform::RegisterFileType(DesktopEntry(), DesktopType());
  } catch (const platform::AppError& e) {
    platform::ShowErrorReport(e, owner);
  }
#else
  (void)owner;
#endif
}

void DesktopUnregister(QWidget* owner) {
#ifndef _WIN32
  try {
    platform::UnregisterFileType(kMimeType);
  } catch (const platform::AppError& e) {
    platform::ShowErrorReport(e, owner);
  }
#else
  (void)owner;
#endif
}

}  // namespace

void TfmMain::LoadSettings() {
  Registry reg;
  reg.OpenKey(kSettingsKey, true);
  if (!reg.ValueExists("bShowSplash")) reg.WriteInteger("bShowSplash", 1);
  Options.ShowSplash = reg.ReadInteger("bShowSplash") == 1;
  reg.WriteString("Location", platform::ProgramFolder());
  reg.WriteString("Version", kVersion);
  if (reg.ValueExists("LastOpenDir")) Options.LastOpenDir = reg.ReadString("LastOpenDir");
  if (reg.ValueExists("LastFileDir")) Options.LastFileDir = reg.ReadString("LastFileDir");
  if (reg.ValueExists("LastFindStr")) Options.LastFindStr = FindTextFromStore(reg.ReadString("LastFindStr"));
  reg.CloseKey();
  // The archives that no longer exist are dropped from the list, and from the store.
  Options.RecentFiles = platform::LoadRecentFiles(kSettingsKey);
  SaveRecentSettings();
  UpdateRecentMenu();
  reg.OpenKey(kSettingsKey, true);
  if (!reg.ValueExists("bWarningShown")) {
    // Written before the box is shown, so that it is shown once even if the program
    // does not get past the box.
    reg.WriteInteger("bWarningShown", 1);
    platform::dialogs().Show(this, platform::MsgType::kWarning, platform::MsgButtons::kOk, kFirstRunWarning);
  }
  if (reg.ValueExists("bAssocIMG")) {
    Options.AssocIMG = reg.ReadInteger("bAssocIMG") == 1;
  } else {
    Options.AssocIMG = true;
    reg.WriteInteger("bAssocIMG", 1);
  }
  reg.CloseKey();
  MakeAssoc();
}

void TfmMain::FormDestroy(QObject*) {
  Registry reg;
  reg.OpenKey(kSettingsKey, true);
  reg.WriteString("LastOpenDir", Options.LastOpenDir);
  reg.WriteString("LastFileDir", Options.LastFileDir);
  reg.WriteString("LastFindStr", FindTextToStore(Options.LastFindStr));
  reg.CloseKey();
}

void TfmMain::SaveRecentSettings() { platform::SaveRecentFiles(kSettingsKey, Options.RecentFiles); }

void TfmMain::MakeAssoc() {
  if (!Options.AssocIMG) return;
  const std::string program = platform::ProgramPath();
  Registry classes(RegistryRoot::kClasses);
  const std::string base = kClassKey;
  WriteRow(classes, base + "DefaultIcon\\", program + ",1");
  WriteRow(classes, base + "shell\\", "Open");
  WriteRow(classes, base + "shell\\Open\\command\\", platform::ShellOpenCommand(program));
  WriteRow(classes, kExtensionKey, kClassName);
  DesktopRegister(this);
}

void TfmMain::miOptionsClick(QObject*) {
  TfmOptions dialog(Options);
  if (dialog.exec() != QDialog::Accepted) return;

  // Only what was changed in the dialog is written.
  const bool showSplash = dialog.cbShowSplash->isChecked();
  if (showSplash != Options.ShowSplash) {
    WriteFlag("bShowSplash", showSplash ? 1 : 0);
    Options.ShowSplash = showSplash;  // takes effect at the next start
  }
  const bool assocImg = dialog.cbFileAssocIMG->isChecked();
  if (assocImg != Options.AssocIMG) {
    if (assocImg) {
      WriteFlag("bAssocIMG", 1);
      Options.AssocIMG = true;
    } else {
      // Whichever program the association points to.
      Registry classes(RegistryRoot::kClasses);
      classes.DeleteKey(kClassKey);
      classes.DeleteKey(kExtensionKey);
      DesktopUnregister(this);
      WriteFlag("bAssocIMG", 0);
      Options.AssocIMG = false;
    }
  }
  MakeAssoc();
}

void TfmMain::miDoHelpClick(QObject*) {
  if (platform::dialogs().Show(this, platform::MsgType::kInformation, platform::MsgButtons::kYesNo, kHelpQuestion) !=
      platform::MsgResult::kYes)
    return;
  // Beside the program in a build tree and a Windows folder; in the documentation folder
  // when installed.
  const std::string readMe = platform::ProgramDocument("ReadMe.txt", GTA_INSTALLED_DOCS "coffrane/");
  if (platform::FileExists(readMe))
    platform::dialogs().OpenTextFileOrShow(this, FromLocalPath(readMe));  // Notepad on Windows
  else
    ErrorBox(QStringLiteral("The Coffrane ReadMe file is missing! (ReadMe.txt)"));
}

void TfmMain::miAboutClick(QObject*) {
  TfmAbout about;
  about.exec();
}

void TfmMain::StartShowing() {
  if (Options.ShowSplash)
    new TfmSplash(this);  // shows this window when it ends, and frees itself
  else
    show();
}

}  // namespace coffrane
