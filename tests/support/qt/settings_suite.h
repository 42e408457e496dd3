// The settings tests both programs share, driven through a program's real main window,
// options dialog and about box. A program's test file describes the program in a small
// struct and instantiates the suite with it:
//
//   struct Program {
//     using Main, Options, About;                  // its window classes
//     static constexpr const char* kProgram;       // its file name ("pictorn")
//     static constexpr const char* kName;          // its name in texts ("Pictorn")
//     static constexpr const char* kKey;           // its key in the current user's store
//     static constexpr const char* kInstalledId;   // the desktop entry its package installs
//     static constexpr const char* kFirstType;     // the MIME type a first start associates
//     static QString HelpQuestion();               // the help command's question
//     static QAction* HelpAction(Main&);           // the help command
//     static void ExpectHelpAction(QAction*);      // its own checks of that command
//     static QString kMakerSite();                 // the site the about box opens
//     static void SetUpApplication();              // what its main() does first
//     static void TearDown();                      // windows left behind (its splash)
//     static void ChangeEverything(Options*);      // every control changed
//     static void ExpectFirstStartState(Main&);    // its settings as a first start leaves them
//     static QSize kOptionsSize();                 // the options dialog's size
//     static std::vector<ControlPlace> OptionsPlaces(Options*);  // its controls' places
//     static std::vector<std::pair<QWidget*, QWidget*>> OptionsGroups(Options*);  // control, group
//     static std::vector<QWidget*> OptionsTabOrder(Options*);   // its tab order
//     static void ExpectOptionsDesign(Options*);   // what else only this dialog has
//     static AboutDesign kAboutDesign();           // the about box's title, size, places
//     static void ExpectAboutDesign(About*);       // what else only this about box has
//     static void AfterDamagedStoreStart(SettingsTest<Program>&);  // the rest of that start
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, ProgramSettings, Program);
//
// What really differs between the programs stays in their own test files, as tests of a
// fixture derived from SettingsTest<Program>.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/qt/settings_fixture.h"

namespace settings_test {

inline Pairs Sorted(Pairs p) {
  std::sort(p.begin(), p.end());
  return p;
}
inline Pairs Join(Pairs a, const Pairs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return Sorted(a);
}

// The shell's rows of the .img association as a program writes them.
inline Pairs ImgRows(const std::string& program, int icon) {
  return {{".img", "GTA3.ImageArchive"},
          {"GTA3.ImageArchive", ""},
          {"GTA3.ImageArchive\\DefaultIcon", program + "," + std::to_string(icon)},
          {"GTA3.ImageArchive\\shell", "Open"},
          {"GTA3.ImageArchive\\shell\\Open", ""},
          {"GTA3.ImageArchive\\shell\\Open\\command", OpenCommand(program)}};
}

// Writes rows under the shell's classes: each key, with its default value when given.
inline void WriteClassRows(const Pairs& rows) {
  platform::Registry classes(platform::RegistryRoot::kClasses);
  for (const auto& [key, value] : rows) {
    classes.OpenKey("\\" + key, true);
    if (!value.empty()) classes.WriteString("", value);
  }
}

// Values of a key of the current user's store: "dword:N" for integers, else text.
inline void SeedValues(const std::string& key, const Pairs& values) {
  platform::Registry reg;
  reg.OpenKey(key, true);
  for (const auto& [name, value] : values) {
    if (value.rfind("dword:", 0) == 0)
      reg.WriteInteger(name, std::stoi(value.substr(6)));
    else
      reg.WriteString(name, value);
  }
}

// Records, at each message box, whether the first-run value was already stored.
class ProbingDialogs : public platform::ScriptedDialogs {
 public:
  explicit ProbingDialogs(std::string key) : key_(std::move(key)) {}
  platform::MsgResult Message(QWidget* owner, const platform::MessageRequest& request) override {
    try {
      platform::Registry reg;
      storedAtBox.push_back(reg.OpenKey(key_, false) && reg.ValueExists("bWarningShown"));
    } catch (const platform::RegistryError&) {
      storedAtBox.push_back(false);
    }
    return ScriptedDialogs::Message(owner, request);
  }
  std::vector<bool> storedAtBox;

 private:
  std::string key_;
};

// A program's main window in a sandbox of the test's own, with every dialog answered.
template <typename Program>
class SettingsTest : public ::testing::Test {
 public:
  using Main = typename Program::Main;
  using Options = typename Program::Options;

  void SetUp() override { Program::SetUpApplication(); }
  void TearDown() override {
    window_.reset();
    Program::TearDown();
  }

  Main& Start(QStringList args = {Program::kProgram}) {
    window_.reset();
    window_ = std::make_unique<Main>(args);
    return *window_;
  }
  // Ends the run as the program does: the main window is destroyed.
  void Exit() { window_.reset(); }

  void Seed(const Pairs& values) { SeedValues(Program::kKey, values); }

  // Runs Tools > Options, letting answer work the dialog while it is shown.
  void RunOptions(std::function<void(Options*)> answer) {
    WhenShown<Options>(std::move(answer));
    window_->miOptions->trigger();
  }

  Sandbox sandbox_{Program::kProgram};
  ProbingDialogs dialogs_{Program::kKey};
  std::unique_ptr<Main> window_;
};

// The places and texts of a program's about box.
struct AboutDesign {
  QString title;
  QSize size;
  QRect about;        // the credits' label
  int lines;          // the credits' lines
  int copyrightLine;  // the line with the copyright, followed by an empty one
  QRect url;          // the site's label
};

template <typename Program>
class ProgramSettings : public SettingsTest<Program> {};

TYPED_TEST_SUITE_P(ProgramSettings);

TYPED_TEST_P(ProgramSettings, CancellingOrClosingTheDialogChangesNothing) {
  using Options = typename TypeParam::Options;
  auto& w = this->Start();
  const std::string stored = StoredSettings();
  const std::function<void(Options*)> ways[] = {
      [](Options* d) { d->bnCancel->click(); },
      [](Options* d) { d->close(); },  // by the window frame
      [](Options* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); },
      [](Options* d) {
        d->bnCancel->setFocus();
        QTest::keyClick(d->bnCancel, Qt::Key_Return);  // the focused button, not the default
      },
  };
  for (const auto& finish : ways) {
    this->RunOptions([&](Options* d) {
      TypeParam::ChangeEverything(d);
      finish(d);
    });
    EXPECT_EQ(StoredSettings(), stored);
    TypeParam::ExpectFirstStartState(w);
  }
}

TYPED_TEST_P(ProgramSettings, ADamagedStoreIsReportedAndKept) {
#ifdef _WIN32
  GTEST_SKIP() << "a damaged file store; Windows keeps the settings in the system registry";
#else
  const std::string damaged = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\SOFTWARE]\n\"x\"=oops\n";
  const std::string file = platform::RegistryFilePath(platform::RegistryRoot::kCurrentUser);
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file) << damaged;
  this->Start();
  ASSERT_EQ(this->dialogs_.messages().size(), 1u);
  EXPECT_EQ(this->dialogs_.messages()[0].type, platform::MsgType::kStop);
  EXPECT_NE(this->dialogs_.messages()[0].text.indexOf("is damaged"), -1)
      << this->dialogs_.messages()[0].text.toStdString();
  TypeParam::AfterDamagedStoreStart(*this);
  EXPECT_EQ(ReadText(file), damaged);
#endif
}

TYPED_TEST_P(ProgramSettings, HelpOpensTheReadMeOfTheProgramsFolder) {
  using platform::MsgButtons;
  using platform::MsgResult;
  using platform::MsgType;
  using platform::ScriptedDialogs;
  auto& dialogs = this->dialogs_;
  QAction* help = TypeParam::HelpAction(this->Start());
  TypeParam::ExpectHelpAction(help);
  dialogs.clear();
  // No: nothing more.
  dialogs.AnswerMessage(MsgResult::kNo);
  help->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, MsgType::kInformation);
  EXPECT_EQ(dialogs.messages()[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(dialogs.messages()[0].text, TypeParam::HelpQuestion());

  // Yes without a ReadMe: the error box.
  dialogs.clear();
  dialogs.AnswerMessage(MsgResult::kYes);
  help->trigger();
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[1].type, MsgType::kError);
  EXPECT_EQ(dialogs.messages()[1].buttons, MsgButtons::kOk);
  EXPECT_EQ(dialogs.messages()[1].text, QString("The %1 ReadMe file is missing! (ReadMe.txt)").arg(TypeParam::kName));

  // Yes with a ReadMe: the desktop opens it.
  std::ofstream(this->sandbox_.programFolder() + "ReadMe.txt") << "help";
  dialogs.clear();
  dialogs.AnswerMessage(MsgResult::kYes);
  help->trigger();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Shown::Kind::kShellOpen);
  EXPECT_EQ(dialogs.shown()[1].target.toStdString(), this->sandbox_.programFolder() + "ReadMe.txt");
}

// Installed, the program's ReadMe lies in the documentation folder, which Help finds
// from the program's folder; one beside the program still comes first.
TYPED_TEST_P(ProgramSettings, HelpFindsTheReadMeOfAnInstalledProgram) {
  using platform::MsgResult;
  using platform::ScriptedDialogs;
  this->sandbox_.MoveProgram(TypeParam::kProgram, "usr/bin");
  const fs::path docs = fs::path(this->sandbox_.programFolder() + GTA_INSTALLED_DOCS).lexically_normal();
  fs::create_directories(docs / TypeParam::kProgram);
  const std::string installed = (docs / TypeParam::kProgram / "ReadMe.txt").string();
  std::ofstream(installed) << "help";
  QAction* help = TypeParam::HelpAction(this->Start());
  const std::string beside = this->sandbox_.programFolder() + "ReadMe.txt";
  for (const std::string& expected : {installed, beside}) {
    if (expected == beside) std::ofstream(beside) << "help";
    this->dialogs_.clear();
    this->dialogs_.AnswerMessage(MsgResult::kYes);
    help->trigger();
    ASSERT_EQ(this->dialogs_.shown().size(), 2u);
    EXPECT_EQ(this->dialogs_.shown()[1].kind, ScriptedDialogs::Shown::Kind::kShellOpen);
    EXPECT_EQ(fs::path(this->dialogs_.shown()[1].target.toStdString()).lexically_normal(),
              fs::path(expected).lexically_normal());
    EXPECT_EQ(this->dialogs_.shown()[1].target.toStdString().find(".."), std::string::npos);
  }
}

// Run from a build tree the association writes the desktop entry and the type into the
// user's folders; the installed program, whose package has them, only becomes the
// type's default, and takes away what the build tree's run wrote for the type.
TYPED_TEST_P(ProgramSettings, AnInstalledProgramsAssociationOnlySetsTheDefault) {
#ifdef _WIN32
  GTEST_SKIP() << "the Linux desktop's entries";
#else
  const std::string program = TypeParam::kProgram;
  std::string typeFile = TypeParam::kFirstType;
  std::replace(typeFile.begin(), typeFile.end(), '/', '-');
  const fs::path userEntry = this->sandbox_.Data("applications/brindlecot-" + program + ".desktop");
  const fs::path userType = this->sandbox_.Data("mime/packages/brindlecot-" + typeFile + ".xml");
  const fs::path mimeApps = this->sandbox_.root() / "config" / "mimeapps.list";
  this->Start();
  EXPECT_TRUE(fs::exists(userEntry));
  EXPECT_TRUE(fs::exists(userType));
  EXPECT_NE(ReadText(mimeApps.string()).find(std::string(TypeParam::kFirstType) + "=brindlecot-" + program),
            std::string::npos);

  // The package's layout: <prefix>/bin/<program> and its entry in <prefix>/share.
  this->sandbox_.MoveProgram(program, "usr/bin");
  std::ofstream(this->sandbox_.programPath()).put('#');
  fs::permissions(this->sandbox_.programPath(), fs::perms::owner_all);
  const fs::path share = this->sandbox_.root() / "usr/share";
  fs::create_directories(share / "applications");
  std::ofstream(share / "applications" / (std::string(TypeParam::kInstalledId) + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=" << TypeParam::kName << "\nExec=" << program << " %f\n";
  test_support::ScopedEnvironment environment;
  environment.Set("XDG_DATA_DIRS", share.string());
  environment.Set("PATH", (this->sandbox_.root() / "usr/bin").string());
  this->Start();
  EXPECT_FALSE(fs::exists(userEntry));
  EXPECT_FALSE(fs::exists(userType));
  EXPECT_FALSE(fs::exists(this->sandbox_.Data("applications") / (std::string(TypeParam::kInstalledId) + ".desktop")));
  const std::string list = ReadText(mimeApps.string());
  EXPECT_NE(list.find(std::string(TypeParam::kFirstType) + "=" + TypeParam::kInstalledId + ".desktop\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find("brindlecot-" + program), std::string::npos) << list;
#endif
}

TYPED_TEST_P(ProgramSettings, TheBuildPutsAReadMeBesideTheProgram) {
  const fs::path readMe = fs::path(GTA_APP_DIR) / TypeParam::kProgram / "ReadMe.txt";
  EXPECT_TRUE(fs::exists(readMe));
  EXPECT_GT(fs::file_size(readMe), 1000u);
}

TYPED_TEST_P(ProgramSettings, OptionsDialogDesign) {
  this->Start();
  this->RunOptions([](typename TypeParam::Options* d) {
    EXPECT_EQ(d->windowTitle(), "Options");
    EXPECT_TRUE(d->windowFlags() & Qt::Tool);
    EXPECT_EQ(d->size(), TypeParam::kOptionsSize());
    ExpectPlaces(TypeParam::OptionsPlaces(d));
    for (const auto& [control, group] : TypeParam::OptionsGroups(d))
      EXPECT_EQ(control->parentWidget(), group) << control->objectName().toStdString();
    EXPECT_TRUE(d->bnOk->isDefault());
    EXPECT_FALSE(d->bnCancel->isDefault());
    const std::vector<QWidget*> controls = TypeParam::OptionsTabOrder(d);
    EXPECT_EQ(TabChain(controls), controls);
    TypeParam::ExpectOptionsDesign(d);
    d->bnCancel->click();
  });
}

TYPED_TEST_P(ProgramSettings, AboutBoxShowsTheCreditsAndOpensTheSite) {
  using About = typename TypeParam::About;
  this->Start();
  this->dialogs_.clear();
  WhenShown<About>([](About* a) {
    const AboutDesign design = TypeParam::kAboutDesign();
    EXPECT_EQ(a->windowTitle(), design.title);
    EXPECT_EQ(a->size(), design.size);
    EXPECT_EQ(a->imgIcon->geometry(), QRect(8, 8, 32, 32));
    EXPECT_FALSE(a->imgIcon->pixmap().isNull());
    EXPECT_EQ(a->lblAbout->geometry(), design.about);
    const QStringList lines = a->lblAbout->text().split('\n');
    ASSERT_EQ(lines.size(), design.lines);
    EXPECT_TRUE(lines[design.copyrightLine].contains(QString::fromUtf8("\u00A9 2002 Brindlecot")));
    EXPECT_TRUE(lines[design.copyrightLine + 1].isEmpty());
    EXPECT_EQ(a->lblURL->geometry(), design.url);
    EXPECT_TRUE(a->lblURL->font().underline());
    EXPECT_EQ(a->lblURL->cursor().shape(), Qt::PointingHandCursor);
    TypeParam::ExpectAboutDesign(a);
    QTest::mouseClick(a->lblURL, Qt::LeftButton);
    a->close();
  });
  this->window_->miAbout->trigger();
  ASSERT_EQ(this->dialogs_.shown().size(), 1u);
  EXPECT_EQ(this->dialogs_.shown()[0].kind, platform::ScriptedDialogs::Shown::Kind::kShellOpen);
  EXPECT_EQ(this->dialogs_.shown()[0].target, TypeParam::kMakerSite());
}

REGISTER_TYPED_TEST_SUITE_P(ProgramSettings, CancellingOrClosingTheDialogChangesNothing, ADamagedStoreIsReportedAndKept,
                            HelpOpensTheReadMeOfTheProgramsFolder, HelpFindsTheReadMeOfAnInstalledProgram,
                            AnInstalledProgramsAssociationOnlySetsTheDefault, TheBuildPutsAReadMeBesideTheProgram,
                            OptionsDialogDesign, AboutBoxShowsTheCreditsAndOpensTheSite);

}  // namespace settings_test
