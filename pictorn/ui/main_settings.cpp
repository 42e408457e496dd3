// The settings step of start-up (registry, first-run warning, associations), the
// options dialog, help and the about box.
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <optional>

#include "pictorn/ui/about.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/options.h"
#include "platform/core/desktop_integration.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/local_path.h"
#include "resources/resources.h"

namespace pictorn {

namespace {

using platform::Registry;
using platform::RegistryRoot;

constexpr const char* kSettingsKey = "\\SOFTWARE\\Brindlecot\\Pictorn\\";
constexpr const char* kVersion = "1.0b";

const char* const kFirstRunWarning =
    "Please backup files before you import into them!\n\n"
    "Once you have imported a texture theres no going back to the originals unless you backed up or exported "
    "them. Reinstalling GTA3 will be the only way to get them back.\n\n"
    "You have been warned.";

const char* const kHelpQuestion =
    "Sorry, theres no proper help with this version.\n"
    "The only help available is in the ReadMe file.\n\n"
    "Do you want to open the Pictorn ReadMe file?";

// One file type the program can own: its class key, its extension key and the
// desktop's name for it.
struct FileClass {
  const char* classKey;      // "\GTA3.TextureDictionary\"
  const char* extensionKey;  // "\.txd\"
  const char* className;     // the extension key's default value
  const char* mimeType;
  const char* description;
  const char* pattern;
};

constexpr FileClass kTxdClass = {"\\GTA3.TextureDictionary\\", "\\.txd\\",
                                 "GTA3.TextureDictionary",     "application/x-gta3-texture-dictionary",
                                 "GTA3 texture dictionary",    "*.txd"};
constexpr FileClass kImgClass = {"\\GTA3.ImageArchive\\", "\\.img\\",
                                 "GTA3.ImageArchive",     "application/x-gta3-image-archive",
                                 "GTA3 image archive",    "*.img"};

// Writes one association row: the default value of a key under the shell's classes.
void WriteRow(Registry& classes, const std::string& key, const std::string& value) {
  classes.OpenKey(key, true);
  classes.WriteString("", value);
  classes.CloseKey();
}

// The four rows of one association, in order; the icon is the program's first (MAINICON).
void WriteAssociation(const FileClass& type, const std::string& program) {
  Registry classes(RegistryRoot::kClasses);
  const std::string base = type.classKey;
  WriteRow(classes, base + "DefaultIcon\\", program + ",0");
  WriteRow(classes, base + "shell\\", "Open");
  WriteRow(classes, base + "shell\\Open\\command\\", platform::ShellOpenCommand(program));
  WriteRow(classes, type.extensionKey, type.className);
}

// Removes an association's two key trees, whichever program wrote them.
void DeleteAssociation(const FileClass& type) {
  Registry classes(RegistryRoot::kClasses);
  classes.DeleteKey(type.classKey);
  classes.DeleteKey(type.extensionKey);
}

// Whether a flag of the settings key is 1; nothing when the flag is missing, which is
// then written with the value fallback.
std::optional<bool> ReadFlag(Registry& reg, const char* name, int fallback) {
  if (reg.ValueExists(name)) return reg.ReadInteger(name) == 1;
  reg.WriteInteger(name, fallback);
  return std::nullopt;
}

void WriteFlag(const char* name, int value) {
  Registry reg;
  reg.OpenKey(kSettingsKey, true);
  reg.WriteInteger(name, value);
  reg.CloseKey();
}

#ifndef _WIN32
// The program's icon as PNG bytes, read from the resources once a run.
const std::string& IconPng() {
  static const std::string png = [] {
    InitPictornResources();
    QFile file(":/pictorn/MAINICON_48.png");
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }();
  return png;
}

platform::DesktopProgram DesktopEntry() {
  // The second id is the desktop entry that the installed program comes with.
  return {"brindlecot-pictorn",    "Pictorn", "View, export and import GTA3 textures",
          platform::ProgramPath(), IconPng(), "example.brindlecot.Pictorn"};
}

platform::DesktopFileType DesktopType(const FileClass& type) {
  // The association's icon is the program's own (index 0 of the rows).
  return {type.mimeType, type.description, type.pattern, IconPng()};
}
#endif

// The desktop's side of an association, on Linux. Its failures are shown in the
// default error report without ending the step that runs it, since the registry's
// side is already complete.
void DesktopRegister(QWidget* owner, const FileClass& type) {
#ifndef _WIN32
  try {
    platform::RegisterFileType(DesktopEntry(), DesktopType(type));
  } catch (const platform::AppError& e) {
    platform::ShowErrorReport(e, owner);
  }
#else
  (void)owner;
  (void)type;
#endif
}

void DesktopUnregister(QWidget* owner, const FileClass& type) {
#ifndef _WIN32
  try {
    platform::UnregisterFileType(type.mimeType);
  } catch (const platform::AppError& e) {
    platform::ShowErrorReport(e, owner);
  }
#else
  (void)owner;
  (void)type;
#endif
}

}  // namespace

QString TfmMain::RememberedFolder(const char* kind) const {
  try {
    Registry reg;
    if (!reg.OpenKey(kSettingsKey, false) || !reg.ValueExists(kind) ||
        reg.GetDataType(kind) != platform::RegistryDataType::kString)
      return {};
    const std::string folder = reg.ReadString(kind);
    return platform::DirectoryExists(folder) ? platform::FromLocalPath(folder) : QString();
  } catch (const platform::AppError&) {
    return {};
  }
}

void TfmMain::RememberFolder(const char* kind, const QString& folder) {
  // Kept in the system's form, as the dialogs give names and the user reads them.
  if (folder.isEmpty()) return;
  try {
    Registry reg;
    reg.OpenKey(kSettingsKey, true);
    reg.WriteString(kind, platform::LocalPath(platform::SystemPath(folder)));
  } catch (const platform::AppError&) {
  }
}

platform::RecentFiles& TfmMain::Recent() {
  static platform::RecentFiles recent(kSettingsKey);
  return recent;
}

void TfmMain::SettingsStep() {
  Registry reg;
  reg.OpenKey(kSettingsKey, true);
  reg.WriteString("Location", platform::ProgramFolder());
  reg.WriteString("Version", kVersion);
  if (!reg.ValueExists("bWarningShown")) {
    // Written before the box is shown, so that it is shown once even if the program
    // does not get past the box.
    reg.WriteInteger("bWarningShown", 1);
    platform::dialogs().Show(this, platform::MsgType::kWarning, platform::MsgButtons::kOk, kFirstRunWarning);
  }
  // A missing auto-view type leaves the one in memory as it is (and is written as 0);
  // a value no type has is the texture.
  if (reg.ValueExists("xAutoViewType")) {
    const int type = reg.ReadInteger("xAutoViewType");
    Options.AutoViewType = type == 1 || type == 2 ? type : 0;
  } else {
    reg.WriteInteger("xAutoViewType", 0);
  }
  Options.AssocTXD = ReadFlag(reg, "bAssocTXD", 1).value_or(true);
  Options.AssocIMG = ReadFlag(reg, "bAssocIMG", 0).value_or(false);
  reg.CloseKey();
  MakeAssoc();
}

void TfmMain::MakeAssoc() {
  const std::string program = platform::ProgramPath();
  if (Options.AssocTXD) WriteAssociation(kTxdClass, program);
  if (Options.AssocIMG) WriteAssociation(kImgClass, program);
  if (Options.AssocTXD) DesktopRegister(this, kTxdClass);
  if (Options.AssocIMG) DesktopRegister(this, kImgClass);
}

void TfmMain::miOptionsClick() {
  TfmOptions dialog(Options);
  if (dialog.exec() != QDialog::Accepted) return;

  // The stored types: 0 the texture, 1 the alpha channel, 2 the texture with alpha (which
  // a program that knows only the first two shows as the texture).
  Options.AutoViewType = dialog.rbAutoViewAlpha->isChecked() ? 1 : dialog.rbAutoViewWithAlpha->isChecked() ? 2 : 0;
  WriteFlag("xAutoViewType", Options.AutoViewType);

  struct Change {
    QCheckBox* box;
    bool* setting;
    const char* value;
    const FileClass& type;
  };
  for (const Change& c : {Change{dialog.cbFileAssocTXD, &Options.AssocTXD, "bAssocTXD", kTxdClass},
                          Change{dialog.cbFileAssocIMG, &Options.AssocIMG, "bAssocIMG", kImgClass}}) {
    const bool ticked = c.box->isChecked();
    if (ticked == *c.setting) continue;
    if (ticked) {
      WriteFlag(c.value, 1);
      *c.setting = true;
    } else {
      DeleteAssociation(c.type);
      DesktopUnregister(this, c.type);
      WriteFlag(c.value, 0);
      *c.setting = false;
    }
  }
  MakeAssoc();
}

void TfmMain::miShowHelpClick() {
  if (platform::dialogs().Show(this, platform::MsgType::kInformation, platform::MsgButtons::kYesNo, kHelpQuestion) !=
      platform::MsgResult::kYes)
    return;
  // Beside the program in a build tree and a Windows folder; in the documentation folder
  // when installed.
  const std::string readMe = platform::ProgramDocument("ReadMe.txt", GTA_INSTALLED_DOCS "pictorn/");
  if (platform::FileExists(readMe))
    platform::dialogs().OpenTextFileOrShow(this, platform::FromLocalPath(readMe));  // Notepad on Windows
  else
    Error("The Pictorn ReadMe file is missing! (ReadMe.txt)");
}

void TfmMain::miAboutClick() {
  TfmAbout about([this] { miBrindlecotClick(); });
  about.exec();
}

}  // namespace pictorn
