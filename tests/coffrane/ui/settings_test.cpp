// Coffrane's settings, driven through the real main window, options dialog, about box
// and splash: the settings step of a first and a later start, the saving at exit, the
// options dialog's write rules, the .img association (the registry's rows and, on
// Linux, the desktop's files), the splash, help and about. The tests both programs
// share are in tests/support/qt/settings_suite.h; Coffrane's part of them is
// CoffraneProgram.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "coffrane/ui/about.h"
#include "coffrane/ui/main_window.h"
#include "coffrane/ui/options.h"
#include "coffrane/ui/splash.h"
#include "platform/core/desktop_integration.h"
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/qt/scripted_dialogs.h"
#include "resources/resources.h"
#include "tests/support/archive_builder.h"
#include "tests/support/qt/settings_suite.h"

namespace {

using coffrane::TfmAbout;
using coffrane::TfmMain;
using coffrane::TfmOptions;
using coffrane::TfmSplash;
using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;
using platform::Registry;
using platform::RegistryRoot;
using platform::ScriptedDialogs;
using settings_test::ClassKeys;
using settings_test::ImgRows;
using settings_test::InStoreOrder;
using settings_test::Pairs;
using settings_test::ReadText;
using settings_test::Sorted;
using settings_test::UserValue;
using settings_test::UserValues;
using settings_test::WhenShown;
namespace fs = settings_test::fs;

// Shared by the tests below and, through CoffraneProgram::kKey, by the common suite, so both look
// at the same stored rows.
constexpr const char* kKey = "\\SOFTWARE\\Brindlecot\\Coffrane\\";

// Compared whole with the text of the message box, so wording, punctuation and both blank lines
// have to match the program's string to the character.
const QString kWarning =
    "Please backup files before you delete from them!\n\nOnce you have deleted a file theres no going back to the "
    "originals unless you've backed up or extracted them. Reinstalling GTA3 will be the only way to get them "
    "back.\n\nYou have been warned.";

#ifndef _WIN32
// A resource that can't be opened comes back as an empty array instead of failing here. Its
// callers are the icon comparisons, which are left out on Windows as well.
QByteArray Resource(const char* name) {
  InitCoffraneResources();
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
#endif

// The live splash windows.
std::vector<TfmSplash*> Splashes() {
  // Goes through Qt's own list of windows, not through the main window, and doesn't look at
  // visibility: a splash that is closed but not yet destroyed still counts. The pointers are only
  // good until the next deletion, so call this again after one.
  std::vector<TfmSplash*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<TfmSplash*>(w)) out.push_back(s);
  return out;
}

}  // namespace

// What the shared settings tests need to know of Coffrane.
struct CoffraneProgram {
  using Main = TfmMain;
  using Options = TfmOptions;
  using About = TfmAbout;
  static constexpr const char* kProgram = "coffrane";
  static constexpr const char* kName = "Coffrane";
  // The leading :: is needed: a plain kKey here would name the member being declared, not the
  // constant above.
  static constexpr const char* kKey = ::kKey;
  static constexpr const char* kInstalledId = "example.brindlecot.Coffrane";
  static constexpr const char* kFirstType = "application/x-gta3-image-archive";
  static QString kMakerSite() { return coffrane::kMakerSite; }

  static void SetUpApplication() {
    // As the program's main() does.
    InitCoffraneResources();
    // The resources have to be registered before this point, because the icon's files are looked
    // up under the :/coffrane/ path.
    QIcon icon;
    for (int size : {16, 32, 48, 256}) icon.addFile(QString(":/coffrane/MAINICON_%1.png").arg(size));
    QApplication::setWindowIcon(icon);
  }
  static void TearDown() {
    // A test that never fires the timer leaves its splash open with the timer still running.
    // Deleting it keeps it from being counted by the next test's Splashes() or bringing up a
    // window there. Splashes() returns a copy, so the deletions don't disturb the loop.
    for (TfmSplash* s : Splashes()) delete s;
  }

  static QString HelpQuestion() {
    return "The only help available with the release is in the ReadMe file.\nIf you need additional help, use the "
           "forums at Brindlecot\n\nDo you want to open the Coffrane ReadMe file?";
  }
  static QAction* HelpAction(TfmMain& w) { return w.miDoHelp; }
  // F1 runs the same command.
  static void ExpectHelpAction(QAction* help) { EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1)); }

  // Each click flips a box from whatever it was, so after a first start, where both are on, this
  // turns both off. Nothing is confirmed here: pressing Okay or Cancel is left to the caller.
  static void ChangeEverything(TfmOptions* d) {
    d->cbShowSplash->click();
    d->cbFileAssocIMG->click();
  }
  static void ExpectFirstStartState(TfmMain& w) {
    EXPECT_TRUE(w.Options.ShowSplash);
    EXPECT_TRUE(w.Options.AssocIMG);
  }

  static void AfterDamagedStoreStart(settings_test::SettingsTest<CoffraneProgram>& t) {
    t.window_->StartShowing();
    EXPECT_TRUE(t.window_->isVisible()) << "with no settings read, no splash";
    t.Exit();  // the saving step fails the same way and keeps the file too
    // The count covers the start and the exit together, one box for each, so it only holds if the
    // messages aren't cleared in between.
    EXPECT_EQ(t.dialogs_.messages().size(), 2u);
  }

  static QSize kOptionsSize() { return {170, 137}; }
  // Positions are relative to the control's parent, which is why both check boxes stand at 8, 16:
  // each is measured inside its own group box. The outer size follows from the groups' width and
  // the 8-pixel margins, 8 + 154 + 8 = 170, and from the buttons, 104 + 25 + 8 = 137.
  static std::vector<settings_test::ControlPlace> OptionsPlaces(TfmOptions* d) {
    return {
        {d->gbGeneral, {8, 8, 154, 41}, " General "},
        {d->cbShowSplash, {8, 16, 137, 17}, "Show Splash Screen"},
        {d->gbFileAssociation, {8, 56, 154, 41}, " File Association "},
        {d->cbFileAssocIMG, {8, 16, 137, 17}, "GTA3 IMG Archives"},
        {d->bnOk, {8, 104, 75, 25}, "Okay"},
        {d->bnCancel, {88, 104, 75, 25}, "Cancel"},
    };
  }
  // Each pair is the check box first, then the group box expected to hold it.
  static std::vector<std::pair<QWidget*, QWidget*>> OptionsGroups(TfmOptions* d) {
    return {{d->cbShowSplash, d->gbGeneral}, {d->cbFileAssocIMG, d->gbFileAssociation}};
  }
  // The association group, Okay, Cancel, the general group.
  static std::vector<QWidget*> OptionsTabOrder(TfmOptions* d) {
    return {d->cbFileAssocIMG, d->bnOk, d->bnCancel, d->cbShowSplash};
  }
  static void ExpectOptionsDesign(TfmOptions* d) {
    EXPECT_EQ(d->objectName(), "fmOptions");
    // The focus starts, drawn, on the first stop of the tab order.
    EXPECT_EQ(d->focusWidget(), d->cbFileAssocIMG);
    // Qt sets this attribute on a window when the focus was moved by keyboard, and many styles
    // draw the focus frame only then. Checking focusWidget() alone would miss a focus that is
    // there but not drawn.
    EXPECT_TRUE(d->testAttribute(Qt::WA_KeyboardFocusChange));
    // Centred on the screen by its outer size.
    const QSize screen = d->screen()->geometry().size();
    const QRect outer = d->frameGeometry();
    // One pixel of tolerance covers the two ways of rounding. With a screen 800 wide and a window
    // 171 wide, halving each gives 400 - 85 = 315, while halving the difference gives 629 / 2 =
    // 314.
    EXPECT_NEAR(outer.x(), screen.width() / 2 - outer.width() / 2, 1);
    EXPECT_NEAR(outer.y(), screen.height() / 2 - outer.height() / 2, 1);
  }

  static settings_test::AboutDesign kAboutDesign() {
    return {"Coffrane v1.3 - About", {208, 117}, {48, 8, 145, 81}, 6, 2, {48, 96, 145, 13}};
  }
  static void ExpectAboutDesign(TfmAbout* a) {
    EXPECT_EQ(a->objectName(), "fmAbout");
    EXPECT_TRUE(a->windowFlags() & Qt::Tool);
    EXPECT_TRUE(a->lblAbout->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(a->lblURL->palette().color(QPalette::WindowText), QColor(Qt::blue));
  }
};

namespace {

// Tests here follow one order: seed the store, call Start(), which runs the settings step, then
// StartShowing() if the splash or the main window's showing matters, and Exit() if the saved
// values do. Seeding after Start() would come too late for that start to read it.
class CoffraneSettingsTest : public settings_test::SettingsTest<CoffraneProgram> {
 protected:
  // A later start's settings: the warning seen, the given flags.
  void SeedReturning(int showSplash, int assocImg) {
    // The flags are plain ints, not bools, so that values other than 0 and 1 can be stored: -1 is
    // seeded as "dword:-1", which OnlyAStoredOneIsOn relies on.
    Seed({{"bShowSplash", "dword:" + std::to_string(showSplash)},
          {"bWarningShown", "dword:1"},
          {"bAssocIMG", "dword:" + std::to_string(assocImg)}});
  }
  // Pictorn's .img association, as Pictorn writes it, on Linux with a desktop entry.
  std::string WritePictornAssociation() {
    const std::string pictorn = (sandbox_.root() / "pictorn").string();
    settings_test::WriteClassRows(ImgRows(pictorn, 0));
    Registry classes(RegistryRoot::kClasses);
    // Adds a key beyond the rows ImgRows() gives, so a later removal has to take whole subtrees
    // and not just the keys Coffrane writes itself.
    classes.OpenKey("\\GTA3.ImageArchive\\shell\\View\\command", true);  // a subkey of its own
#ifndef _WIN32
    platform::RegisterFileType({"brindlecot-pictorn", "Pictorn", "", pictorn, ""},
                               {"application/x-gta3-image-archive", "GTA3 image archive", "*.img", ""});
#endif
    return pictorn;
  }

  // Fires the splash's timer now instead of after its 2000 ms.
  static void FireSplashTimer(TfmSplash* splash) {
    // ASSERT_TRUE returns from this helper only, not from the test that called it. If the timer
    // isn't running, the timeout is never sent and the caller's next expectations fail too.
    ASSERT_TRUE(splash->tmrClose->isActive());
    // Emits the timer's signal by name, so the connected slots run at once, as they would when the
    // time is up.
    QMetaObject::invokeMethod(splash->tmrClose, "timeout");
    // An object given to deleteLater() is destroyed only when its deferred-delete event is
    // delivered, and no event loop runs here to do that. The null receiver means the events of all
    // objects. After this call the caller's splash pointer may dangle.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Nothing is seeded, so the store is empty and the values checked here are the program's own
// defaults. The same expected rows are used again at exit.
TEST_F(CoffraneSettingsTest, FirstStartWarnsOnceStoresDefaultsRegistersImgAndSavesAtExit) {
  TfmMain& w = Start();
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  const platform::MessageRequest warning = dialogs_.messages()[0];
  EXPECT_EQ(warning.type, MsgType::kWarning);
  EXPECT_EQ(warning.buttons, MsgButtons::kOk);
  EXPECT_EQ(warning.text, kWarning);
  EXPECT_EQ(dialogs_.storedAtBox, std::vector<bool>{true}) << "the value is stored before the box shows";

  const Pairs atStart = {{"bShowSplash", "dword:1"},
                         {"Location", sandbox_.programFolder()},
                         {"Version", "1.3"},
                         {"bWarningShown", "dword:1"},
                         {"bAssocIMG", "dword:1"}};
  // Both sides are put into the store's order or sorted before comparing, so these checks pin
  // which rows exist and what they hold, not the order they were written in.
  EXPECT_EQ(UserValues(kKey), InStoreOrder(atStart));
  EXPECT_TRUE(w.Options.ShowSplash);
  EXPECT_TRUE(w.Options.AssocIMG);
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(ImgRows(sandbox_.programPath(), 1)));

#ifndef _WIN32
  // The Linux desktop opens archives with the program, with the document icon for the type.
  const std::string entry = ReadText(sandbox_.Data("applications/brindlecot-coffrane.desktop"));
  // The closing newline is part of the search text, so nothing may follow %f on the line. The
  // quotes keep a program path with spaces in one piece.
  EXPECT_NE(entry.find("Exec=\"" + sandbox_.programPath() + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/x-gta3-image-archive;\n"), std::string::npos) << entry;
  EXPECT_EQ(QByteArray::fromStdString(
                ReadText(sandbox_.Data("icons/hicolor/48x48/mimetypes/application-x-gta3-image-archive.png"))),
            Resource(":/coffrane/ZIMGICON_48.png"));
  EXPECT_EQ(QByteArray::fromStdString(ReadText(sandbox_.Data("icons/hicolor/48x48/apps/brindlecot-coffrane.png"))),
            Resource(":/coffrane/MAINICON_48.png"));
#endif

  // At the first exit the three texts are written, empty when nothing was used.
  Exit();
  Pairs atExit = atStart;
  // The expected rows at exit are those of the start plus these three, so saving may neither alter
  // nor drop anything written earlier.
  atExit.insert(atExit.end(), {{"LastOpenDir", ""}, {"LastFileDir", ""}, {"LastFindStr", ""}});
  EXPECT_EQ(UserValues(kKey), InStoreOrder(atExit));
  EXPECT_EQ(dialogs_.messages().size(), 1u);
}

TEST_F(CoffraneSettingsTest, LaterStartsReadTheRememberedTextsAndFollowTheProgram) {
  Start();
  Exit();
  // Drops the first start's warning, so that the empty list expected below speaks for the second
  // start alone.
  dialogs_.clear();
  Seed({{"LastOpenDir", "/games/gta3/models"}, {"LastFileDir", "/home/me/mods"}, {"LastFindStr", "road"}});
  // The move comes before the second Start(), so programFolder() and programPath() below give the
  // new place, and the stored location and the association must have been rewritten to it.
  sandbox_.MoveProgram("coffrane", "moved/here");
  TfmMain& w = Start();
  EXPECT_TRUE(dialogs_.messages().empty()) << "the warning is shown once";
  EXPECT_EQ(w.Options.LastOpenDir, "/games/gta3/models");
  EXPECT_EQ(w.Options.LastFileDir, "/home/me/mods");
  EXPECT_EQ(w.Options.LastFindStr, "road");
  EXPECT_EQ(w.Options.SortMode, 0);
  EXPECT_EQ(UserValue(kKey, "Location"), sandbox_.programFolder());
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(ImgRows(sandbox_.programPath(), 1)));

  // What the commands changed meanwhile is written at exit, and only then.
  const std::string before = settings_test::StoredSettings();
  w.Options.LastOpenDir = "/elsewhere";
  // Cleared on purpose: an emptied text has to replace the stored one as an empty value, not be
  // skipped and leave "/home/me/mods" behind.
  w.Options.LastFileDir.clear();
  w.Options.LastFindStr = "tree";
  EXPECT_EQ(settings_test::StoredSettings(), before);
  Exit();
  EXPECT_EQ(UserValue(kKey, "LastOpenDir"), "/elsewhere");
  EXPECT_EQ(UserValue(kKey, "LastFileDir"), "");
  EXPECT_EQ(UserValue(kKey, "LastFindStr"), "tree");
}

TEST_F(CoffraneSettingsTest, ASearchTextWithAccentedLettersIsSavedAndReadBackWhole) {
  TfmMain& first = Start();
  // In memory each accented letter is the single byte 0xE9, its Latin-1 code. The escape ends at
  // the t, which is no hex digit, so the text is three bytes long.
  first.Options.LastFindStr = "\xe9t\xe9";  // as the find dialog keeps it, like the entry names
  Exit();
  // The store holds the same text as UTF-8, where each 0xE9 becomes the two bytes C3 A9: three
  // bytes in memory, five here.
  EXPECT_EQ(UserValue(kKey, "LastFindStr"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(dialogs_.messages().size(), 1u) << "only the first-run warning, no error at exit";
  TfmMain& second = Start();
  EXPECT_EQ(second.Options.LastFindStr, "\xe9t\xe9");
}

TEST_F(CoffraneSettingsTest, OnlyAStoredOneIsOn) {
  struct Case {
    int showSplash, assocImg;
  };
  // Between them the cases give each flag a 1 and two other values, so a reader that takes any
  // nonzero number as on would fail with 2 or -1.
  for (const Case c : {Case{0, 1}, Case{2, -1}, Case{1, 2}}) {
    SCOPED_TRACE(std::to_string(c.showSplash) + "," + std::to_string(c.assocImg));
    // The first case writes the association. Without deleting its keys, the cases with the flag
    // off would still find them and the emptiness check would fail.
    Registry(RegistryRoot::kClasses).DeleteKey("\\GTA3.ImageArchive");
    Registry(RegistryRoot::kClasses).DeleteKey("\\.img");
    SeedReturning(c.showSplash, c.assocImg);
    TfmMain& w = Start();
    EXPECT_EQ(w.Options.ShowSplash, c.showSplash == 1);
    EXPECT_EQ(w.Options.AssocIMG, c.assocImg == 1);
    EXPECT_EQ(ClassKeys().empty(), c.assocImg != 1) << "no .img keys are written while it is off";
    // The ticks are copied out and checked after RunOptions() returns. Cancel is used because Okay
    // would rewrite the association when it is on.
    bool splashTicked = false, assocTicked = false;
    RunOptions([&](TfmOptions* d) {
      splashTicked = d->cbShowSplash->isChecked();
      assocTicked = d->cbFileAssocIMG->isChecked();
      d->bnCancel->click();
    });
    EXPECT_EQ(splashTicked, c.showSplash == 1);
    EXPECT_EQ(assocTicked, c.assocImg == 1);
  }
}

TEST_F(CoffraneSettingsTest, TheSplashShowsTwoSecondsThenTheMainWindowWithTheArchiveListed) {
  coffrane::test::ArchiveBuilder archive;
  const std::string img = archive.Add("road.dff").Add("road.txd", 2).Write("gta3.img");
  TfmMain& w = Start({"coffrane", QString::fromStdString(img)});
  w.StartShowing();

  const std::vector<TfmSplash*> splashes = Splashes();
  ASSERT_EQ(splashes.size(), 1u);
  TfmSplash* splash = splashes[0];
  EXPECT_EQ(splash->objectName(), "fmSplash");
  EXPECT_TRUE(splash->isVisible());
  EXPECT_FALSE(w.isVisible()) << "the main window waits for the splash";
  EXPECT_EQ(w.RowCount(), 2) << "the command-line archive is listed before the main window shows";
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_TRUE(splash->autoFillBackground());
  EXPECT_EQ(splash->imgSplash->geometry(), QRect(1, 1, 256, 128));
  // The picture is 256 by 128 and sits at 1, 1, so with a one-pixel frame on each side the window
  // comes to 258 by 130.
  EXPECT_EQ(splash->imgSplash->pixmap().size(), QSize(256, 128));
  EXPECT_EQ(splash->size(), QSize(258, 130));
  const QSize screen = splash->screen()->geometry().size();
  const QRect outer = splash->frameGeometry();
  EXPECT_EQ(outer.topLeft(), QPoint(screen.width() / 2 - outer.width() / 2, screen.height() / 2 - outer.height() / 2))
      << "centred by its final size";
  // The one-pixel frame is black all round the picture.
  const QImage shot = splash->grab().toImage();
  // The four corners and one point on each side. Pixels count from 0, so the last column of 258 is
  // 257 and the last row of 130 is 129.
  for (const QPoint p : {QPoint(0, 0), QPoint(257, 0), QPoint(0, 129), QPoint(257, 129), QPoint(128, 0),
                         QPoint(0, 64), QPoint(257, 64), QPoint(128, 129)})
    EXPECT_EQ(shot.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
  EXPECT_EQ(splash->tmrClose->interval(), 2000);
  EXPECT_TRUE(splash->tmrClose->isSingleShot());

  // QPointer turns null when its object is destroyed, which lets the test ask about the splash
  // after its deletion without touching the raw pointer.
  QPointer<TfmSplash> alive(splash);
  FireSplashTimer(splash);
  EXPECT_TRUE(alive.isNull()) << "the splash is destroyed with its timer";
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.RowCount(), 2);
}

TEST_F(CoffraneSettingsTest, WithoutTheSplashTheMainWindowShowsAtOnce) {
  SeedReturning(0, 0);
  TfmMain& w = Start();
  w.StartShowing();
  EXPECT_TRUE(Splashes().empty()) << "no splash window is created";
  EXPECT_TRUE(w.isVisible());
}

TEST_F(CoffraneSettingsTest, ASplashClosedEarlyStillShowsTheMainWindow) {
  SeedReturning(1, 0);
  TfmMain& w = Start();
  w.StartShowing();
  ASSERT_EQ(Splashes().size(), 1u);
  QPointer<TfmSplash> splash(Splashes()[0]);
  // Leaves the timer alone, so the main window has to appear because of the closing itself. The
  // splash is only destroyed once the deferred deletes are delivered on the next line.
  splash->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(splash.isNull());
}

TEST_F(CoffraneSettingsTest, ARegistryErrorEndsTheSettingsStepButStartUpGoesOn) {
  // The association is stored as on, so the missing class keys below can only come from the step
  // having been cut short, not from the flag.
  Seed({{"bShowSplash", "dword:1"}, {"bWarningShown", "dword:1"}, {"bAssocIMG", "dword:1"}});
  {
    Registry reg;
    reg.OpenKey(kKey, true);
    // Stores a number where the program reads a text, which makes that read fail. The block closes
    // this registry object before Start().
    reg.WriteInteger("LastOpenDir", 5);
  }
  coffrane::test::ArchiveBuilder archive;
  const std::string img = archive.Add("road.dff").Write("gta3.img");
  TfmMain& w = Start({"coffrane", QString::fromStdString(img)});
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kStop);
  EXPECT_EQ(dialogs_.messages()[0].caption, "Coffrane - Brindlecot");
  EXPECT_EQ(dialogs_.messages()[0].text, "Invalid data type for 'LastOpenDir'.");
  EXPECT_TRUE(ClassKeys().empty()) << "MakeAssoc was skipped";
  EXPECT_FALSE(w.Archive.Loaded) << "the command-line archive was skipped";
  EXPECT_EQ(w.windowTitle(), "Coffrane - Brindlecot");
  // Start-up goes on with the splash decision (the flag was read before the error).
  w.StartShowing();
  ASSERT_EQ(Splashes().size(), 1u);
  FireSplashTimer(Splashes()[0]);
  EXPECT_TRUE(w.isVisible());
}

// By keyboard alone: Space ticks the focused box, Tab goes on in the tab order, Return
// presses Okay.
TEST_F(CoffraneSettingsTest, OptionsDialogByKeyboard) {
  TfmMain& w = Start();
  RunOptions([](TfmOptions* d) {
    ASSERT_EQ(d->focusWidget(), d->cbFileAssocIMG);
    // The focused widget is asked for again on each turn, since every Tab moves the focus on and
    // the next key must go to the new holder.
    for (int i = 0; i < 3; ++i) QTest::keyClick(d->focusWidget(), Qt::Key_Tab);  // Okay, Cancel, the splash box
    EXPECT_EQ(d->focusWidget(), d->cbShowSplash);
    QTest::keyClick(d->focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(d->cbShowSplash->isChecked());
    // The key goes to the check box, which has no use for Return, so it reaches the dialog and
    // presses the default button.
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_FALSE(w.Options.ShowSplash);
  EXPECT_TRUE(w.Options.AssocIMG);
}

TEST_F(CoffraneSettingsTest, ConfirmingWithoutChangesWritesNoSettingAndRewritesTheAssociationOnlyWhenOn) {
  // On: the association is written again over whatever changed it.
  Start();
  {
    Registry classes(RegistryRoot::kClasses);
    classes.OpenKey("\\GTA3.ImageArchive\\shell\\Open\\command", false);
    // Damages one row of the association on purpose. With the boxes unchanged, only a full rewrite
    // on Okay can bring the expected rows back.
    classes.WriteString("", "other \"%1\"");
  }
  const Pairs user = UserValues(kKey);
  RunOptions([](TfmOptions* d) { d->bnOk->click(); });
  EXPECT_EQ(UserValues(kKey), user) << "no setting is written";
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(ImgRows(sandbox_.programPath(), 1)));

  // Off, with Pictorn owning .img: nothing of it is written or deleted.
  Exit();
  SeedReturning(1, 0);
  // Clears the rows Coffrane wrote in the first half, so that what stands under .img afterwards is
  // Pictorn's alone.
  Registry(RegistryRoot::kClasses).DeleteKey("\\GTA3.ImageArchive");
  Registry(RegistryRoot::kClasses).DeleteKey("\\.img");
  WritePictornAssociation();
  Start();
  // Taken after Start(), so whatever the start itself writes is not held against the dialog.
  const std::string stored = settings_test::StoredSettings();
  RunOptions([](TfmOptions* d) { d->bnOk->click(); });
  EXPECT_EQ(settings_test::StoredSettings(), stored);
#ifndef _WIN32
  EXPECT_TRUE(fs::exists(sandbox_.Data("applications/brindlecot-pictorn.desktop")));
#endif
}

TEST_F(CoffraneSettingsTest, ChangingTheBoxesWritesJustTheirValues) {
  TfmMain& w = Start();
  const Pairs before = UserValues(kKey);

  // The splash box alone: "bShowSplash" 0, the association rewritten as it stands.
  RunOptions([](TfmOptions* d) {
    d->cbShowSplash->click();
    d->bnOk->click();
  });
  EXPECT_FALSE(w.Options.ShowSplash);
  // Changes one value in the earlier snapshot, so the comparison also shows that every other row
  // stayed as it was.
  Pairs expected = settings_test::With(before, "bShowSplash", "dword:0");
  EXPECT_EQ(UserValues(kKey), expected);
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(ImgRows(sandbox_.programPath(), 1)));

  // Pictorn registers .img afterwards; unticking the box in Coffrane still removes the
  // whole association, its keys with all their subkeys and the desktop's side.
  WritePictornAssociation();
  RunOptions([](TfmOptions* d) {
    // The box follows Coffrane's own setting, so it is still ticked although the rows now point to
    // Pictorn. Were it unticked, the click below would turn the association on instead of off.
    EXPECT_TRUE(d->cbFileAssocIMG->isChecked());
    d->cbFileAssocIMG->click();
    d->bnOk->click();
  });
  EXPECT_FALSE(w.Options.AssocIMG);
  // Builds on the previous step's expectation, so the splash value must still be 0 here.
  expected = settings_test::With(expected, "bAssocIMG", "dword:0");
  EXPECT_EQ(UserValues(kKey), expected);
  EXPECT_TRUE(ClassKeys().empty());
#ifndef _WIN32
  EXPECT_FALSE(fs::exists(sandbox_.Data("applications/brindlecot-pictorn.desktop")));
  EXPECT_FALSE(fs::exists(sandbox_.Data("applications/brindlecot-coffrane.desktop")));
  EXPECT_FALSE(fs::exists(sandbox_.Data("mime/packages/brindlecot-application-x-gta3-image-archive.xml")));
#endif

  // Ticking both again.
  RunOptions([](TfmOptions* d) {
    d->cbShowSplash->click();
    d->cbFileAssocIMG->click();
    d->bnOk->click();
  });
  EXPECT_TRUE(w.Options.ShowSplash);
  EXPECT_TRUE(w.Options.AssocIMG);
  // Equal to the snapshot from before any change: two rounds through the dialog leave no extra or
  // missing row.
  EXPECT_EQ(UserValues(kKey), before);
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(ImgRows(sandbox_.programPath(), 1)));
#ifndef _WIN32
  EXPECT_TRUE(fs::exists(sandbox_.Data("applications/brindlecot-coffrane.desktop")));
#endif
}

}  // namespace

namespace settings_test {
// Has to stand in the namespace where the suite is declared, because the macro refers to names
// generated there. It runs each shared test once with CoffraneProgram as its type.
INSTANTIATE_TYPED_TEST_SUITE_P(Coffrane, ProgramSettings, CoffraneProgram);
}  // namespace settings_test
