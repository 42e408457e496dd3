// The main window driven headless through its real menus, lists and dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/picture_view.h"
#include "pictorn/ui/viewer.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/qt/error_report.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/main_window_fixture.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

using platform::MsgType;
using platform::ScriptedDialogs;
using test::Rows;

// Fixture for tests that act on a live window. SetUp writes a dictionary of four textures to a
// fresh folder, but no window exists until the test calls Start, so a test may first change the
// registry or write other files. The helpers use window_ without a check, so they may be called
// only after Start. What the window asks or reports goes through dialogs_, where the tests queue
// answers beforehand and read back what was shown.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of the Add calls fixes the list rows and the texture indices that the tests use as
    // bare numbers: 0 is road, 1 grass, 2 tree, 3 wall. Each has a different pixel layout or size,
    // so a mix-up of rows shows in the hint. Inserting a texture anywhere but at the end breaks
    // those numbers, and the tests that count four rows break in any case.
    txd_.Add(test::Pal8("road", 64, 32))
        .Add(test::Rgb16("grass", 16, 8))
        .Add(test::Mipmapped("tree", 32, 32))
        .Add(test::Rgba32("wall", 256, 128));
    // The name is part of what is tested: the caption and the row of the dictionaries list are
    // compared with it.
    path_ = dir_.Write("generic.txd", txd_);
  }
  void TearDown() override {
    // The viewers opened by the Draw commands are kept in a static list rather than by window_, so
    // destroying the window is not relied on to remove them. Several tests expect that list to be
    // empty or to hold exactly one viewer, and one left behind here would upset them.
    window_.reset();
    TfmViewer::DestroyAll();
  }

  // The first argument stands for the program name and a second one for a file given at start-up.
  // A test may call this several times; each call works on the same window_, so use the reference
  // from the latest call and not an older one.
  TfmMain& Start(QStringList args = {"pictorn"}) { return test::ShowMainWindow(window_, args); }

  // File > Open with the scripted dialog answering path.
  void OpenThroughMenu(const QString& path) {
    // The answer has to be queued first, because trigger() runs the whole command, dialog
    // included, before it returns.
    dialogs_.AnswerOpen(path);
    window_->miOpen->trigger();
  }

  // Runs a menu's enabling rule the way the user does: by opening it.
  void OpenAndClose(QMenu* menu) { test::OpenAndCloseMenu(*window_, menu); }

  void ClickRow(QListWidget* list, int row) {
    // visualItemRect gives viewport coordinates, which is why the click below is sent to the
    // viewport and not to the list. The row must exist, since item() returns null for one out of
    // range.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }

  // With alpha false this gives the colours, with alpha true the alpha channel as a picture. The
  // result is what the tests expect to find in the panel or in a viewer.
  Picture24 Decoded(std::size_t index, bool alpha) { return test::DecodedTexture(*window_, index, alpha); }

  // The hint of the selected texture: its description, then the details of its layout.
  QString Hint(const QString& description) const { return test::SelectedTextureHint(*window_, description); }

  ScriptedDialogs dialogs_;
  test::TempDir dir_;
  TxdBuilder txd_;
  std::string path_;
  // Declared last so that it would be destroyed first: the dialogs and the folder outlive the
  // window even if TearDown had not already reset it.
  std::unique_ptr<TfmMain> window_;
};

TEST_F(MainWindowTest, DesignControlsAndCaption) {
  TfmMain& w = Start();
  EXPECT_EQ(w.objectName(), "fmMain");
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
  EXPECT_EQ(platform::ApplicationTitle(), "Pictorn - Brindlecot");
  EXPECT_EQ(w.minimumSize(), QSize(350, 230));
  EXPECT_EQ(w.size(), QSize(376, 433));
  EXPECT_EQ(w.lblDict->text(), "Dictionary:");
  EXPECT_TRUE(w.lblDict->font().bold());
  EXPECT_EQ(w.lblDict->pos(), QPoint(6, 5));
  EXPECT_EQ(w.lblTex->text(), "Texture:");
  EXPECT_TRUE(w.lblTex->font().bold());
  EXPECT_EQ(w.lbDictionaries->y(), 19);
  EXPECT_EQ(w.lbDictionaries->height(), 158);
  EXPECT_EQ(w.lbTextures->y(), 19);
  EXPECT_EQ(w.pnAutoView->pos(), QPoint(6, 184));
  // The picture sits two pixels inside the panel on each side, so it is four pixels narrower and
  // lower than the panel. ResizeLaysOutListsAndPanel relies on the same margin.
  EXPECT_EQ(w.imgAutoViewer->geometry(), w.pnAutoView->rect().adjusted(2, 2, -2, -2));
  for (QListWidget* list : {w.lbDictionaries, w.lbTextures})
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  // Centred by its outer size on the screen (as far as the frame was known before it
  // was first shown).
  const QSize screen = w.screen()->geometry().size();
  const QRect outer = w.frameGeometry();
  // One pixel of tolerance covers the rounding of the halves. For a screen 800 wide and a window
  // 433 wide, 800/2 - 433/2 is 400 - 216 = 184, while (800 - 433)/2 is 183.
  EXPECT_NEAR(outer.x(), screen.width() / 2 - outer.width() / 2, 1);
  EXPECT_NEAR(outer.y(), screen.height() / 2 - outer.height() / 2, 1);
}

// Each entry is compared as "object name=caption", so a change of order, name, caption or mnemonic
// each fails here. Separators are written as "-" because they have no caption to compare. A new
// menu entry must be added to these lists at its exact place.
TEST_F(MainWindowTest, MenusHoldEveryItemInOrder) {
  TfmMain& w = Start();
  auto names = [](const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) out << a->objectName() + "=" + (a->isSeparator() ? "-" : a->text());
    return out;
  };
  // Captions with their mnemonics: the letter after "&" is underlined and chooses the
  // entry with Alt (in the menu bar) or alone (in an open menu).
  QStringList top;
  for (const QAction* a : w.mmMainMenu->actions()) top << a->objectName() + "=" + a->text();
  EXPECT_EQ(top, QStringList({"miFile=&File", "miCommands=&Commands", "miTools=&Tools", "miHelp=&Help"}));
  EXPECT_EQ(names(w.miFile),
            QStringList({"miOpen=&Open", "miRecent=Open &recent", "miClose=&Close", "miN1=-", "miExit=E&xit"}));
  EXPECT_EQ(names(w.miCommands),
            QStringList({"miMMDraw=&Draw", "miMMExport=&Export", "miMMImport=&Import", "miMMInfo=I&nfo", "miN3=-",
                         "miMMExportAll=Export &all", "miMMImportAll=Import a&ll...", "miN4=-",
                         "miNewDictionary=Ne&w dictionary...", "miAddTexture=Add te&xture...",
                         "miDeleteTexture=Delete textu&re", "miRenameTexture=Rena&me texture...",
                         "miImportResized=Import re&sized...", "miProperties=&Properties..."}));
  EXPECT_EQ(names(w.miMMExportAll),
            QStringList({"miMMExportAllPng=&PNG...", "miMMExportAllDds=&DDS...", "miMMExportAllBmp=&BMP..."}));
  EXPECT_EQ(names(w.miMMDraw),
            QStringList({"miMMDrawTexture=&Texture", "miMMDrawAlpha=&Alpha", "miMMDrawWithAlpha=Texture &with alpha"}));
  EXPECT_EQ(names(w.miMMExport), QStringList({"miMMExportTexture=&Texture", "miMMExportAlpha=&Alpha"}));
  EXPECT_EQ(names(w.miMMImport), QStringList({"miMMImportTexture=&Texture", "Alpha1=&Alpha"}));
  EXPECT_EQ(names(w.miTools), QStringList({"miOptions=&Options"}));
  EXPECT_EQ(names(w.miHelp), QStringList({"miShowHelp=&Help", "miN2=-", "miAbout=&About", "miBrindlecot=&Brindlecot"}));
  EXPECT_EQ(names(w.pmTextures), QStringList({"miDraw=&Draw", "miExport=&Export", "miImport=&Import", "miInfo=I&nfo"}));
  EXPECT_EQ(names(w.miDraw),
            QStringList({"miDrawBitmap=&Texture", "miDrawAlpha=&Alpha", "miDrawWithAlpha=Texture &with alpha"}));
  EXPECT_EQ(names(w.miExport), QStringList({"miExportTexture=&Texture", "miExportAlpha=&Alpha"}));
  EXPECT_EQ(names(w.miImport), QStringList({"miImportTexture=&Texture", "miImportAlpha=&Alpha"}));
  // Open has the desktop's key; every other entry goes by its letters.
  EXPECT_EQ(w.miOpen->shortcut(), QKeySequence(QKeySequence::Open));
  // findChildren searches the whole tree below the window, so submenus are checked as well as the
  // top menus. An entry that gains a shortcut fails here, with its object name in the output.
  for (QMenu* menu : w.findChildren<QMenu*>())
    for (const QAction* a : menu->actions())
      if (a != w.miOpen) {
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
      }
}

// Everything by keyboard: Alt+letter and F10 open the menus (running their rules),
// letters choose entries, the Menu key opens the pop-up menu.
TEST_F(MainWindowTest, MenusWorkByKeyboard) {
  TfmMain& w = Start();
  // Keys with Alt reach the menu bar through the window's shortcuts, which work only while the
  // window is active; the test therefore waits for that instead of assuming it.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Returns the window to a state where the next key press starts afresh. Each Escape closes one
  // level of nested menus, and the limit of four keeps a menu that refuses to close from looping
  // for ever. The menu bar can keep the keyboard focus after its menu has gone, which takes one
  // more Escape. The lambda returns nothing because the ASSERT macros need a void function.
  auto escape = [&] {
    for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    if (w.mmMainMenu->hasFocus()) QTest::keyClick(w.mmMainMenu, Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    w.activateWindow();  // the headless platform leaves a closed pop-up the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  };
  // The letters are the mnemonics of the captions &File, &Commands, &Tools and &Help, so a changed
  // caption needs a change here too.
  const std::pair<Qt::Key, QMenu*> tops[] = {
      {Qt::Key_F, w.miFile}, {Qt::Key_C, w.miCommands}, {Qt::Key_T, w.miTools}, {Qt::Key_H, w.miHelp}};
  for (auto [letter, menu] : tops) {
    QTest::keyClick(w.lbTextures, letter, Qt::AltModifier);
    EXPECT_TRUE(menu->isVisible()) << menu->objectName().toStdString();
    escape();
  }
  QTest::keyClick(w.lbTextures, Qt::Key_F10);
  EXPECT_TRUE(w.miFile->isVisible());
  escape();
  // Nothing open: the rule disables Draw, and its letter opens nothing.
  QTest::keyClick(w.lbTextures, Qt::Key_C, Qt::AltModifier);
  ASSERT_TRUE(w.miCommands->isVisible());
  EXPECT_FALSE(w.miMMDraw->menuAction()->isEnabled());
  QTest::keyClick(w.miCommands, Qt::Key_D);
  EXPECT_FALSE(w.miMMDraw->isVisible());
  escape();

  // A dictionary open and a texture selected: Alt+C, D, T draws the texture.
  OpenThroughMenu(QString::fromStdString(path_));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Only the growth by one is checked further down, so the test does not depend on how many
  // viewers there were before.
  const auto viewers = TfmViewer::Viewers().size();
  QTest::keyClick(w.lbTextures, Qt::Key_C, Qt::AltModifier);
  ASSERT_TRUE(w.miCommands->isVisible());
  QTest::keyClick(w.miCommands, Qt::Key_D);
  ASSERT_TRUE(w.miMMDraw->isVisible());
  QTest::keyClick(w.miMMDraw, Qt::Key_T);
  EXPECT_EQ(TfmViewer::Viewers().size(), viewers + 1);
  escape();
  // The Menu key's pop-up menu, then N for Info.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            w.lbTextures->viewport()->mapToGlobal(QPoint(5, 5)));
  // The event is built by hand with the reason Keyboard and sent to the viewport, the widget that
  // receives context menu events for a list.
  QApplication::sendEvent(w.lbTextures->viewport(), &menuKey);
  ASSERT_TRUE(w.pmTextures->isVisible());
  // Clears what was recorded so far, so that the message read below can only come from the Info
  // command.
  dialogs_.clear();
  QTest::keyClick(w.pmTextures, Qt::Key_N);
  EXPECT_EQ(dialogs_.lastMessage(), "[ Texture Info ]\n\n" + w.lbTextures->toolTip());
}

TEST_F(MainWindowTest, OpenThroughTheMenuFillsListsCaptionHintAndPanel) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  // Exactly one dialog, the file browser itself: a successful open reports nothing further.
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const auto& request = dialogs_.shown()[0].file;
  EXPECT_EQ(request.title, "Open..");
  EXPECT_EQ(request.filter, "GTA3 Archives|*.txd;*.img");
  EXPECT_TRUE(request.mustExist);
  EXPECT_TRUE(request.initialDir.isEmpty());

  EXPECT_EQ(w.windowTitle(), "Pictorn - generic.txd - Brindlecot");
  // The stored row text carries a marker after the file name. It is left out only when the row is
  // painted, as OwnerDrawnRows checks, so code that reads the row text has to expect it.
  EXPECT_EQ(Rows(w.lbDictionaries), QStringList({"generic.txd%^?"}));
  EXPECT_EQ(Rows(w.lbTextures), QStringList({"road", "grass", "tree", "wall"}));
  // Opening selects the first texture without any click, so the hint and the panel already belong
  // to row 0.
  EXPECT_EQ(w.SelectedTexture(), 0);
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: road\nType: Palette (8bit)\nWidth: 64\nHeight: 32"));
  EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(0, false));
  EXPECT_EQ(w.Dictionary.TextureCount, 4);
  EXPECT_EQ(dialogs_.messages().size(), 0u);
  // The description shows as the list's tool tip, over a row and below the rows.
  for (QPoint at : {QPoint(5, 5), QPoint(5, 150)}) {
    // The four rows are 13 pixels high each and end at 52, so the point at y = 5 lies on the first
    // row and the one at y = 150 in the empty part of the list, which is 158 high.
    QHelpEvent help(QEvent::ToolTip, at, w.lbTextures->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.lbTextures->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), w.lbTextures->toolTip());
    QToolTip::hideText();
  }
}

// Opening a dictionary finishes what an interrupted write into it left: the user is told
// it was undone, or, when the file no longer holds what the saved bytes protect (a
// backup restored over it), that the side file was kept, by its name.
TEST_F(MainWindowTest, OpeningSaysWhatTheRecoveryDidAndNamesWhatItKept) {
  const std::string path = path_;
  // The name of the side file is formed from the resolved path, the same form that SaveInPlaceUndo
  // gets below. With the path as written, a link in the temporary folder's path could make the two
  // names differ.
  const std::string undo = platform::InPlaceUndoPath(platform::RealPath(path));
  const std::string before = test_support::ReadFileBytes(path);
  for (const bool restoredOver : {false, true}) {
    SCOPED_TRACE(restoredOver ? "restored over" : "as the write left it");
    // Each pass starts from the original bytes, because the pass before it wrote into the same
    // file.
    test_support::WriteFileBytes(path, before);
    {
      // Plays a write that was interrupted. The checksums describe the 512 new bytes, and the undo
      // is saved while the file still holds the old ones; saving it after the write would keep the
      // wrong bytes. In the first pass the file then matches the checksums and can be undone. In
      // the second only the eight bytes of "restored" are written, so the start of the file is
      // neither the old nor the new data. The block closes the file before the window opens it.
      const std::string fresh(512, 'n');
      platform::InPlaceChecksums sums(0);
      sums.Add(fresh.data(), fresh.size());
      platform::File file(path, platform::OpenMode::kReadWrite);
      platform::SaveInPlaceUndo(file, platform::RealPath(path), sums);
      file.Seek(0);
      file.Write(restoredOver ? "restored" : fresh.data(), restoredOver ? 8 : fresh.size());
    }
    Start();
    // Messages of the earlier pass may still be recorded, so the count before the open tells which
    // message is the first one of this open.
    const std::size_t seen = dialogs_.messages().size();
    OpenThroughMenu(QString::fromStdString(path));
    ASSERT_GT(dialogs_.messages().size(), seen);
    const auto shown = dialogs_.messages()[seen];
    if (!restoredOver) {
      EXPECT_EQ(shown.type, MsgType::kInformation);
      EXPECT_EQ(shown.text, QString::fromStdString(RecoveredImportText(path)));
      EXPECT_EQ(test_support::ReadFileBytes(path), before);
    } else {
      EXPECT_EQ(shown.type, MsgType::kWarning);
      EXPECT_NE(shown.text.indexOf(QString::fromStdString(undo)), -1) << shown.text.toStdString();
      EXPECT_TRUE(platform::FileExists(undo));
    }
    window_.reset();
  }
}

// The cancel comes while a dictionary is open, so a command that closed the old file before asking
// for the new one would be caught by the caption and the row count.
TEST_F(MainWindowTest, CancelledOpenChangesNothing) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kOpen);
  w.miOpen->trigger();
  EXPECT_EQ(w.windowTitle(), "Pictorn - generic.txd - Brindlecot");
  EXPECT_EQ(w.lbTextures->count(), 4);
}

// Selection by mouse and by keyboard take different ways through the list, and the hint and the
// panel have to follow both. The six levels of the tree texture are 32, 16, 8, 4, 2 and 1 pixels
// wide; the panel shows the first.
TEST_F(MainWindowTest, ClickingAndKeyingThroughTexturesUpdatesHintAndPanel) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  ClickRow(w.lbTextures, 3);
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: wall\nType: 32bit\nWidth: 256\nHeight: 128"));
  EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(3, false));
  QTest::keyClick(w.lbTextures, Qt::Key_Up);
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: tree\nType: 32bit (6 mipmap levels)\nWidth: 32\nHeight: 32"));
  EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(2, false));  // its first level
  ClickRow(w.lbTextures, 1);
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: grass\nType: 16bit\nWidth: 16\nHeight: 8"));
}

// The hint and the Info box name the Direct3D 9 kinds, and the clear texels of a DXT1
// texture flagged opaque, found when its row is chosen.
TEST_F(MainWindowTest, TheHintNamesDirect3D9KindsAndClearTexels) {
  // The first two textures use the same two colours in opposite order. In DXT1 a first colour
  // greater than the second (0xF800 over 0x001F) means four opaque colours, and the other order
  // means three colours with index 3 clear. The index byte 0xC0 has its top two bits set, so it
  // uses index 3, and only the second texture has clear texels. The third texture needs 2 x 2
  // texels of two bytes, the eight bytes listed.
  TxdBuilder txd;
  txd.Add(AsDirect3D9(DxtTexture("opaque", 4, 4, 1, test::Dxt1Block(0xF800, 0x001F, 0xC0))))
      .Add(AsDirect3D9(DxtTexture("clear", 4, 4, 1, test::Dxt1Block(0x001F, 0xF800, 0xC0))))
      .Add(Direct3D9Texture("la", 2, 2, 51, 16, {1, 2, 3, 4, 5, 6, 7, 8}));
  const std::string path = dir_.Write("sa.txd", txd);
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path));
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: opaque\nType: DXT1\nWidth: 4\nHeight: 4"));
  ClickRow(w.lbTextures, 1);
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: clear\nType: DXT1 (1-bit alpha in blocks)\nWidth: 4\nHeight: 4"));
  dialogs_.clear();
  w.miInfo->trigger();
  EXPECT_EQ(dialogs_.lastMessage(), "[ Texture Info ]\n\n" + w.lbTextures->toolTip());
  ClickRow(w.lbTextures, 2);
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: la\nType: Luminance + alpha (16bit)\nWidth: 2\nHeight: 2"));
}

// A click on the row already selected runs the click again (after a change of the
// auto-view setting it shows the other view); a click that selects its row runs it once.
TEST_F(MainWindowTest, ClickingTheSelectedTextureAgainDrawsItAgain) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  // Decoded before the hook is set, so that whatever these calls read is not counted as a draw.
  const Picture24 texture = Decoded(3, false), alpha = Decoded(3, true);
  int opens = 0;
  // Counts how often the dictionary file is opened. Each draw of a texture into the panel opens it
  // once, so the count tells a single draw from a double one even where the picture would look the
  // same.
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
    if (op == platform::FileOp::kOpen && path == path_) ++opens;
  });
  ClickRow(w.lbTextures, 3);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(w.imgAutoViewer->Picture(), texture);
  w.Options.AutoViewType = 1;
  // The row is already selected, so the selection does not change and only the click itself can
  // cause the redraw. The changed option makes the result visible as well.
  ClickRow(w.lbTextures, 3);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(w.imgAutoViewer->Picture(), alpha);
  QTest::keyClick(w.lbTextures, Qt::Key_Up);
  EXPECT_EQ(opens, 3);
  ClickRow(w.lbTextures, 3);  // after a change by the keyboard, a click that selects
  EXPECT_EQ(opens, 4);
  // The hook refers to the local counter and must be removed before the test returns, or a later
  // file access would write to a variable that is gone.
  platform::SetFileFaultHook(nullptr);
}

TEST_F(MainWindowTest, AutoViewTypeOneShowsTheAlphaChannelInThePanelOnly) {
  platform::Registry reg;
  // Written before Start, because the window takes its options from the registry when it starts.
  reg.OpenKey("\\SOFTWARE\\Brindlecot\\Pictorn\\", true);
  reg.WriteInteger("xAutoViewType", 1);
  reg.CloseKey();
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  ClickRow(w.lbTextures, 3);
  EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(3, true));
  w.miMMDrawTexture->trigger();
  ASSERT_EQ(TfmViewer::Viewers().size(), 1);
  // The panel shows the alpha channel at this moment, yet the viewer gets the colours: the Draw
  // command decides what it draws and the option does not reach it.
  EXPECT_EQ(TfmViewer::Viewers()[0]->ViewBitmap(), Decoded(3, false));
}

TEST_F(MainWindowTest, EnablingRulesFollowTheSelection) {
  TfmMain& w = Start();
  auto commands = [&] {
    // The menu is opened before its flags are read, since the enabling rule runs on opening.
    // Without this the flags would still be those of the previous check.
    OpenAndClose(w.miCommands);
    return std::vector<bool>{w.miMMDraw->menuAction()->isEnabled(), w.miMMExport->menuAction()->isEnabled(),
                             w.miMMImport->menuAction()->isEnabled(), w.miMMInfo->isEnabled()};
  };
  auto popup = [&] {
    OpenAndClose(w.pmTextures);
    return std::vector<bool>{w.miDraw->menuAction()->isEnabled(), w.miExport->menuAction()->isEnabled(),
                             w.miImport->menuAction()->isEnabled(), w.miInfo->isEnabled()};
  };
  const std::vector<bool> off(4, false), on(4, true);
  EXPECT_EQ(commands(), off) << "nothing open";
  EXPECT_EQ(popup(), off);
  OpenThroughMenu(QString::fromStdString(path_));
  EXPECT_EQ(commands(), on) << "first texture selected by the reader";
  EXPECT_EQ(popup(), on);
  // clearSelection leaves the current row of the list where it was. The rule therefore has to look
  // at the selection; one that looked at the current row would keep the commands enabled.
  w.lbTextures->clearSelection();
  EXPECT_EQ(commands(), off) << "selection cleared";
  EXPECT_EQ(popup(), off);
  ClickRow(w.lbTextures, 2);
  EXPECT_EQ(commands(), on) << "clicked";
  EXPECT_EQ(popup(), on);
  for (QAction* a : {w.miOpen, w.miClose, w.miExit, w.miOptions, w.miShowHelp, w.miAbout, w.miBrindlecot})
    EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindowTest, ResizeLaysOutListsAndPanel) {
  TfmMain& w = Start();
  struct Case {
    int cw, ch;
    int dictWidth, texLeft, texWidth, panelWidth, panelHeight;
  };
  // The expected numbers follow from the client width and height. The dictionaries list gets a
  // third of the width, rounded down, so 342 and 344 both give 114. The textures list starts 14
  // pixels to the right of that width and ends 6 before the edge: 342 - 128 - 6 = 208. The panel
  // is 11 narrower and 190 lower than the client area: 342 - 11 = 331 and 300 - 190 = 110.
  const Case cases[] = {
      {342, 300, 114, 128, 208, 331, 110}, {344, 300, 114, 128, 210, 333, 110},  {350, 230, 116, 130, 214, 339, 40},
      {600, 500, 200, 214, 380, 589, 310}, {1001, 777, 333, 347, 648, 990, 587},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cw);
    if (c.cw >= w.minimumWidth()) {
      // The window's height includes the menu bar, so it is added to leave the central widget
      // exactly the height of the case.
      w.resize(c.cw, c.ch + w.menuBar()->height());
    } else {
      // Narrower than the window may be made: the client area alone is resized.
      w.centralWidget()->resize(c.cw, c.ch);
    }
    ASSERT_EQ(w.centralWidget()->size(), QSize(c.cw, c.ch));
    EXPECT_EQ(w.lbDictionaries->geometry(), QRect(6, 19, c.dictWidth, 158));
    EXPECT_EQ(w.lbTextures->geometry(), QRect(c.texLeft, 19, c.texWidth, 158));
    EXPECT_EQ(w.lblTex->pos(), QPoint(c.texLeft, 5));
    EXPECT_EQ(w.lblDict->pos(), QPoint(6, 5));
    EXPECT_EQ(w.pnAutoView->geometry(), QRect(6, 184, c.panelWidth, c.panelHeight));
    EXPECT_EQ(w.imgAutoViewer->size(), QSize(c.panelWidth - 4, c.panelHeight - 4));
  }
}

TEST_F(MainWindowTest, InfoBoxShowsTheDescription) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  struct Case {
    int row;
    // A pointer to member names the action, so one loop can drive the entry of the Commands menu
    // and the one of the pop-up menu, which must give the same kind of box.
    QAction* TfmMain::*action;
    QString text;
  };
  const Case cases[] = {
      {1, &TfmMain::miMMInfo, "[ Texture Info ]\n\nName: grass\nType: 16bit\nWidth: 16\nHeight: 8"},
      {2, &TfmMain::miInfo, "[ Texture Info ]\n\nName: tree\nType: 32bit (6 mipmap levels)\nWidth: 32\nHeight: 32"},
  };
  for (const Case& c : cases) {
    dialogs_.clear();
    ClickRow(w.lbTextures, c.row);
    (w.*c.action)->trigger();
    const auto shown = dialogs_.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, MsgType::kInformation);
    EXPECT_EQ(shown[0].buttons, platform::MsgButtons::kOk);
    EXPECT_EQ(shown[0].text, Hint(c.text));
  }
}

TEST_F(MainWindowTest, CloseEmptiesTheWindowButKeepsThePanelPicture) {
  TfmMain& w = Start();
  w.miClose->trigger();  // nothing open: harmless, silent
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
  OpenThroughMenu(QString::fromStdString(path_));
  // A copy and not a reference: otherwise the comparison after closing would compare the panel's
  // picture with itself.
  const Picture24 shown = w.imgAutoViewer->Picture();
  w.miClose->trigger();
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
  EXPECT_EQ(w.lbTextures->count(), 0);
  EXPECT_EQ(w.lbDictionaries->count(), 0);
  EXPECT_TRUE(w.lbTextures->toolTip().isEmpty());
  EXPECT_TRUE(w.Dictionary.Textures.empty());
  EXPECT_TRUE(w.Dictionary.FileName.empty());
  EXPECT_EQ(w.imgAutoViewer->Picture(), shown);
  EXPECT_EQ(dialogs_.messages().size(), 0u);
  w.miMMDrawTexture->trigger();  // no selection: nothing happens
  EXPECT_TRUE(TfmViewer::Viewers().isEmpty());
}

TEST_F(MainWindowTest, EmptyDictionaryShowsItsNameAndNothingElse) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(dir_.Write("empty.txd", TxdBuilder())));
  EXPECT_EQ(w.windowTitle(), "Pictorn - empty.txd - Brindlecot");
  EXPECT_EQ(w.lbTextures->count(), 0);
  // With no rows there is nothing to select, and -1 stands for no selection. Commands that index
  // the textures have to check for it.
  EXPECT_EQ(w.SelectedTexture(), -1);
}

TEST_F(MainWindowTest, ReadFailuresReachTheDefaultErrorReport) {
  std::vector<std::uint8_t> bytes = txd_.Build();
  struct Case {
    const char* what;
    std::size_t length;
  };
  // Position of the second record, grass. Cutting 50 bytes into it leaves road complete, yet the
  // list must end up empty: a dictionary that cannot be read to its end leaves none of its
  // textures behind. The same window takes both damaged files, so it must also stay usable after
  // the first failure.
  const std::int64_t second = txd_.RecordPositions()[1];
  const Case cases[] = {{"cut inside a record", static_cast<std::size_t>(second + 50)}, {"cut inside the count", 20}};
  TfmMain& w = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    const std::string path = dir_.Write("cut.txd", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.length));
    OpenThroughMenu(QString::fromStdString(path));
    const auto shown = dialogs_.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, MsgType::kStop);
    EXPECT_EQ(shown[0].buttons, platform::MsgButtons::kOk);
    EXPECT_EQ(shown[0].caption, "Pictorn - Brindlecot");
    // The report names the damaged file.
    EXPECT_EQ(shown[0].text, "Read beyond end of file (" + QString::fromStdString(path) + ").");
    EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
    EXPECT_EQ(w.lbTextures->count(), 0);
  }
}

// The last texture's raster is cut short: the dictionary opens; drawing that texture
// reports the error and the panel keeps the rows before the cut.
TEST_F(MainWindowTest, RasterCutShortKeepsTheDecodedRowsInThePanel) {
  std::vector<std::uint8_t> bytes = txd_.Build();
  const std::int64_t raster = txd_.RecordPositions()[3] + 112;
  // Keeps exactly 100 rows of 256 texels at four bytes, 102400 bytes, after the four bytes in
  // front of them, and then 10 bytes of row 100. The cut thus falls inside a row and even inside a
  // texel.
  bytes.resize(static_cast<std::size_t>(raster + 4 + 100 * 256 * 4 + 10));
  const std::string path = dir_.Write("cut.txd", bytes);
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path));
  EXPECT_TRUE(dialogs_.messages().empty());
  EXPECT_EQ(w.lbTextures->count(), 4);
  ClickRow(w.lbTextures, 3);
  // One message, although the click both selects the row and clicks it: the texture is drawn once,
  // so the error is reported once.
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.lastMessage(), "Read beyond end of file (" + QString::fromStdString(path) + ").");
  EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: wall\nType: 32bit\nWidth: 256\nHeight: 128"));
  const Picture24& shown = w.imgAutoViewer->Picture();
  ASSERT_EQ(shown.Width, 256);
  ASSERT_EQ(shown.Height, 128);
  test::TempDir whole_dir;
  // The expected rows come from the uncut file. The texture entry of the cut dictionary serves for
  // it, because the cut is behind the start of the raster and moves nothing before it.
  const Picture24 whole = [&] {
    Picture24 p;
    DecodeTexture(path_, w.Dictionary.Textures[3], false, p);
    return p;
  }();
  EXPECT_TRUE(std::equal(shown.Pixels.begin(), shown.Pixels.begin() + 100 * 256 * 3, whole.Pixels.begin()));
  // The or of the two bytes is zero only if both are. They are the first byte of row 100, which
  // was only partly there, and the first byte of the last pixel of row 127 (765 = 255 x 3), so an
  // incomplete row stays black like the ones after it.
  EXPECT_EQ(shown.Row(100)[0] | shown.Row(127)[765], 0);
  // A Draw command on it shows no viewer.
  w.miMMDrawTexture->trigger();
  EXPECT_TRUE(TfmViewer::Viewers().isEmpty());
  EXPECT_EQ(dialogs_.messages().size(), 2u);
  // Its export writes no picture, and the report names the dictionary.
  const std::string bmp = dir_.File("wall.bmp");
  dialogs_.AnswerSave(QString::fromStdString(bmp));
  w.miMMExportTexture->trigger();
  EXPECT_EQ(dialogs_.lastMessage(), "Read beyond end of file (" + QString::fromStdString(path) + ").");
  EXPECT_FALSE(platform::FileExists(bmp));
}

TEST_F(MainWindowTest, StartUpOpensAnExistingFirstArgumentOnly) {
  {
    TfmMain& w = Start({"pictorn", QString::fromStdString(path_)});
    EXPECT_EQ(w.windowTitle(), "Pictorn - generic.txd - Brindlecot");
    EXPECT_EQ(w.lbTextures->count(), 4);
  }
  // A file that is missing and a folder are both passed over in silence: the window starts empty,
  // and the check after the loop finds no message.
  for (const QString& arg : {QString::fromStdString(dir_.File("missing.txd")), QString::fromStdString(dir_.path())}) {
    TfmMain& w = Start({"pictorn", arg});
    EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
    EXPECT_EQ(w.lbDictionaries->count(), 0);
  }
  EXPECT_TRUE(dialogs_.messages().empty());
  // A dictionary named with the archive extension in capitals goes to the archive
  // reader, not the dictionary reader.
  const std::string img = dir_.Write("MAPS.IMG", txd_);
  TfmMain& w = Start({"pictorn", QString::fromStdString(img)});
  // The file's contents are a valid dictionary of four textures, so the dictionary reader would
  // have filled the list. Empty lists show that the extension chose the reader, whatever its case.
  EXPECT_EQ(w.lbTextures->count(), 0);
  EXPECT_TRUE(w.Dictionary.Textures.empty());
}

// A name without the archive extension goes to the dictionary reader, even with an unknown
// extension or none. The caption keeps the name as it is spelled, capitals included.
TEST_F(MainWindowTest, OtherExtensionsAreReadAsDictionaries) {
  TfmMain& w = Start();
  for (const char* name : {"x.dat", "noextension", "x.TXD"}) {
    OpenThroughMenu(QString::fromStdString(dir_.Write(name, txd_)));
    EXPECT_EQ(w.lbTextures->count(), 4) << name;
    EXPECT_EQ(w.windowTitle(), QString("Pictorn - ") + name + " - Brindlecot");
  }
}

TEST_F(MainWindowTest, WebSiteEntryAndExit) {
  TfmMain& w = Start();
  w.miBrindlecot->trigger();
  ASSERT_FALSE(dialogs_.shown().empty());
  // The request to open the site is recorded like a dialog, so the test can check its target.
  EXPECT_EQ(dialogs_.shown().back().kind, ScriptedDialogs::Shown::Kind::kShellOpen);
  EXPECT_EQ(dialogs_.shown().back().target, kMakerSite);
  w.miExit->trigger();
  EXPECT_FALSE(w.isVisible());
}

// Both lists draw their rows themselves: the row filled with the list's colours for its
// state and the text at the top-left; the dictionaries list hides the marker.
TEST_F(MainWindowTest, OwnerDrawnRows) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  // Paints one row into a new image with the same size, background, pen and brush each time, so
  // two images are equal only if the drawing code did the same. Magenta would show through
  // wherever a row is not filled.
  auto render = [](const std::function<void(QPainter*)>& draw) {
    QImage image(150, 13, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    draw(&p);
    return image;
  };
  const QRect rect(0, 0, 150, 13);
  // The expected row has the name without the marker; equal images prove that none of the marker
  // is painted.
  EXPECT_EQ(render([&](QPainter* p) { w.lbDictionariesDrawItem(p, 0, rect, {}); }),
            render([&](QPainter* p) { TfmMain::DrawListRow(p, rect, "generic.txd"); }));
  EXPECT_EQ(render([&](QPainter* p) { w.lbTexturesDrawItem(p, 1, rect, {}); }),
            render([&](QPainter* p) { TfmMain::DrawListRow(p, rect, "grass"); }));
  // Guards the two checks above: if the text were not painted, rows with different names would
  // look the same and those checks would pass for nothing.
  EXPECT_NE(render([&](QPainter* p) { w.lbTexturesDrawItem(p, 1, rect, {}); }),
            render([&](QPainter* p) { TfmMain::DrawListRow(p, rect, "road"); }));
  // In the list: fixed rows of 13 pixels, the selected one in the selection colour.
  EXPECT_EQ(w.lbTextures->visualItemRect(w.lbTextures->item(1)).height(), 13);
  const QImage shot = w.lbTextures->viewport()->grab().toImage();
  const QRect row0 = w.lbTextures->visualItemRect(w.lbTextures->item(0));
  // A point two pixels in from the right end lies well beyond the short name "road", so it shows
  // the fill of the row and not a letter.
  const QColor right_end = shot.pixelColor(row0.right() - 2, row0.center().y());
  EXPECT_EQ(right_end, w.lbTextures->palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(MainWindowTest, PanelCentresItsPictureWithoutScaling) {
  TfmMain& w = Start();
  OpenThroughMenu(QString::fromStdString(path_));
  w.resize(376, 433);
  const QSize area = w.imgAutoViewer->size();
  ClickRow(w.lbTextures, 0);  // 64 x 32
  // Halves are rounded down. At a window width of 376 the panel's picture area is 376 - 11 - 4 =
  // 361 wide, so the 64 pixel texture starts at (361 - 64)/2 = 148.
  EXPECT_EQ(w.imgAutoViewer->PictureOrigin(), QPoint((area.width() - 64) / 2, (area.height() - 32) / 2));
  ClickRow(w.lbTextures, 3);  // 256 x 128
  const QPoint origin = w.imgAutoViewer->PictureOrigin();
  const QImage shot = w.imgAutoViewer->grab().toImage();
  const Picture24& p = w.imgAutoViewer->Picture();
  for (QPoint at : {QPoint(0, 0), QPoint(255, 127), QPoint(100, 50)}) {
    const QPoint screen = origin + at;
    if (!shot.rect().contains(screen)) continue;
    // A pixel is three bytes in the order red, green, blue, so column x starts at byte 3x of its
    // row.
    const std::uint8_t* px = p.Row(at.y()) + 3 * at.x();
    EXPECT_EQ(shot.pixelColor(screen), QColor(px[0], px[1], px[2]));
  }
  w.resize(350, 230 + w.menuBar()->height());  // the panel is now lower than the picture
  // It scrolls, from the picture's centre: the view beside the scroll bar cuts the
  // picture equally at the top and the bottom and centres it across.
  ASSERT_TRUE(w.imgAutoViewer->Scrollable());
  // The visible part without the scroll bar, which is what the picture is centred in. The client
  // height of 230 leaves a panel of 40 and a view of 36 for 128 rows, so the origin is at (36 -
  // 128)/2 = -46: 46 rows are hidden above and 46 below.
  const QSize small = w.imgAutoViewer->ViewRect().size();
  EXPECT_LT(small.width(), w.imgAutoViewer->width()) << "the vertical scroll bar takes its width";
  EXPECT_EQ(w.imgAutoViewer->PictureOrigin(), QPoint((small.width() - 256) / 2, (small.height() - 128) / 2));
}

}  // namespace
}  // namespace pictorn
