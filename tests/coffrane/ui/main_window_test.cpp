// Coffrane's main window driven headless: menus, shortcuts, rules, status and list.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "coffrane/ui/find_dialog.h"
#include "coffrane/ui/main_window.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/qt/error_report.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/archive_builder.h"

using coffrane::test::ArchiveBuilder;
using platform::MsgButtons;
using platform::MsgType;
using platform::ScriptedDialogs;

namespace coffrane {
namespace {

// Every test gets a fresh fixture, and with it a fresh dialogs_ that answers and records the
// dialogs the window asks for. Windows are locals of the test body, so they are gone before
// TearDown runs and before dialogs_ is destroyed.
class MainWindowTest : public ::testing::Test {
 protected:
  // The fault hook and the stack of override cursors belong to the whole process. A failed ASSERT
  // leaves a test early, and without this clean-up the next test would inherit a failing file
  // layer or a wait cursor. The cursors are popped in a loop because they nest.
  void TearDown() override {
    platform::SetFileFaultHook(nullptr);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }

  std::unique_ptr<TfmMain> Window(QStringList arguments = {"coffrane"}) { return std::make_unique<TfmMain>(arguments); }
  // Opens an archive through File > Open.
  void OpenThroughMenu(TfmMain& fm, const std::string& img) {
    // The answer has to be queued first, since the dialog is asked for and answered while
    // trigger() is still running.
    dialogs_.AnswerOpen(QString::fromStdString(img));
    fm.miOpen->trigger();
  }
  std::unique_ptr<TfmMain> OpenedWindow(const std::string& img) {
    auto fm = Window();
    OpenThroughMenu(*fm, img);
    return fm;
  }
  static std::string Numbered(ArchiveBuilder& b, int count) {
    for (int i = 0; i < count; ++i) b.Add("file" + std::to_string(i) + ".dat");
    return b.Write();
  }
  // Starts from an empty selection and then adds row by row, so an empty list means nothing is
  // selected. Selecting through the selection model leaves the current row where it was; a test
  // that depends on CurrentRow() needs SelectOnly or real input instead.
  static void SelectRows(TfmMain& fm, std::initializer_list<int> rows) {
    fm.lbDisplay->clearSelection();
    for (int row : rows)
      fm.lbDisplay->selectionModel()->select(fm.lbDisplay->model()->index(row, 0), QItemSelectionModel::Select);
  }
  // Shortcuts sent by QTest only work in the active window, and the tests send their keys to the
  // list, so it gets the focus. The ASSERT returns from this helper only: the calling test goes on
  // unless it checks for fatal failures itself.
  static void ShowActive(TfmMain& fm) {
    fm.show();
    fm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fm));
    fm.lbDisplay->setFocus();
  }
  // Panel 0 carries the latest message, panel 1 the file count, followed by the number of selected
  // rows in parentheses once a selection has been counted.
  static QString Panel(TfmMain& fm, int i) { return fm.sbStatusBar->PanelText(i); }

  ScriptedDialogs dialogs_;
};

TEST_F(MainWindowTest, StartsClosedWithItsCaptionStatusAndDesign) {
  auto fm = Window();
  EXPECT_EQ(fm->objectName(), "fmMain");
  EXPECT_EQ(fm->windowTitle(), "Coffrane - Brindlecot");
  EXPECT_EQ(platform::ApplicationTitle(), "Coffrane - Brindlecot");
  EXPECT_EQ(Panel(*fm, 0), "Coffrane 1.3 ready.");
  EXPECT_EQ(Panel(*fm, 1), "");
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_EQ(fm->RowCount(), 0);
  EXPECT_EQ(fm->lbDisplay->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(fm->lbDisplay->sizeHintForRow(0), -1);  // no rows yet
  // The designed width is the least; wider, the Name column takes the extra width.
  EXPECT_EQ(fm->minimumWidth(), 342);
  EXPECT_GT(fm->maximumWidth(), 342);
  EXPECT_FALSE(fm->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(fm->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsTagsAndShortcuts) {
  auto fm = Window();
  // The caption as shown, and the letter underlined in it that Alt (or the letter alone
  // in an open menu) chooses it by.
  struct Item {
    // Tags repeat between menus: 1 is Find, Add and Offset alike, so a tag has meaning only
    // together with the menu it belongs to. The four pop-up entries carry the same tags 3 to 6 as
    // their twins in Commands, which lets one handler serve both.
    QAction* action;
    const char* name;
    const char* caption;
    char mnemonic;
    int tag;
    QKeySequence key;
  } items[] = {
      {fm->miNew, "miNew", "New...", 'N', 0, QKeySequence("Ctrl+N")},
      {fm->miOpen, "miOpen", "Open", 'O', 0, QKeySequence("Ctrl+O")},
      {fm->miClose, "miClose", "Close", 'C', 0, {}},
      {fm->miExit, "miExit", "Exit", 'X', 0, {}},
      {fm->miSelectAll, "miSelectAll", "Select All", 'A', 0, {}},
      {fm->miFind, "miFind", "Find", 'F', 1, QKeySequence("F2")},
      {fm->miFindNext, "miFindNext", "Find Next", 'N', 2, QKeySequence("F3")},
      {fm->miAdd, "miAdd", "Add", 'A', 1, QKeySequence("Ctrl+A")},
      {fm->miRebuild, "miRebuild", "Rebuild Archive", 'B', 2, {}},
      {fm->miExtract, "miExtract", "Extract", 'E', 3, QKeySequence("Ctrl+E")},
      {fm->miReplace, "miReplace", "Replace", 'R', 4, QKeySequence("Ctrl+R")},
      {fm->miDelete, "miDelete", "Delete", 'D', 5, QKeySequence("Del")},
      {fm->miRename, "miRename", "Rename", 'N', 6, QKeySequence("F4")},
      {fm->miSort->menuAction(), "miSort", "Sort", 'S', 0, {}},
      {fm->miSortOffset, "miSortOffset", "Offset", 'O', 1, {}},
      {fm->miSortName, "miSortName", "Name", 'N', 2, {}},
      {fm->miSortSize, "miSortSize", "Size", 'S', 3, {}},
      {fm->miOptions, "miOptions", "Options", 'O', 0, {}},
      {fm->miDoHelp, "miDoHelp", "Help", 'H', 0, QKeySequence("F1")},
      {fm->miAbout, "miAbout", "About", 'A', 0, {}},
      {fm->miPMExtract, "miPMExtract", "Extract", 'E', 3, {}},
      {fm->miPMReplace, "miPMReplace", "Replace", 'R', 4, {}},
      {fm->miPMDelete, "miPMDelete", "Delete", 'D', 5, {}},
      {fm->miPMRename, "miPMRename", "Rename", 'N', 6, {}},
  };
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    EXPECT_EQ(i.action->objectName(), i.name);
    EXPECT_EQ(QString(i.action->text()).remove('&'), i.caption);
    // The letters' Qt::Key values equal their upper-case character codes, so 'B' converts straight
    // to Key_B. For Rebuild Archive this expects Alt+B, meaning the ampersand stands before the b
    // inside the word and not before the R, which Replace uses.
    EXPECT_EQ(QKeySequence::mnemonic(i.action->text()), QKeySequence(Qt::ALT | Qt::Key(i.mnemonic)));
    EXPECT_EQ(TfmMain::TagOf(i.action), i.tag);
    EXPECT_EQ(i.action->shortcut(), i.key);
  }
  // Open keeps the key it always had beside the usual one.
  EXPECT_EQ(fm->miOpen->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+O"), QKeySequence("Ctrl+L")}));
  // Within each menu every entry has its own letter.
  for (QMenu* menu : {fm->miFile, fm->miEdit, fm->miCommands, fm->miTools, fm->miSort, fm->miHelp, fm->pmMenu}) {
    // Collected anew for each menu, because letters need to differ only within one: N serves New,
    // Find Next, Rename and Name. Two entries without any letter would fail as well, since both
    // give the same empty sequence.
    QList<QKeySequence> letters;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      EXPECT_FALSE(letters.contains(QKeySequence::mnemonic(a->text()))) << a->objectName().toStdString();
      letters << QKeySequence::mnemonic(a->text());
    }
  }
  QStringList mnemonics;
  for (QAction* a : fm->mmMenu->actions()) mnemonics << QKeySequence::mnemonic(a->text()).toString();
  EXPECT_EQ(mnemonics, (QStringList{"Alt+F", "Alt+E", "Alt+C", "Alt+T", "Alt+H"}));
  QStringList tops;
  for (QAction* a : fm->mmMenu->actions()) tops << QString(a->text()).remove('&');
  EXPECT_EQ(tops, (QStringList{"File", "Edit", "Commands", "Tools", "Help"}));
  // Separators are listed by name along with the commands, so their places in the menu are checked
  // too.
  auto names = [](QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) out << a->objectName();
    return out;
  };
  // miN4 comes before the recent files, and is hidden while there are none.
  EXPECT_EQ(names(fm->miFile), (QStringList{"miNew", "miOpen", "miClose", "miN4", "miN1", "miExit"}));
  EXPECT_FALSE(fm->miN4->isVisible());
  EXPECT_EQ(names(fm->miCommands),
            (QStringList{"miAdd", "miRebuild", "miN2", "miExtract", "miReplace", "miDelete", "miRename"}));
  EXPECT_EQ(names(fm->miTools), (QStringList{"miSort", "miOptions"}));
  EXPECT_EQ(names(fm->miHelp), (QStringList{"miDoHelp", "miN3", "miAbout"}));
  EXPECT_EQ(names(fm->pmMenu), (QStringList{"miPMExtract", "miPMReplace", "miPMDelete", "miPMRename"}));
  EXPECT_TRUE(fm->miN1->isSeparator() && fm->miN2->isSeparator() && fm->miN3->isSeparator());
}

TEST_F(MainWindowTest, OpensThroughTheMenuAndRemembersTheFolder) {
  ArchiveBuilder b;
  // One block for readme.txt and a gap of two put generic.txd at block 3: 3 * 2048 = 0x1800. Its
  // five blocks end at block 8, which gives the next entry 8 * 2048 = 0x4000.
  b.Add("readme.txt").Gap(2).Add("generic.txd", 5).Add("a?b/c%d", 3);
  const std::string img = b.Write("sample.img");
  auto fm = Window();
  // A folder that differs from the archive's shows both directions: the dialog starts in the
  // remembered folder, and the open then replaces it with the folder of the chosen file.
  fm->Options.LastOpenDir = "/somewhere/";
  OpenThroughMenu(*fm, img);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const auto& request = dialogs_.shown()[0].file;
  EXPECT_EQ(request.title, "Open...");
  EXPECT_EQ(request.filter, "GTA3 Archive (*.img)|*.img");
  EXPECT_EQ(request.initialDir, "/somewhere/");
  EXPECT_TRUE(request.mustExist);
  EXPECT_FALSE(request.multiSelect);

  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(fm->Options.LastOpenDir, b.Folder());
  EXPECT_EQ(fm->windowTitle(), "GTA3/VC: sample.img - Coffrane - Brindlecot");
  EXPECT_EQ(Panel(*fm, 0), "Archive loaded.");
  EXPECT_EQ(Panel(*fm, 1), "3 files");
  ASSERT_EQ(fm->RowCount(), 3);
  // A row's text is index%name?offset/size, with the offset as eight hex digits. The third name
  // contains all three separators itself, so whoever takes the text apart cannot simply stop at
  // the first ? or the first /.
  EXPECT_EQ(fm->RowText(0), "0%readme.txt?00000000/2 kb");
  EXPECT_EQ(fm->RowText(1), "1%generic.txd?00001800/10 kb");
  EXPECT_EQ(fm->RowText(2), "2%a?b/c%d?00004000/6 kb");
  EXPECT_EQ(fm->CurrentRow(), 0);
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});
  EXPECT_FALSE(fm->IsBusy());

  // Cancelling the next Open changes nothing.
  fm->miOpen->trigger();
  // No answer was queued this time, so the dialog counts as cancelled and the archive that was
  // open stays open.
  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(dialogs_.shown().back().file.initialDir, QString::fromStdString(b.Folder()));
}

TEST_F(MainWindowTest, OpensTheCommandLineArchiveAtStartUp) {
  ArchiveBuilder b;
  b.Add("x.dff").Add("y.txd");
  const std::string img = b.Write("start.img");
  auto fm = Window({"coffrane", QString::fromStdString(img)});
  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(fm->Archive.IMGFile, img);
  EXPECT_EQ(fm->windowTitle(), "GTA3/VC: start.img - Coffrane - Brindlecot");
  // Only an open through the dialog remembers the folder; one from the command line leaves the
  // option empty.
  EXPECT_EQ(fm->Options.LastOpenDir, "");
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});
  EXPECT_TRUE(dialogs_.shown().empty());

  // An archive path that does not exist, an empty argument and a list without even the program
  // name must all be passed over silently. That differs from an existing archive whose DIR file is
  // missing, which brings up a message.
  for (QStringList args : {QStringList{"coffrane", QString::fromStdString(b.Path("nothing.img"))},
                           QStringList{"coffrane", ""}, QStringList{}}) {
    auto other = Window(args);
    EXPECT_FALSE(other->Archive.Loaded);
    EXPECT_EQ(Panel(*other, 0), "Coffrane 1.3 ready.");
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MainWindowTest, AMissingDirIsRefusedAndLeavesNoArchiveOpen) {
  ArchiveBuilder b;
  b.Add("a");
  const std::string good = b.Write("good.img");
  // The second argument false writes the archive without its DIR file.
  const std::string lonely = b.Write("lonely.img", false);
  auto fm = OpenedWindow(good);
  ASSERT_TRUE(fm->Archive.Loaded);
  OpenThroughMenu(*fm, lonely);
  const auto messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, MsgType::kError);
  EXPECT_EQ(messages[0].buttons, MsgButtons::kOk);
  EXPECT_EQ(messages[0].text, QString::fromStdString("Unable to find DIR file!\n\n[" + b.Path("lonely.dir") + "]"));
  // The archive that was open before is not restored: the refused open ends with nothing loaded,
  // an empty list, the plain title and the status of a close.
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_EQ(fm->Archive.EntryCount, 0);
  EXPECT_EQ(fm->RowCount(), 0);
  EXPECT_EQ(fm->windowTitle(), "Coffrane - Brindlecot");
  EXPECT_EQ(Panel(*fm, 0), "Archive closed.");
  EXPECT_EQ(Panel(*fm, 1), "");
  EXPECT_FALSE(fm->IsBusy());
  EXPECT_TRUE(fm->lbDisplay->isEnabled());
}

TEST_F(MainWindowTest, AMissingDirOnTheCommandLineIsRefusedBeforeTheWindowShows) {
  ArchiveBuilder b;
  const std::string lonely = b.Write("lonely.img", false);
  // The refusal happens inside the constructor, so the message is already recorded when Window()
  // returns, and the status reads as closed instead of ready.
  auto fm = Window({"coffrane", QString::fromStdString(lonely)});
  EXPECT_FALSE(fm->isVisible());
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.lastMessage(),
            QString::fromStdString("Unable to find DIR file!\n\n[" + b.Path("lonely.dir") + "]"));
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_EQ(Panel(*fm, 0), "Archive closed.");
  EXPECT_FALSE(fm->IsBusy());
}

TEST_F(MainWindowTest, AFailingDirReadIsReportedAndEndsTheBusyState) {
  ArchiveBuilder b;
  b.Add("a").Add("b");
  const std::string img = b.Write();
  auto fm = Window();
  // Lets the file be found and opened but makes every read throw, so the failure strikes in the
  // middle of loading, after the window has become busy.
  platform::SetFileFaultHook([](platform::FileOp op, const std::string&) {
    if (op == platform::FileOp::kRead) throw platform::InOutError(platform::io::kReadBeyondEnd);
  });
  OpenThroughMenu(*fm, img);
  platform::SetFileFaultHook(nullptr);
  const auto messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 1u);
  // The stop type and the application title as caption mark a report made from an exception,
  // unlike the kError message the window shows for a missing DIR file.
  EXPECT_EQ(messages[0].type, MsgType::kStop);
  // The report names the file that could not be read.
  EXPECT_EQ(messages[0].text, QString::fromStdString("Read beyond end of file (" + b.Path("test.dir") + ")."));
  EXPECT_EQ(messages[0].caption, "Coffrane - Brindlecot");
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_EQ(fm->RowCount(), 0);
  // The exception must release the busy state on its way out. Otherwise the menus would stay
  // disabled and the wait cursor would remain, leaving a window that cannot be used.
  EXPECT_FALSE(fm->IsBusy());
  EXPECT_TRUE(fm->miFile->menuAction()->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, EmptyDirOpensAnEmptyArchive) {
  ArchiveBuilder b;
  // A DIR file without records is valid and differs from no archive: Loaded is true, the count
  // reads 0 files and the title names the archive.
  auto fm = OpenedWindow(b.Write("empty.img"));
  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(fm->RowCount(), 0);
  EXPECT_EQ(Panel(*fm, 1), "0 files");
  EXPECT_EQ(fm->windowTitle(), "GTA3/VC: empty.img - Coffrane - Brindlecot");
  EXPECT_EQ(Panel(*fm, 0), "Archive loaded.");
  fm->miSelectAll->trigger();
  // Select All writes the selected count even when it is zero. The sort further down writes the
  // plain count again, and neither may make row 0 current in a list that has no rows.
  EXPECT_EQ(Panel(*fm, 1), "0 files (0)");
  EXPECT_EQ(fm->CurrentRow(), -1);
  EXPECT_EQ(fm->SelectedCount(), 0);
  fm->miSortName->trigger();
  EXPECT_EQ(fm->CurrentRow(), -1);
  EXPECT_EQ(Panel(*fm, 1), "0 files");
}

// The enabling rules, run by opening the real menus.
TEST_F(MainWindowTest, EnablingRulesFollowTheArchiveAndTheSelection) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 4);
  auto fm = Window();
  struct State {
    const char* what;
    bool open;
    std::vector<int> selected;
  } states[] = {{"no archive", false, {}}, {"none selected", true, {}}, {"one", true, {2}}, {"two", true, {0, 3}}};
  // The states build on one another: the archive opened for the second one stays open for the
  // rest, so the state without an archive has to come first.
  for (const State& s : states) {
    SCOPED_TRACE(s.what);
    if (s.open && !fm->Archive.Loaded) OpenThroughMenu(*fm, img);
    // Opening an archive selects row 0, so the selection is cleared before the rows of this state
    // are added.
    fm->lbDisplay->clearSelection();
    for (int row : s.selected)
      fm->lbDisplay->selectionModel()->select(fm->lbDisplay->model()->index(row, 0), QItemSelectionModel::Select);
    // Extract and Delete work on any number of rows, while Replace and Rename need exactly one;
    // with two rows selected the two pairs must therefore differ.
    const bool any = !s.selected.empty(), one = s.selected.size() == 1;
    struct Expect {
      QMenu* menu;
      std::vector<std::pair<QAction*, bool>> items;
    } expects[] = {
        {fm->miFile, {{fm->miNew, true}, {fm->miOpen, true}, {fm->miClose, s.open}, {fm->miExit, true}}},
        {fm->miEdit, {{fm->miSelectAll, s.open}, {fm->miFind, s.open}, {fm->miFindNext, s.open}}},
        {fm->miCommands,
         {{fm->miAdd, s.open},
          {fm->miRebuild, s.open},
          {fm->miExtract, any},
          {fm->miDelete, any},
          {fm->miReplace, one},
          {fm->miRename, one}}},
        {fm->pmMenu, {{fm->miPMExtract, any}, {fm->miPMDelete, any}, {fm->miPMReplace, one}, {fm->miPMRename, one}}},
        {fm->miTools, {{fm->miSort->menuAction(), s.open}, {fm->miOptions, true}}},
        {fm->miHelp, {{fm->miDoHelp, true}, {fm->miAbout, true}}},
    };
    for (const Expect& e : expects) {
      // Showing the menu is what applies the rules, so the entries are checked while it is open.
      // An action that stayed disabled after hiding would swallow its shortcut, even if the
      // selection had changed in the meantime.
      e.menu->popup(QPoint(0, 0));
      for (auto [item, enabled] : e.items) EXPECT_EQ(item->isEnabled(), enabled) << item->objectName().toStdString();
      e.menu->hide();
      // Closed again, the entries are enabled so that their shortcuts reach the rule.
      for (auto [item, enabled] : e.items) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    }
  }
}

TEST_F(MainWindowTest, ToolsMenuChecksTheSortMode) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 3));
  // Returning to 0 at the end shows that an earlier check mark is removed again, not only that new
  // ones are set.
  for (int mode : {0, 1, 2, 0}) {
    fm->Options.SortMode = mode;
    fm->miToolsClick(fm->miTools);
    EXPECT_EQ(fm->miSortOffset->isChecked(), mode == 0);
    EXPECT_EQ(fm->miSortName->isChecked(), mode == 1);
    EXPECT_EQ(fm->miSortSize->isChecked(), mode == 2);
  }
}

TEST_F(MainWindowTest, ShortcutsRunOnlyWhatTheirRuleEnables) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 5));
  ShowActive(*fm);
  // ItemRun is emitted with the menu item as its argument when a command passes its rule, so an
  // empty spy means the shortcut was ignored.
  QSignalSpy ran(fm.get(), &TfmMain::ItemRun);
  // Gives the object name of the first item that ran, or an empty string if none did. The spy is
  // cleared first, so each result belongs to its own key press.
  auto press = [&](QKeySequence key) {
    ran.clear();
    QTest::keySequence(fm->lbDisplay, key);
    return ran.isEmpty() ? QString() : ran.first().first().value<QObject*>()->objectName();
  };

  SelectRows(*fm, {});
  EXPECT_EQ(press(QKeySequence("Del")), "");
  EXPECT_EQ(press(QKeySequence("Ctrl+E")), "");
  EXPECT_EQ(press(QKeySequence("Ctrl+A")), "miAdd");
  EXPECT_EQ(fm->SelectedCount(), 0);  // Ctrl+A is Add, not the list's select-all
  // Two selected rows separate the rules: Rename and Replace must ignore their keys while Delete
  // and Extract still run.
  SelectRows(*fm, {1, 3});
  EXPECT_EQ(press(QKeySequence("F4")), "");
  EXPECT_EQ(press(QKeySequence("Ctrl+R")), "");
  EXPECT_EQ(press(QKeySequence("Del")), "miDelete");
  EXPECT_EQ(press(QKeySequence("Ctrl+E")), "miExtract");
  SelectRows(*fm, {2});
  EXPECT_EQ(press(QKeySequence("F4")), "miRename");
  EXPECT_EQ(press(QKeySequence("Ctrl+R")), "miReplace");
  EXPECT_EQ(press(QKeySequence("F2")), "miFind");
  // Find opened its dialog, which keeps the window busy until it closes.
  for (TFindDialog* dialog : fm->findChildren<TFindDialog*>()) dialog->CloseDialog();
  // Closing the Find dialog does not by itself guarantee that the window is active with the focus
  // in the list, and the next keys depend on both.
  ShowActive(*fm);
  EXPECT_EQ(press(QKeySequence("F3")), "miFindNext");
  EXPECT_EQ(press(QKeySequence("F1")), "miDoHelp");
  dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kOpen);
  EXPECT_EQ(press(QKeySequence("Ctrl+O")), "miOpen");
  dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kOpen);
  EXPECT_EQ(press(QKeySequence("Ctrl+L")), "miOpen");

  // While busy nothing runs, not even Open.
  fm->Working(true);
  for (const char* key : {"Ctrl+L", "Ctrl+A", "Ctrl+E", "F1", "F2", "F4", "Del"})
    EXPECT_EQ(press(QKeySequence(key)), "") << key;
  fm->Working(false);
  // Forgets the dialogs recorded so far, so the count of one below proves that this key press
  // opened the dialog.
  dialogs_.clear();
  EXPECT_EQ(press(QKeySequence("Ctrl+L")), "miOpen");
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, ScriptedDialogs::Shown::Kind::kOpen);

  // Closed: the archive commands ignore their shortcuts.
  fm->CloseArchive();
  // With no archive open, even Find and Find Next do nothing, although they need no selected row.
  for (const char* key : {"Ctrl+A", "Ctrl+E", "F2", "F3"}) EXPECT_EQ(press(QKeySequence(key)), "") << key;
}

// A menu shown while its rule disabled entries leaves no entry disabled once it is
// hidden, whichever menu it was and however it was shown and hidden: afterwards, in a
// state that enables every command, every shortcut runs its command.
TEST_F(MainWindowTest, EveryShortcutRunsAfterAnyMenuWasShownAndHidden) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 5);
  auto fm = Window();
  ShowActive(*fm);
  QSignalSpy ran(fm.get(), &TfmMain::ItemRun);

  // Closes whatever menus are open with Escape, as the user would, and leaves the menu
  // bar's keyboard mode.
  auto escape = [&] {
    // Bounded at four presses, one for each nested menu with some to spare, so a menu that does
    // not react to Escape ends in the failing assertion below and not in an endless loop.
    for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    if (fm->mmMenu->hasFocus()) QTest::keyClick(fm->mmMenu, Qt::Key_Escape);
    // An ASSERT inside a lambda leaves only the lambda; the loop over the ways checks for fatal
    // failures afterwards and stops the test there.
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  };
  auto contextMenu = [&](QContextMenuEvent::Reason reason) {
    // A point under the last row keeps the selection of the current state out of play: the rules
    // should see exactly the rows that the test selected.
    const QPoint below(20, fm->lbDisplay->viewport()->height() - 4);  // below the rows
    QContextMenuEvent event(reason, below, fm->lbDisplay->viewport()->mapToGlobal(below));
    QApplication::sendEvent(fm->lbDisplay->viewport(), &event);
    ASSERT_TRUE(fm->pmMenu->isVisible());
  };
  auto byAlt = [&](Qt::Key letter, QMenu* menu) {
    QTest::keyClick(fm->lbDisplay, letter, Qt::AltModifier);
    ASSERT_TRUE(menu->isVisible());
  };
  // One way to show and hide a menu, with a description that appears in the trace of a failure.
  struct Way {
    std::string what;
    std::function<void()> showAndHide;
  };
  std::vector<Way> ways = {
      {"pop-up by the mouse, Escape",
       [&] {
         contextMenu(QContextMenuEvent::Mouse);
         escape();
       }},
      {"pop-up by the keyboard, Escape",
       [&] {
         contextMenu(QContextMenuEvent::Keyboard);
         escape();
       }},
      {"pop-up shown and hidden",
       [&] {
         fm->pmMenu->popup(QPoint(0, 0));
         fm->pmMenu->hide();
       }},
      {"F10, Escape",
       [&] {
         QTest::keyClick(fm->lbDisplay, Qt::Key_F10);
         ASSERT_TRUE(fm->miFile->isVisible());
         escape();
       }},
      {"Alt+T, S for Sort, Escape",
       [&] {
         byAlt(Qt::Key_T, fm->miTools);
         QTest::keyClick(fm->miTools, Qt::Key_S);
         // Without an archive Sort is disabled and stays closed.
         ASSERT_EQ(fm->miSort->isVisible(), fm->Archive.Loaded);
         escape();
       }},
      {"Alt+F, Right arrow to every menu, Escape",
       [&] {
         // Walks along the menu bar from File to Help. On Tools with an archive open, one Right
         // goes into the Sort submenu and a second moves on to Help, hence up to two presses;
         // without an archive Sort is disabled and one press is enough.
         byAlt(Qt::Key_F, fm->miFile);
         for (QMenu* next : {fm->miEdit, fm->miCommands, fm->miTools, fm->miHelp}) {
           // On Tools the first Right opens the Sort submenu, when it is enabled.
           for (int i = 0; i < 2 && !next->isVisible(); ++i)
             QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
           ASSERT_TRUE(next->isVisible());
         }
         escape();
       }},
  };
  const std::pair<QMenu*, Qt::Key> tops[] = {{fm->miFile, Qt::Key_F},
                                             {fm->miEdit, Qt::Key_E},
                                             {fm->miCommands, Qt::Key_C},
                                             {fm->miTools, Qt::Key_T},
                                             {fm->miHelp, Qt::Key_H}};
  for (auto [menu, letter] : tops) {
    // Copied into ordinary variables because structured bindings cannot be captured by a lambda
    // before C++20. The lambdas then take them by value, since they run long after this loop has
    // ended.
    QMenu* m = menu;
    const Qt::Key l = letter;
    const std::string name = m->objectName().toStdString();
    ways.push_back({name + " by Alt, Escape", [&, m, l] {
                      byAlt(l, m);
                      escape();
                    }});
    ways.push_back({name + " shown and hidden", [m] {
                      m->popup(QPoint(0, 0));
                      m->hide();
                    }});
  }

  struct State {
    const char* what;
    bool open;
    std::vector<int> selected;
  } states[] = {{"no archive", false, {}}, {"no row selected", true, {}}, {"three rows selected", true, {0, 1, 2}}};
  const std::pair<const char*, const char*> shortcuts[] = {
      {"Ctrl+N", "miNew"}, {"Ctrl+L", "miOpen"},    {"F1", "miDoHelp"},      {"F2", "miFind"},    {"F3", "miFindNext"},
      {"Ctrl+A", "miAdd"}, {"Ctrl+E", "miExtract"}, {"Ctrl+R", "miReplace"}, {"Del", "miDelete"}, {"F4", "miRename"}};
  for (const State& state : states) {
    // Six ways are listed and each of the five top menus adds two, which makes 16. Over three
    // states that is 48 rounds, each of which tries ten shortcuts.
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(state.what) + ", " + way.what);
      // Each round ends with the archive open and a row selected, so the state is set up again
      // from scratch, including a close for the state without an archive.
      if (state.open && !fm->Archive.Loaded) OpenThroughMenu(*fm, img);
      if (!state.open) fm->CloseArchive();
      SelectRows(*fm, {});
      for (int row : state.selected)
        fm->lbDisplay->selectionModel()->select(fm->lbDisplay->model()->index(row, 0), QItemSelectionModel::Select);
      way.showAndHide();
      // The lambdas cannot end the test themselves; going on with a menu still open would only
      // produce misleading failures.
      if (::testing::Test::HasFatalFailure()) return;
      ShowActive(*fm);  // the headless platform leaves a closed pop-up the active window

      // Now everything is enabled by the rules: an archive open and one row selected.
      if (!fm->Archive.Loaded) OpenThroughMenu(*fm, img);
      for (auto [key, item] : shortcuts) {
        // Selected again before each key, because the command before it may have changed the
        // selection, and Replace and Rename run only with exactly one row.
        SelectRows(*fm, {1});
        ran.clear();
        QTest::keySequence(fm->lbDisplay, QKeySequence(key));
        // Exactly one emission: none means an entry stayed disabled, two would mean that one key
        // ran a command twice.
        ASSERT_EQ(ran.size(), 1) << key;
        EXPECT_EQ(ran.first().first().value<QObject*>()->objectName(), item) << key;
        // F2 leaves the Find dialog open and the window busy, which would block every later
        // shortcut in the list.
        for (TFindDialog* dialog : fm->findChildren<TFindDialog*>()) dialog->CloseDialog();
        QApplication::processEvents();
        ShowActive(*fm);
      }
    }
  }
}

TEST_F(MainWindowTest, BusyStateDisablesListMenusAndIsLeftOnEveryWayOut) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 2));
  const QString status = Panel(*fm, 0);
  // Counts the enabled titles in the menu bar, from 0 while busy to 5 when all of them can be
  // opened.
  auto menusEnabled = [&] {
    int enabled = 0;
    for (QMenu* m : {fm->miFile, fm->miEdit, fm->miCommands, fm->miTools, fm->miHelp})
      enabled += m->menuAction()->isEnabled();
    return enabled;
  };
  fm->Working(true);
  EXPECT_FALSE(fm->lbDisplay->isEnabled());
  EXPECT_EQ(menusEnabled(), 0);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(Panel(*fm, 0), status);
  // A menu entry chosen while busy runs nothing.
  QSignalSpy ran(fm.get(), &TfmMain::ItemRun);
  // Triggers the actions directly, past the disabled menu titles, so the busy check must also sit
  // where commands are run.
  fm->miOpen->trigger();
  fm->miSelectAll->trigger();
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_TRUE(dialogs_.shown().size() == 1u);  // only the Open of OpenedWindow

  fm->Working(true);  // nested: the outer call still holds the state
  fm->Working(false);
  // Two enters and one leave keep the window busy; only the second leave restores the list, the
  // menus and the cursor.
  EXPECT_TRUE(fm->IsBusy());
  fm->Working(false);
  EXPECT_FALSE(fm->IsBusy());
  EXPECT_TRUE(fm->lbDisplay->isEnabled());
  EXPECT_EQ(menusEnabled(), 5);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  fm->Working(false);  // an extra leave is harmless
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The guard is a local, so unwinding from the throw destroys it and leaves the busy state before
  // RunHandler returns false for a handler that did not finish.
  const bool finished = platform::RunHandler([&] {
    TWorkingGuard busy(*fm);
    throw platform::InOutError(platform::io::kDiskFull);
  });
  EXPECT_FALSE(finished);
  EXPECT_FALSE(fm->IsBusy());
  EXPECT_EQ(menusEnabled(), 5);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, SelectionTextFollowsMouseKeyboardAndSelectAll) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 120));
  ShowActive(*fm);
  EXPECT_EQ(Panel(*fm, 1), "120 files");
  QWidget* viewport = fm->lbDisplay->viewport();
  // Gives a point in viewport coordinates. It can be clicked only while the row is scrolled into
  // view, which is why the tests stay with the first few rows.
  auto centre = [&](int row) { return fm->lbDisplay->visualRect(fm->lbDisplay->model()->index(row, 0)).center(); };
  // The first row is selected after the open; clicking it changes no selection and
  // still shows the count.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(0));
  EXPECT_EQ(Panel(*fm, 1), "120 files (1)");
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(1));
  EXPECT_EQ(Panel(*fm, 1), "120 files (1)");
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centre(3));
  EXPECT_EQ(Panel(*fm, 1), "120 files (2)");
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, centre(6));
  // The range from the clicked row 3 to row 6 holds at least four rows. The exact count depends on
  // how the list treats the rows selected before, so the panel is compared with the real selection
  // instead of a fixed number.
  EXPECT_GE(fm->SelectedCount(), 4);
  EXPECT_EQ(Panel(*fm, 1), QString("120 files (%1)").arg(fm->SelectedCount()));
  EXPECT_EQ(fm->SelectedCount(), fm->lbDisplay->selectionModel()->selectedRows().size());
  // A plain arrow key reduces the selection to the new current row; with Shift it extends the
  // selection by one.
  QTest::keyClick(fm->lbDisplay, Qt::Key_Down);
  EXPECT_EQ(Panel(*fm, 1), "120 files (1)");
  QTest::keyClick(fm->lbDisplay, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Panel(*fm, 1), "120 files (2)");
  fm->miSelectAll->trigger();
  EXPECT_EQ(Panel(*fm, 1), "120 files (120)");
  EXPECT_EQ(fm->SelectedRows().size(), 120u);
  EXPECT_EQ(fm->SelectedRows().front(), 0);
  EXPECT_EQ(fm->SelectedRows().back(), 119);
  // Ctrl+click on a selected row takes it out, so 120 becomes 119 and the text has to follow a
  // shrinking selection too.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centre(2));
  EXPECT_EQ(Panel(*fm, 1), "120 files (119)");
  EXPECT_FALSE(fm->RowSelected(2));
}

TEST_F(MainWindowTest, TheWindowStaysOpenWhileACommandRunsButNotForTheFindDialog) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 3));
  ShowActive(*fm);
  fm->Working(true);  // as a command does while it lets the window handle messages
  // Closing is refused here because the running command still uses the window and would return
  // into one that is already closed.
  EXPECT_FALSE(fm->close());
  EXPECT_TRUE(fm->isVisible());
  fm->Working(false);

  fm->miFind->trigger();
  // The window reports itself busy for the Find dialog as well, so the close handling cannot go by
  // IsBusy() alone: it has to tell a running command from an open dialog.
  ASSERT_TRUE(fm->IsBusy());
  EXPECT_TRUE(fm->close());
  EXPECT_FALSE(fm->isVisible());
}

TEST_F(MainWindowTest, StatusTextsOfOpenSortAndClose) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 3));
  EXPECT_EQ(Panel(*fm, 0), "Archive loaded.");
  fm->miSortName->trigger();
  EXPECT_EQ(Panel(*fm, 0), "List sorted.");
  EXPECT_EQ(Panel(*fm, 1), "3 files");
  // Status() changes panel 0 only and leaves the file count alone.
  fm->Status("Anything.");
  EXPECT_EQ(Panel(*fm, 0), "Anything.");
  EXPECT_EQ(Panel(*fm, 1), "3 files");
  fm->miClose->trigger();
  EXPECT_EQ(Panel(*fm, 0), "Archive closed.");
  EXPECT_EQ(Panel(*fm, 1), "");
  EXPECT_EQ(fm->windowTitle(), "Coffrane - Brindlecot");
  EXPECT_EQ(fm->RowCount(), 0);
  EXPECT_FALSE(fm->Archive.Loaded);
  // Closing also empties the paths and the entries, so nothing of the old archive can be taken for
  // an open one.
  EXPECT_TRUE(fm->Archive.IMGFile.empty() && fm->Archive.DIRFile.empty() && fm->Archive.Entries.empty());
}

TEST_F(MainWindowTest, SortingKeepsTheRowPositionAndSurvivesReopening) {
  ArchiveBuilder b;
  b.Add("delta").Add("B.TXD").Add("a.txd").Add("a?b/c%d").Add("Charlie");
  const std::string img = b.Write();
  auto fm = OpenedWindow(img);
  // Lists the entry index behind each row from top to bottom, which makes the sort order visible
  // without comparing texts.
  auto indexes = [&] {
    std::vector<int> out;
    for (int row = 0; row < fm->RowCount(); ++row) out.push_back(fm->GetFileIndex(row));
    return out;
  };
  EXPECT_EQ(indexes(), (std::vector<int>{0, 1, 2, 3, 4}));
  fm->SelectOnly(3);
  fm->miSortName->trigger();
  EXPECT_EQ(fm->Options.SortMode, 1);
  // Letter case is ignored: B.TXD comes after the names with a small a and before Charlie. The
  // first two are decided at their second character, where the dot sorts before the question mark,
  // which gives a.txd (2), a?b/c%d (3), B.TXD (1), Charlie (4), delta (0).
  EXPECT_EQ(indexes(), (std::vector<int>{2, 3, 1, 4, 0}));
  // The selection stays at its row position and does not follow the entry. Row 3 held entry 3
  // before the sort and holds entry 4, Charlie, afterwards.
  EXPECT_EQ(fm->CurrentRow(), 3);
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{3});
  EXPECT_EQ(fm->RowText(1), "3%a?b/c%d?00001800/2 kb");

  // The order belongs to the window: it survives closing and opening.
  fm->miClose->trigger();
  OpenThroughMenu(*fm, img);
  EXPECT_EQ(indexes(), (std::vector<int>{2, 3, 1, 4, 0}));
  // Reopening starts at the first row again; only the sort order is carried over.
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});
  fm->miSortOffset->trigger();
  EXPECT_EQ(fm->Options.SortMode, 0);
  EXPECT_EQ(indexes(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(MainWindowTest, ResizeKeepsTheListAndStatusPanelsInPlace) {
  auto fm = Window();
  fm->show();
  const int menu = fm->MenuHeight();
  EXPECT_EQ(fm->width(), 342);
  // The filter box above the headings adds 22 to the designed heights.
  EXPECT_EQ(fm->minimumHeight(), menu + 225 - 46 + 22);
  EXPECT_EQ(fm->ClientHeight(), 208 + 22);
  // The list height is the client height less 66: 41 above the list, 19 for the status bar and a
  // gap of 6 between them. So 230 gives 164, 322 gives 256, and the least height, 201, gives 135.
  struct Case {
    int clientWidth, clientHeight, listHeight;
  } cases[] = {{342, 230, 164}, {342, 322, 256}, {342, 201, 135}, {600, 230, 164}};
  for (const Case& c : cases) {
    // The size of the window includes the menu bar, so its height is added to reach the wanted
    // client height.
    fm->resize(c.clientWidth, menu + c.clientHeight);
    QApplication::processEvents();
    ASSERT_EQ(fm->ClientHeight(), c.clientHeight);
    EXPECT_EQ(fm->sbStatusBar->height(), 19);
    EXPECT_EQ(fm->edFilter->geometry(), QRect(8, 2, c.clientWidth - 16, 20));
    EXPECT_EQ(fm->lbDisplay->geometry(), QRect(8, 41, c.clientWidth - 16, c.listHeight));
    // Panel 0 takes all the extra width: at 600 it has 483, and the remaining 117 stay the same at
    // each size.
    EXPECT_EQ(fm->sbStatusBar->PanelWidth(0), c.clientWidth - 117);
    // The Name column takes the extra width; offset and size keep their own.
    EXPECT_EQ(fm->OffsetColumn(), 175 + c.clientWidth - 342);
    // Both columns move by the same amount: at a width of 600 the shift is 258, which puts the
    // offset at 433 and the size at 508, still 75 apart.
    EXPECT_EQ(fm->SizeColumn(), 250 + c.clientWidth - 342);
  }
}

TEST_F(MainWindowTest, ExitClosesTheArchiveAndTheWindow) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 2));
  // Shown first, because a window that was never visible would pass the last check without having
  // been closed.
  fm->show();
  fm->miExit->trigger();
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_FALSE(fm->isVisible());
}

TEST_F(MainWindowTest, CommandsDispatchByTagFromBothMenus) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 3));
  SelectRows(*fm, {1});
  QSignalSpy ran(fm.get(), &TfmMain::ItemRun);
  for (QAction* a : {fm->miExtract, fm->miPMExtract, fm->miReplace, fm->miPMReplace, fm->miDelete, fm->miPMDelete,
                     fm->miRename, fm->miPMRename, fm->miAdd, fm->miRebuild})
    a->trigger();
  // Each of the ten actions must pass its rule and run once, so row 1 has to remain the only
  // selected row through the whole series.
  EXPECT_EQ(ran.size(), 10);
  // A sender that is no menu item, or a tag outside 1 to 6, does nothing.
  QObject plain;
  // Tag 1 would be valid for a menu item, so this shows that the kind of sender is checked and not
  // just the property.
  plain.setProperty("Tag", 1);
  fm->CommandSelect(&plain);
  QAction stray;
  // A real action this time, but its tag lies one past the last command, 6 for Rename.
  stray.setProperty("Tag", 7);
  fm->CommandSelect(&stray);
  EXPECT_TRUE(fm->Archive.Loaded);
}

TEST_F(MainWindowTest, ModelPassesTheItemModelTester) {
  ArchiveBuilder b;
  b.Add("c").Add("a").Add("b");
  const std::string img = b.Write();
  auto fm = Window();
  // Attached before the open, so it watches the model through loading, sorting, closing and
  // loading again. Fatal aborts at the first change that the model announces wrongly. Declared
  // after the window, it is destroyed before the model it watches.
  QAbstractItemModelTester tester(fm->lbDisplay->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  OpenThroughMenu(*fm, img);
  fm->miSortName->trigger();
  fm->miSelectAll->trigger();
  fm->miSortOffset->trigger();
  fm->miClose->trigger();
  OpenThroughMenu(*fm, img);
  const QModelIndex first = fm->lbDisplay->model()->index(0, 0);
  // The sort by offset came before the close, so the reopened list starts with c, the first entry
  // of the archive, and not with a.
  EXPECT_EQ(first.data().toString(), "0%c?00000000/2 kb");
  // The same row text as raw bytes; for a plain ASCII name both roles agree.
  EXPECT_EQ(first.data(Qt::UserRole + 1).toByteArray(), QByteArray("0%c?00000000/2 kb"));
}

TEST_F(MainWindowTest, PaintsRowsAndHeadings) {
  ArchiveBuilder b;
  // The last name holds the single bytes C9 and E9, which are not valid UTF-8 where they stand.
  // The list has to show them as É and é, so they must be decoded one byte per character.
  b.Add("generic.txd").Add("a?b/c%d").Add(std::string("\xC9t\xE9.txd"));
  auto fm = OpenedWindow(b.Write());
  fm->resize(342, fm->MenuHeight() + 208);
  // grab() renders the window and its children into a picture without showing it on a screen, so
  // the paint code runs headless too.
  const QImage picture = fm->grab().toImage();
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(fm->lbDisplay->visualRect(fm->lbDisplay->model()->index(1, 0)).height(), 16);
  // The third entry of one block each starts at 2 * 2048 = 0x1000.
  EXPECT_EQ(fm->lbDisplay->model()->index(2, 0).data().toString(), QString::fromUtf8("2%Été.txd?00001000/2 kb"));
}

}  // namespace
}  // namespace coffrane
