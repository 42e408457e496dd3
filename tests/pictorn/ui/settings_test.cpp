// Pictorn's settings, driven through the real main window, options dialog and about box:
// the settings step of a first and a later start, the options dialog's write rules,
// the associations (the registry's rows and, on Linux, the desktop's files), help and
// about. The tests both programs share are in tests/support/qt/settings_suite.h;
// Pictorn's part of them is PictornProgram.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <memory>

#include "pictorn/ui/about.h"
#include "pictorn/ui/app_icon.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/options.h"
#include "pictorn/ui/picture_view.h"
#include "platform/core/desktop_integration.h"
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/qt/settings_suite.h"
#include "tests/support/txd_fixture.h"

namespace {

using pictorn::TfmAbout;
using pictorn::TfmMain;
using pictorn::TfmOptions;
using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;
using platform::Registry;
using platform::RegistryRoot;
using platform::ScriptedDialogs;
using settings_test::ClassKeys;
using settings_test::ImgRows;
using settings_test::InStoreOrder;
using settings_test::Join;
using settings_test::Pairs;
using settings_test::Sorted;
using settings_test::UserValue;
using settings_test::UserValues;
using settings_test::WhenShown;

// PictornSettingsTest passes this key to UserValues() and UserValue(), and PictornProgram hands
// the same string to the shared suite, so both read one place in the registry.
constexpr const char* kKey = "\\SOFTWARE\\Brindlecot\\Pictorn\\";

// Compared with the box's text as a whole, so the spelling, the spaces and the blank lines have to
// match what the program shows, character for character.
const QString kWarning =
    "Please backup files before you import into them!\n\nOnce you have imported a texture theres no going back to "
    "the originals unless you backed up or exported them. Reinstalling GTA3 will be the only way to get them "
    "back.\n\nYou have been warned.";

}  // namespace

// What the shared settings tests need to know of Pictorn.
struct PictornProgram {
  using Main = TfmMain;
  using Options = TfmOptions;
  using About = TfmAbout;
  static constexpr const char* kProgram = "pictorn";
  static constexpr const char* kName = "Pictorn";
  // The leading :: is needed: inside the struct a plain kKey would name this member itself and not
  // the constant at the top.
  static constexpr const char* kKey = ::kKey;
  static constexpr const char* kInstalledId = "example.brindlecot.Pictorn";
  static constexpr const char* kFirstType = "application/x-gta3-texture-dictionary";
  static QString kMakerSite() { return pictorn::kMakerSite; }

  static void SetUpApplication() {
    QApplication::setWindowIcon(pictorn::PictornIcon());  // as the program's main() does
  }
  // Hooks with an empty body, here and below, mean that Pictorn has nothing to add at that point
  // of a shared test.
  static void TearDown() {}

  static QString HelpQuestion() {
    return "Sorry, theres no proper help with this version.\nThe only help available is in the ReadMe file.\n\n"
           "Do you want to open the Pictorn ReadMe file?";
  }
  static QAction* HelpAction(TfmMain& w) { return w.miShowHelp; }
  static void ExpectHelpAction(QAction*) {}

  // Assumes the dialog shows the first-start state, because click() on a check box toggles it:
  // type 0 becomes 1, .txd goes from on to off and .img from off to on. From another state the
  // same clicks could leave a setting as it was.
  static void ChangeEverything(TfmOptions* d) {
    d->rbAutoViewAlpha->click();
    d->cbFileAssocTXD->click();
    d->cbFileAssocIMG->click();
  }
  static void ExpectFirstStartState(TfmMain& w) {
    EXPECT_EQ(w.Options.AutoViewType, 0);
    EXPECT_TRUE(w.Options.AssocTXD);
    EXPECT_FALSE(w.Options.AssocIMG);
  }

  static void AfterDamagedStoreStart(settings_test::SettingsTest<PictornProgram>&) {}

  // The outer size follows from the places below: the group boxes end at 8 + 154 = 162 and leave a
  // margin of 8 to 170, and the buttons end at 152 + 25 = 177, again 8 short of 185.
  static QSize kOptionsSize() { return {170, 185}; }
  // A control's rectangle is relative to its parent: the first radio button and the first check
  // box both stand at (8, 16), each inside its own group box. The ampersand in the third caption
  // makes Alt+W its mnemonic, which the test of the texture with alpha relies on.
  static std::vector<settings_test::ControlPlace> OptionsPlaces(TfmOptions* d) {
    return {
        {d->gbAutoViewType, {8, 8, 154, 73}, " Auto-View Type "},
        {d->rbAutoViewTexture, {8, 16, 137, 17}, "Texture"},
        {d->rbAutoViewAlpha, {8, 32, 137, 17}, "Alpha"},
        {d->rbAutoViewWithAlpha, {8, 48, 137, 17}, "Texture &with alpha"},
        {d->gbFileAssociation, {8, 88, 154, 57}, " File Association "},
        {d->cbFileAssocTXD, {8, 16, 137, 17}, "Texture Dictionaries"},
        {d->cbFileAssocIMG, {8, 32, 137, 17}, "GTA3 Image Archives"},
        {d->bnOk, {8, 152, 75, 25}, "Okay"},
        {d->bnCancel, {88, 152, 75, 25}, "Cancel"},
    };
  }
  // Pairs a control with the group box that holds it. The parent matters for more than looks: by
  // default Qt makes radio buttons exclude one another only among those with the same parent.
  static std::vector<std::pair<QWidget*, QWidget*>> OptionsGroups(TfmOptions* d) {
    return {{d->rbAutoViewTexture, d->gbAutoViewType},
            {d->rbAutoViewWithAlpha, d->gbAutoViewType},
            {d->cbFileAssocIMG, d->gbFileAssociation}};
  }
  // The auto-view group, the association group, Okay, Cancel.
  static std::vector<QWidget*> OptionsTabOrder(TfmOptions* d) {
    // All three radio buttons are in the chain, though pressing Tab stops only at the checked one,
    // as OptionsDialogByKeyboard shows.
    return {d->rbAutoViewTexture, d->rbAutoViewAlpha, d->rbAutoViewWithAlpha,
            d->cbFileAssocTXD,    d->cbFileAssocIMG,  d->bnOk,
            d->bnCancel};
  }
  static void ExpectOptionsDesign(TfmOptions*) {}

  // Both rectangles start at 48 and are 145 wide. The lower one ends at 80 + 13 = 93, which leaves
  // 8 to the height of 101.
  static settings_test::AboutDesign kAboutDesign() {
    return {"Pictorn - About", {208, 101}, {48, 8, 145, 65}, 5, 1, {48, 80, 145, 13}};
  }
  static void ExpectAboutDesign(TfmAbout*) {}
};

namespace {

// The sandbox, the recorded dialogs, the window and the helpers Start(), Seed() and RunOptions()
// come from the shared fixture; only the expected .txd rows are Pictorn's own.
class PictornSettingsTest : public settings_test::SettingsTest<PictornProgram> {
 protected:
  // The first row leads from the extension to the class name, and the rest describe that class.
  // The program's path goes into the icon and the open command, so a caller passes the path that
  // is valid at that moment: "/a/pictorn" gives the icon "/a/pictorn,0".
  Pairs TxdRows(const std::string& program) const {
    return {{".txd", "GTA3.TextureDictionary"},
            {"GTA3.TextureDictionary", ""},
            {"GTA3.TextureDictionary\\DefaultIcon", program + ",0"},
            {"GTA3.TextureDictionary\\shell", "Open"},
            {"GTA3.TextureDictionary\\shell\\Open", ""},
            {"GTA3.TextureDictionary\\shell\\Open\\command", settings_test::OpenCommand(program)}};
  }
};

TEST_F(PictornSettingsTest, FirstStartWarnsOnceStoresDefaultsAndRegistersTxd) {
  Start();
  // An assertion, not an expectation, since the next line indexes the list and must not run on an
  // empty one.
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  const platform::MessageRequest warning = dialogs_.messages()[0];
  EXPECT_EQ(warning.type, MsgType::kWarning);
  EXPECT_EQ(warning.buttons, MsgButtons::kOk);
  EXPECT_EQ(warning.text, kWarning);
  EXPECT_EQ(dialogs_.storedAtBox, std::vector<bool>{true}) << "the value is stored before the box shows";

  // The whole list is compared, so a missing value fails the test and so does an extra one.
  // Numbers appear with the prefix "dword:", strings as they are.
  EXPECT_EQ(UserValues(kKey), InStoreOrder({{"Location", sandbox_.programFolder()},
                                            {"Version", "1.0b"},
                                            {"bWarningShown", "dword:1"},
                                            {"xAutoViewType", "dword:0"},
                                            {"bAssocTXD", "dword:1"},
                                            {"bAssocIMG", "dword:0"}}));
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(TxdRows(sandbox_.programPath()))) << "no .img keys are written";
  EXPECT_EQ(window_->Options.AutoViewType, 0);
  EXPECT_TRUE(window_->Options.AssocTXD);
  EXPECT_FALSE(window_->Options.AssocIMG);

#ifndef _WIN32
  // The Linux desktop opens dictionaries with the program too.
  const std::string entry = settings_test::ReadText(sandbox_.Data("applications/brindlecot-pictorn.desktop"));
  // The path is in quotes so that a folder name with spaces stays one argument; %f is the desktop
  // entry's placeholder for a single file.
  EXPECT_NE(entry.find("Exec=\"" + sandbox_.programPath() + "\" %f\n"), std::string::npos) << entry;
  // The match runs from the equals sign to the line's end, so it also shows that the image archive
  // type is not claimed while .img is off.
  EXPECT_NE(entry.find("MimeType=application/x-gta3-texture-dictionary;\n"), std::string::npos) << entry;
  EXPECT_TRUE(settings_test::fs::exists(sandbox_.Data("icons/hicolor/48x48/apps/brindlecot-pictorn.png")));
#endif
}

TEST_F(PictornSettingsTest, LaterStartsReadTheSettingsAndFollowTheProgram) {
  Start();
  // Drops the warning recorded by the first start; otherwise the check for no messages below would
  // see it.
  dialogs_.clear();
  // Settings changed since, and the program moved.
  Seed({{"xAutoViewType", "dword:1"}, {"bAssocIMG", "dword:1"}});
  // From here on programFolder() and programPath() give the new place, so the rows expected below
  // differ from those the first start wrote.
  sandbox_.MoveProgram("pictorn", "moved/here");
  Start();
  EXPECT_TRUE(dialogs_.messages().empty()) << "the warning is shown once";
  EXPECT_EQ(window_->Options.AutoViewType, 1);
  EXPECT_TRUE(window_->Options.AssocTXD);
  EXPECT_TRUE(window_->Options.AssocIMG);
  // "Location" is written again at a later start: the first one stored the old folder, and the new
  // one is expected here.
  EXPECT_EQ(UserValues(kKey), InStoreOrder({{"Location", sandbox_.programFolder()},
                                            {"Version", "1.0b"},
                                            {"bWarningShown", "dword:1"},
                                            {"xAutoViewType", "dword:1"},
                                            {"bAssocTXD", "dword:1"},
                                            {"bAssocIMG", "dword:1"}}));
  // The .img rows come from the start alone. No options dialog was opened; the seeded "bAssocIMG"
  // of 1 was enough.
  EXPECT_EQ(Sorted(ClassKeys()), Join(TxdRows(sandbox_.programPath()), ImgRows(sandbox_.programPath(), 0)));
}

// Each round puts one value out of range and leaves the other two at 1, which shows that a bad
// value falls back by itself and does not disturb its neighbours.
TEST_F(PictornSettingsTest, OnlyAStoredOneIsOn) {
  // 0, 1 and 2 are the auto-view types; any other value is the texture's.
  const std::pair<std::string, int> cases[] = {{"xAutoViewType", 3}, {"bAssocTXD", 2}, {"bAssocIMG", -1}};
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    // Removes the .txd keys an earlier start may have registered, so that a round does not begin
    // with them.
    Registry(RegistryRoot::kClasses).DeleteKey("\\GTA3.TextureDictionary");
    Registry(RegistryRoot::kClasses).DeleteKey("\\.txd");
    // The last row repeats one of the names above and has to win over it: in the second round
    // "bAssocTXD" is given as 1 and then as 2, and 2 is what the start must read. The stored
    // "bWarningShown" keeps the first-start warning away.
    Seed({{"bWarningShown", "dword:1"},
          {"xAutoViewType", "dword:1"},
          {"bAssocTXD", "dword:1"},
          {"bAssocIMG", "dword:1"},
          {name, "dword:" + std::to_string(value)}});
    Start();
    // A stored 3 becomes 0, the plain texture; it is not clamped to the nearest type, which would
    // be 2.
    EXPECT_EQ(window_->Options.AutoViewType, name == "xAutoViewType" ? 0 : 1);
    EXPECT_EQ(window_->Options.AssocTXD, name != "bAssocTXD");
    EXPECT_EQ(window_->Options.AssocIMG, name != "bAssocIMG");
  }
  // With "bAssocTXD" 2 the box shows unticked and no .txd keys are written.
  Registry(RegistryRoot::kClasses).DeleteKey("\\GTA3.TextureDictionary");
  Registry(RegistryRoot::kClasses).DeleteKey("\\.txd");
  // The rounds with "bAssocIMG" at 1 registered .img as well, and its keys would make the check
  // for an empty list below fail.
  Registry(RegistryRoot::kClasses).DeleteKey("\\GTA3.ImageArchive");
  Registry(RegistryRoot::kClasses).DeleteKey("\\.img");
  Seed({{"bAssocTXD", "dword:2"}, {"bAssocIMG", "dword:0"}});
  Start();
  EXPECT_TRUE(ClassKeys().empty());
  // Starts as the opposite of what is expected, so the test also fails if the dialog's callback
  // never runs.
  bool ticked = true;
  RunOptions([&](TfmOptions* d) {
    ticked = d->cbFileAssocTXD->isChecked();
    // Cancel closes the dialog without confirming, as this part only looks at the box.
    d->bnCancel->click();
  });
  EXPECT_FALSE(ticked);
}

// Sets up three differences behind the running window's back (the .img owner, the .txd command and
// the stored type) and then presses Okay without touching a control, so whatever changes is the
// work of Okay alone.
TEST_F(PictornSettingsTest, ConfirmingWithoutChangesRewritesTheAutoViewTypeAndTheAssociationsThatAreOn) {
  Start();
  // Coffrane owns .img meanwhile; the .txd command was changed by someone else.
  const std::string coffrane = (sandbox_.root() / "coffrane").string();
  settings_test::WriteClassRows(ImgRows(coffrane, 1));
  Registry classes(RegistryRoot::kClasses);
  // The key is there already, because Start() registered .txd with its default settings.
  classes.OpenKey("\\GTA3.TextureDictionary\\shell\\Open\\command", false);
  // The empty name stands for the key's default value, which is where the open command is kept.
  classes.WriteString("", "other \"%1\"");
  // 7 is none of the three types, so the dialog has to show the texture; and since Okay writes the
  // type even when unchanged, the 7 is replaced by 0.
  Seed({{"xAutoViewType", "dword:7"}});

  // False until the callback has seen the right button checked, so a dialog that never ran cannot
  // pass.
  bool texture = false;
  RunOptions([&](TfmOptions* d) {
    texture = d->rbAutoViewTexture->isChecked() && !d->rbAutoViewAlpha->isChecked();
    d->bnOk->click();
  });
  EXPECT_TRUE(texture);
  EXPECT_EQ(UserValue(kKey, "xAutoViewType"), "dword:0");
  EXPECT_EQ(Sorted(ClassKeys()), Join(TxdRows(sandbox_.programPath()), ImgRows(coffrane, 1)))
      << ".txd is rewritten, .img (off here) is neither written nor deleted";
}

// One window goes through three confirmations, each building on the last: .img on, .img off after
// another program took it over, then .txd off. The order matters because click() toggles the state
// left by the step before.
TEST_F(PictornSettingsTest, TickingAndUntickingTheAssociations) {
  Start();
  RunOptions([](TfmOptions* d) {
    d->rbAutoViewAlpha->click();
    d->cbFileAssocIMG->click();
    d->bnOk->click();
  });
  EXPECT_EQ(window_->Options.AutoViewType, 1);
  EXPECT_TRUE(window_->Options.AssocIMG);
  EXPECT_EQ(UserValue(kKey, "xAutoViewType"), "dword:1");
  EXPECT_EQ(UserValue(kKey, "bAssocIMG"), "dword:1");
  EXPECT_EQ(Sorted(ClassKeys()), Join(TxdRows(sandbox_.programPath()), ImgRows(sandbox_.programPath(), 0)));

  // Coffrane registers .img afterwards (its rows, and on Linux its desktop entry);
  // unticking the box in Pictorn still removes the whole association.
  const std::string coffrane = (sandbox_.root() / "coffrane").string();
  settings_test::WriteClassRows(ImgRows(coffrane, 1));
  Registry classes(RegistryRoot::kClasses);
  // Stands for a key that Pictorn did not write itself. If only the known rows were deleted, this
  // one and its parents would remain and the comparison with the .txd rows below would fail.
  classes.OpenKey("\\GTA3.ImageArchive\\shell\\Extract\\command", true);  // a subkey of its own
#ifndef _WIN32
  // The first field becomes the name of the desktop file, brindlecot-coffrane.desktop, which is
  // looked for after the box is unticked.
  platform::RegisterFileType({"brindlecot-coffrane", "Coffrane", "", coffrane, ""},
                             {"application/x-gta3-image-archive", "GTA3 image archive", "*.img", ""});
#endif

  RunOptions([](TfmOptions* d) {
    // The box follows Pictorn's own setting, still 1, although the registry rows now name
    // Coffrane's program.
    EXPECT_TRUE(d->cbFileAssocIMG->isChecked());
    d->cbFileAssocIMG->click();
    d->bnOk->click();
  });
  EXPECT_FALSE(window_->Options.AssocIMG);
  EXPECT_EQ(UserValue(kKey, "bAssocIMG"), "dword:0");
  EXPECT_EQ(Sorted(ClassKeys()), Sorted(TxdRows(sandbox_.programPath())));
#ifndef _WIN32
  EXPECT_FALSE(settings_test::fs::exists(sandbox_.Data("applications/brindlecot-coffrane.desktop")));
  // Each type has a MIME package file of its own, named after the type with its slash turned into
  // a hyphen. Removing the archive's file must leave the dictionary's in place.
  EXPECT_FALSE(
      settings_test::fs::exists(sandbox_.Data("mime/packages/brindlecot-application-x-gta3-image-archive.xml")));
  EXPECT_TRUE(
      settings_test::fs::exists(sandbox_.Data("mime/packages/brindlecot-application-x-gta3-texture-dictionary.xml")));
#endif

  // Unticking .txd too leaves no association and no desktop entry of Pictorn.
  RunOptions([](TfmOptions* d) {
    d->cbFileAssocTXD->click();
    d->bnOk->click();
  });
  EXPECT_TRUE(ClassKeys().empty());
  EXPECT_EQ(UserValue(kKey, "bAssocTXD"), "dword:0");
#ifndef _WIN32
  EXPECT_FALSE(settings_test::fs::exists(sandbox_.Data("applications/brindlecot-pictorn.desktop")));
#endif
}

TEST_F(PictornSettingsTest, ARegistryErrorEndsTheSettingsStepButTheWindowOpens) {
  // The type is seeded as a string where the program reads a number, so the read fails halfway
  // through the settings step. The warning is marked as shown to leave the error as the only box.
  Seed({{"bWarningShown", "dword:1"}, {"xAutoViewType", "texture"}});
  const std::string dict = (sandbox_.root() / "sample.txd").string();
  std::ofstream(dict) << "not read";
  // The list mirrors a real command line, with the program's name first and the file to open
  // second.
  TfmMain& w = Start({"pictorn", QString::fromStdString(dict)});
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kStop);
  EXPECT_EQ(dialogs_.messages()[0].caption, "Pictorn - Brindlecot");
  EXPECT_EQ(dialogs_.messages()[0].text, "Invalid data type for 'xAutoViewType'.");
  EXPECT_TRUE(ClassKeys().empty()) << "MakeAssoc was skipped";
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot") << "the command-line file was skipped";
  w.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// By keyboard alone: the focus starts, drawn, on the checked radio button; Tab leaves
// the group from it and comes back to it; the arrows change the choice; Return confirms.
TEST_F(PictornSettingsTest, OptionsDialogByKeyboard) {
  Start();
  for (int start : {0, 1}) {
    SCOPED_TRACE(start);
    // Round 0 starts on the texture and ends on alpha, round 1 goes the other way, so the arrows
    // are tried in both directions.
    window_->Options.AutoViewType = start;
    RunOptions([&](TfmOptions* d) {
      // The arrows move among the radio buttons only in the active window, which the
      // platform activates a little after the dialog shows.
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      QRadioButton* checked = start == 1 ? d->rbAutoViewAlpha : d->rbAutoViewTexture;
      QRadioButton* other = start == 1 ? d->rbAutoViewTexture : d->rbAutoViewAlpha;
      EXPECT_EQ(d->focusWidget(), checked);
      EXPECT_TRUE(d->testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus is drawn from the start";
      QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(d->focusWidget(), d->cbFileAssocTXD) << "Tab skips the unchecked radio button";
      QTest::keyClick(d->focusWidget(), Qt::Key_Backtab);
      EXPECT_EQ(d->focusWidget(), checked);
      // Down from the first button reaches the second and Up from the second reaches the first;
      // the third button is never passed, so the two choices simply swap.
      QTest::keyClick(d->focusWidget(), start == 1 ? Qt::Key_Up : Qt::Key_Down);
      EXPECT_TRUE(other->isChecked());
      EXPECT_EQ(d->focusWidget(), other);
      QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
      QTest::keyClick(d->focusWidget(), Qt::Key_Backtab);
      EXPECT_EQ(d->focusWidget(), other) << "the group's stop follows the checked button";
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);  // Okay, the default button
      EXPECT_FALSE(d->isVisible());
    });
    // The swap in numbers: a start of 0 ends as 1, and a start of 1 ends as 0.
    EXPECT_EQ(window_->Options.AutoViewType, 1 - start);
  }
}

// The third auto-view type, chosen by its mnemonic, is stored as 2 beside the first
// two's 0 and 1, read back at the next start and shown checked, and the panel then lays
// the texture over the checkerboard: a texture opaque white in its left half and clear
// in its right half shows white beside the checkerboard's two greys.
TEST_F(PictornSettingsTest, TheTextureWithAlphaTypeIsStoredAndDrawnByThePanel) {
  // Four bytes a pixel in the order blue, green, red, alpha. The clear half is white too and
  // differs only in its alpha of 0, so a panel that ignored alpha would show it white and fail the
  // checks at the end.
  std::vector<std::uint8_t> bgra;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) bgra.insert(bgra.end(), {0xFF, 0xFF, 0xFF, std::uint8_t(x < 16 ? 0xFF : 0)});
  pictorn::TxdBuilder txd;
  txd.Add(pictorn::Bgra32Texture("icon", 32, 32, bgra));
  const pictorn::test::TempDir dir;
  const QString path = QString::fromStdString(dir.Write("icons.txd", txd));
  Start();
  struct Choice {
    Qt::Key mnemonic;  // 0: a click on the button
    // A pointer to a member, because the dialog and its buttons exist only while RunOptions() has
    // it open; it is applied to the dialog inside the callback.
    QRadioButton* TfmOptions::*button;
    const char* stored;
    int type;
  };
  // Type 2 comes first, as a change from the default 0, and again last, after 1 and 0 were stored,
  // so that the store holds 2 when the next start reads it.
  const Choice choices[] = {
      {Qt::Key_W, &TfmOptions::rbAutoViewWithAlpha, "dword:2", 2},
      {Qt::Key(0), &TfmOptions::rbAutoViewAlpha, "dword:1", 1},
      {Qt::Key(0), &TfmOptions::rbAutoViewTexture, "dword:0", 0},
      {Qt::Key_W, &TfmOptions::rbAutoViewWithAlpha, "dword:2", 2},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.stored);
    RunOptions([&](TfmOptions* d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      if (c.mnemonic != Qt::Key(0))
        QTest::keyClick(d->focusWidget(), c.mnemonic, Qt::AltModifier);
      else
        (d->*c.button)->click();
      // A mnemonic presses its button as a click shown on the screen, which ends a moment later.
      EXPECT_TRUE(QTest::qWaitFor([&] { return (d->*c.button)->isChecked(); }, 1000));
      // Okay comes only after the wait above; pressed sooner, it could confirm the choice from
      // before the mnemonic took effect.
      d->bnOk->click();
    });
    EXPECT_EQ(window_->Options.AutoViewType, c.type);
    EXPECT_EQ(UserValue(kKey, "xAutoViewType"), c.stored);
  }
  // A second start reads the type back from the store, and this time opens the dictionary so that
  // the panel has a texture to draw.
  TfmMain& w = Start({"pictorn", path});
  EXPECT_EQ(w.Options.AutoViewType, 2);
  RunOptions([](TfmOptions* d) {
    EXPECT_TRUE(d->rbAutoViewWithAlpha->isChecked());
    EXPECT_FALSE(d->rbAutoViewTexture->isChecked() || d->rbAutoViewAlpha->isChecked());
    d->bnCancel->click();
  });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QImage shot = w.imgAutoViewer->grab().toImage();
  // The picture's top left corner within the panel; the points below count from it, not from the
  // panel's own corner.
  const QPoint origin = w.imgAutoViewer->PictureOrigin();
  const std::uint8_t light = pictorn::kCheckerLight, dark = pictorn::kCheckerDark;
  // The first two points are the corners of the opaque half, whose last column is 15. The other
  // three fit squares of 8 pixels, light where x / 8 + y / 8 is even: (16, 0) gives 2 and is
  // light, (24, 0) gives 3 and is dark, (24, 8) gives 4 and is light.
  const std::pair<QPoint, QColor> pixels[] = {{{0, 0}, Qt::white},
                                              {{15, 31}, Qt::white},
                                              {{16, 0}, QColor(light, light, light)},
                                              {{24, 0}, QColor(dark, dark, dark)},
                                              {{24, 8}, QColor(light, light, light)}};
  for (const auto& [at, colour] : pixels) EXPECT_EQ(shot.pixelColor(origin + at), colour) << at.x() << "," << at.y();
}

}  // namespace

namespace settings_test {
// Runs the shared, type-parameterized tests with PictornProgram. GoogleTest wants this in the
// namespace where the suite is defined, hence the reopened settings_test; the first argument is
// the prefix that tells this program's tests apart by name.
INSTANTIATE_TYPED_TEST_SUITE_P(Pictorn, ProgramSettings, PictornProgram);
}  // namespace settings_test
