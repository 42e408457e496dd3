// Coffrane's window as modders use desktop tools: the focus they can see, the window on
// the screen, names cut with an ellipsis and a tool tip, the filter, the headings that
// sort, recent files, drops, and the names that Windows-1252 cannot hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "coffrane/ui/main_window.h"
#include "platform/core/file.h"
#include "platform/qt/focus_frame.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/archive_builder.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

using coffrane::test::ArchiveBuilder;
using platform::MsgResult;
using platform::MsgType;
using platform::ScriptedDialogs;

namespace coffrane {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

class DesktopHabitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recent files are the store's: this test's own, so that windows of other tests
    // running meanwhile add none.
    environment_.Set("XDG_CONFIG_HOME", store_.Path("config"));
  }
  void TearDown() override {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }

  std::unique_ptr<TfmMain> Window() { return std::make_unique<TfmMain>(QStringList{"coffrane"}); }
  void Open(TfmMain& fm, const std::string& img) {
    dialogs_.AnswerOpen(Q(img));
    fm.miOpen->trigger();
  }
  std::unique_ptr<TfmMain> OpenedWindow(const std::string& img) {
    auto fm = Window();
    Open(*fm, img);
    return fm;
  }
  static void ShowActive(TfmMain& fm) {
    fm.show();
    fm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fm));
    fm.lbDisplay->setFocus();
  }
  static std::vector<std::string> Names(const TfmMain& fm) {
    std::vector<std::string> names;
    for (int row = 0; row < fm.RowCount(); ++row) names.push_back(fm.EntryName(fm.GetFileIndex(row)).toStdString());
    return names;
  }
  static std::vector<std::string> SelectedNames(const TfmMain& fm) {
    std::vector<std::string> names;
    for (int row : fm.SelectedRows()) names.push_back(fm.EntryName(fm.GetFileIndex(row)).toStdString());
    return names;
  }
  static std::vector<std::string> ArchiveNames(const TfmMain& fm) {
    std::vector<std::string> names;
    for (const TDirEntry& e : fm.Archive.Entries) names.push_back(e.Name());
    return names;
  }
  static void Select(TfmMain& fm, std::initializer_list<int> rows) {
    fm.lbDisplay->clearSelection();
    for (int row : rows)
      fm.lbDisplay->selectionModel()->select(fm.lbDisplay->model()->index(row, 0), QItemSelectionModel::Select);
  }
  // Sends a drag of files over target, and its drop when the drag was taken; tells
  // whether it was taken.
  static bool Drop(QWidget* target, const std::vector<std::string>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(Q(f));
    data.setUrls(urls);
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }

  test_support::TempFolder store_;
  test_support::ScopedEnvironment environment_;
  ScriptedDialogs dialogs_;
};

// The pixels of color on one line of a picture of the list, from left to right.
int PixelsOf(const QImage& image, int y, int left, int right, QColor color) {
  int count = 0;
  for (int x = left; x <= right; ++x) count += image.pixelColor(x, y) == color;
  return count;
}

TEST_F(DesktopHabitsTest, TheCurrentRowAndTheFocusedListShowTheFocus) {
  ArchiveBuilder b;
  for (const char* name : {"a.dff", "b.dff", "c.dff", "d.dff"}) b.Add(name);
  auto fm = OpenedWindow(b.Write());
  ShowActive(*fm);
  // Ctrl+Down moves the current row without selecting it.
  QTest::keyClick(fm->lbDisplay, Qt::Key_Down, Qt::ControlModifier);
  QTest::keyClick(fm->lbDisplay, Qt::Key_Down, Qt::ControlModifier);
  ASSERT_EQ(fm->CurrentRow(), 2);
  ASSERT_EQ(fm->SelectedRows(), std::vector<int>{0});

  const QColor text = fm->lbDisplay->palette().color(QPalette::Active, QPalette::Text);
  const QColor highlight = fm->lbDisplay->palette().color(QPalette::Active, QPalette::Highlight);
  const QPoint origin = fm->lbDisplay->viewport()->mapTo(fm->lbDisplay, QPoint(0, 0));
  auto rowRect = [&](int row) {
    return fm->lbDisplay->visualRect(fm->lbDisplay->model()->index(row, 0)).translated(origin);
  };
  auto picture = [&] { return fm->lbDisplay->grab().toImage(); };

  QImage focused = picture();
  const QRect current = rowRect(2), other = rowRect(3);
  // The dotted rectangle: a dot every few pixels of the row's top and bottom edges, on the
  // current row only (the row's text lies between them).
  const int edge = current.width() - 2 * platform::kFocusFrameWidth;
  for (int y : {current.top(), current.bottom()})
    EXPECT_GE(PixelsOf(focused, y, current.left() + 4, current.left() + edge - 4, text), edge / 4) << y;
  for (int y : {other.top(), other.bottom()})
    EXPECT_EQ(PixelsOf(focused, y, other.left() + 4, other.left() + edge - 4, text), 0) << y;
  // The frame around the list while it holds the focus.
  const int middle = focused.height() / 2;
  for (int x = 0; x < platform::kFocusFrameWidth; ++x) {
    EXPECT_EQ(focused.pixelColor(x, middle), highlight);
    EXPECT_EQ(focused.pixelColor(focused.width() - 1 - x, middle), highlight);
  }

  // With the focus in the filter box neither is drawn.
  fm->edFilter->setFocus();
  QApplication::processEvents();
  QImage unfocused = picture();
  EXPECT_EQ(PixelsOf(unfocused, current.top(), current.left() + 4, current.left() + edge - 4, text), 0);
  EXPECT_NE(unfocused.pixelColor(0, middle), highlight);
}

// The keyboard starts on the list, also when the archive of the command line was
// opened before the window showed, and a command gives it back where it was.
TEST_F(DesktopHabitsTest, TheListHasTheKeyboardAtTheStartAndTheFocusStaysAcrossACommand) {
  ArchiveBuilder b;
  b.Add("a.dff").Add("b.dff");
  TfmMain fm(QStringList{"coffrane", Q(b.Write())});
  ASSERT_TRUE(fm.Archive.Loaded);
  fm.show();
  fm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fm));
  EXPECT_EQ(QApplication::focusWidget(), fm.lbDisplay);
  for (QWidget* focused : {static_cast<QWidget*>(fm.edFilter), static_cast<QWidget*>(fm.lbDisplay)}) {
    focused->setFocus();
    fm.Working(true);
    fm.Working(false);
    EXPECT_EQ(QApplication::focusWidget(), focused) << focused->objectName().toStdString();
  }
}

TEST_F(DesktopHabitsTest, TheWindowFitsASmallScreenAndOneAtScaleFactorTwo) {
  auto fm = Window();
  fm->show();
  QApplication::processEvents();
  // 1024 x 768 at scale factor 2, below a panel of 15 pixels.
  const QRect halved(0, 15, 512, 369);
  for (const QPoint& placed : {QPoint(0, -100), QPoint(400, 300), QPoint(-200, 50)}) {
    fm->move(placed);
    platform::KeepOnScreen(fm.get(), halved);
    EXPECT_TRUE(halved.contains(fm->frameGeometry())) << placed.x() << "," << placed.y();
  }
  // The window's least size fits the halved screen, so nothing of it is cut off.
  EXPECT_LE(fm->minimumHeight() + (fm->frameGeometry().height() - fm->height()), halved.height());
  EXPECT_LE(fm->minimumWidth(), halved.width());
}

TEST_F(DesktopHabitsTest, ANameTooLongForItsColumnEndsInAnEllipsisWithTheWholeNameAsItsToolTip) {
  ArchiveBuilder b;
  const std::string longName = "WWWWWWWWWWWWWWWWWWWWWWWW";  // 24 wide characters in bold
  b.Add("short.txd").Add(longName);
  auto fm = OpenedWindow(b.Write());
  ShowActive(*fm);
  EXPECT_EQ(fm->RowToolTip(0), "");
  EXPECT_EQ(fm->RowToolTip(1), Q(longName));

  // The tool tip comes through the list as the mouse rests on the row.
  const QRect row = fm->lbDisplay->visualRect(fm->lbDisplay->model()->index(1, 0));
  QHelpEvent help(QEvent::ToolTip, row.center(), fm->lbDisplay->viewport()->mapToGlobal(row.center()));
  QApplication::sendEvent(fm->lbDisplay->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), Q(longName));
  QToolTip::hideText();

  // Wide enough, the Name column shows it whole and no tool tip is needed.
  fm->resize(900, fm->height());
  QApplication::processEvents();
  EXPECT_EQ(fm->RowToolTip(1), "");
}

TEST_F(DesktopHabitsTest, TheFilterShowsMatchingRowsAndSelectionAndCommandsKeepToThem) {
  ArchiveBuilder b;
  for (const char* name : {"a.txd", "b.dff", "c.TXD", "d.dff", "e.txd"}) b.Add(name);
  auto fm = OpenedWindow(b.Write());
  ShowActive(*fm);
  Select(*fm, {0, 1, 3});

  QTest::keyClicks(fm->edFilter, "txd");
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"a.txd", "c.TXD", "e.txd"}));
  // Of the selected entries only the one still shown stays selected.
  EXPECT_EQ(SelectedNames(*fm), std::vector<std::string>{"a.txd"});
  EXPECT_EQ(fm->sbStatusBar->PanelText(1), "3/5 files (1)");

  // A filter that hides every selected entry leaves nothing selected: Delete then
  // deletes nothing the user did not choose.
  fm->SetFilter("c.t");
  EXPECT_EQ(Names(*fm), std::vector<std::string>{"c.TXD"});
  EXPECT_TRUE(fm->SelectedRows().empty());
  fm->miDelete->trigger();
  EXPECT_EQ(fm->Archive.Entries.size(), 5u);

  fm->SetFilter("txd");
  fm->miSelectAll->trigger();
  EXPECT_EQ(SelectedNames(*fm), (std::vector<std::string>{"a.txd", "c.TXD", "e.txd"}));
  dialogs_.AnswerMessage(MsgResult::kYes);
  fm->miDelete->trigger();
  EXPECT_EQ(ArchiveNames(*fm), (std::vector<std::string>{"b.dff", "d.dff"}));
  // The filter stays after the command re-read the archive.
  EXPECT_EQ(fm->FilterText(), "txd");
  EXPECT_EQ(fm->RowCount(), 0);

  // Escape in the box empties it; Down goes on to the list.
  fm->edFilter->setFocus();
  QTest::keyClick(fm->edFilter, Qt::Key_Escape);
  EXPECT_EQ(fm->FilterText(), "");
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"b.dff", "d.dff"}));
  EXPECT_EQ(fm->sbStatusBar->PanelText(1), "2 files (0)");
  QTest::keyClick(fm->edFilter, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), fm->lbDisplay);
}

TEST_F(DesktopHabitsTest, TheHeadingsSortByNameOffsetAndSize) {
  ArchiveBuilder b;
  b.Add("c.dff", 3).Add("a.dff", 1).Add("b.dff", 2).Add("d.dff", 1);
  auto fm = OpenedWindow(b.Write());
  ShowActive(*fm);
  auto click = [&](int x) {
    QTest::mouseClick(fm->client, Qt::LeftButton, Qt::NoModifier, QPoint(x, TfmMain::kHeadingTop + 6));
  };
  struct Case {
    int x;  // in the heading's column
    int mode;
    std::vector<std::string> names;
  } cases[] = {
      {20, TfmMain::kSortByName, {"a.dff", "b.dff", "c.dff", "d.dff"}},
      {8 + fm->SizeColumn() + 10, TfmMain::kSortBySize, {"a.dff", "d.dff", "b.dff", "c.dff"}},
      {8 + fm->OffsetColumn() + 10, TfmMain::kSortByOffset, {"c.dff", "a.dff", "b.dff", "d.dff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    click(c.x);
    EXPECT_EQ(fm->Options.SortMode, c.mode);
    EXPECT_EQ(Names(*fm), c.names);
    EXPECT_EQ(fm->sbStatusBar->PanelText(0), "List sorted.");
  }
  // The menu's sort by size is the same.
  fm->miSortSize->trigger();
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"a.dff", "d.dff", "b.dff", "c.dff"}));
  // Wider, the headings stay over their columns.
  fm->resize(700, fm->height());
  QApplication::processEvents();
  click(8 + fm->OffsetColumn() + 10);
  EXPECT_EQ(fm->Options.SortMode, TfmMain::kSortByOffset);
  EXPECT_EQ(fm->HeadingAt(QPoint(8 + fm->OffsetColumn() - 20, TfmMain::kHeadingTop + 6)), TfmMain::kSortByName);
}

TEST_F(DesktopHabitsTest, RecentFilesAreKeptInTheSettingsAndThoseGoneAreDropped) {
  std::vector<std::unique_ptr<ArchiveBuilder>> builders;
  std::vector<std::string> imgs;
  for (int i = 0; i < 9; ++i) {
    builders.push_back(std::make_unique<ArchiveBuilder>());
    builders.back()->Add("x.dff");
    imgs.push_back(builders.back()->Write("a" + std::to_string(i) + ".img"));
  }
  auto paths = [](const TfmMain& fm) {
    std::vector<std::string> out;
    for (QAction* item : fm.miRecent) out.push_back(item->property("Path").toString().toStdString());
    return out;
  };
  {
    auto fm = Window();
    EXPECT_TRUE(fm->miRecent.empty());
    for (const std::string& img : imgs) Open(*fm, img);
    Open(*fm, imgs[3]);
    // The newest first, each once, eight at most, numbered for the keyboard.
    EXPECT_EQ(paths(*fm),
              (std::vector<std::string>{imgs[3], imgs[8], imgs[7], imgs[6], imgs[5], imgs[4], imgs[2], imgs[1]}));
    // The item shows the path, cut in the middle where it is long (the file's name
    // stays), and names it whole in its tips.
    const QAction* newest = fm->miRecent.front();
    const QString shown = newest->text();
    EXPECT_TRUE(shown == "&1 " + Q(imgs[3]) ||
                (shown.startsWith("&1 ") && shown.contains(QChar(0x2026)) && shown.endsWith("a3.img")))
        << shown.toStdString();
    EXPECT_EQ(newest->toolTip(), Q(imgs[3]));
    EXPECT_TRUE(fm->miN4->isVisible());
    const QList<QAction*> items = fm->miFile->actions();
    EXPECT_EQ(items.indexOf(fm->miRecent.front()), items.indexOf(fm->miN4) + 1);
    EXPECT_EQ(items.indexOf(fm->miRecent.back()), items.indexOf(fm->miN1) - 1);
  }
  // The next start reads them back, without the archive deleted meanwhile.
  std::filesystem::remove(test_support::Utf8Path(imgs[8]));
  std::filesystem::remove(test_support::Utf8Path(imgs[8].substr(0, imgs[8].size() - 4) + ".dir"));
  auto fm = Window();
  EXPECT_EQ(paths(*fm), (std::vector<std::string>{imgs[3], imgs[7], imgs[6], imgs[5], imgs[4], imgs[2], imgs[1]}));

  // An item opens its archive and goes first.
  fm->miRecent[2]->trigger();
  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(fm->Archive.IMGFile, imgs[6]);
  EXPECT_EQ(paths(*fm).front(), imgs[6]);

  // An archive gone since the menu was made is said, and taken off the list.
  std::filesystem::remove(test_support::Utf8Path(imgs[5]));
  dialogs_.clear();
  QAction* gone = fm->miRecent[3];
  ASSERT_EQ(gone->property("Path").toString().toStdString(), imgs[5]);
  gone->trigger();
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kError);
  EXPECT_TRUE(dialogs_.lastMessage().contains(Q(imgs[5])));
  EXPECT_EQ(paths(*fm), (std::vector<std::string>{imgs[6], imgs[3], imgs[7], imgs[4], imgs[2], imgs[1]}));
  EXPECT_EQ(fm->Archive.IMGFile, imgs[6]);  // the open archive stays open
}

// An archive named on the command line relative to the working folder is opened, and
// remembered, by its whole path, which names it from any folder.
TEST_F(DesktopHabitsTest, AnArchiveNamedRelativeToTheWorkingFolderIsKeptByItsWholePath) {
  ArchiveBuilder b;
  b.Add("x.dff");
  const std::string img = b.Write("relative.img");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Q(test_support::Utf8Text(test_support::Utf8Path(img).parent_path()))));
  auto fm = std::make_unique<TfmMain>(QStringList{"coffrane", "relative.img"});
  fm->show();
  QDir::setCurrent(before);
  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(fm->Archive.IMGFile, img);
  ASSERT_FALSE(fm->Options.RecentFiles.empty());
  EXPECT_EQ(fm->Options.RecentFiles.front(), img);
}

TEST_F(DesktopHabitsTest, DroppedFilesAreAddedOnTheListAndADroppedArchiveIsOpened) {
  ArchiveBuilder b;
  b.Add("first.dff");
  const std::string img = b.Write();
  ArchiveBuilder other;
  other.Add("other.dff");
  const std::string otherImg = other.Write("other.img");
  test_support::TempFolder files;
  const std::string txd = files.Path("radar00.txd"), col = files.Path("lod.col");
  for (const std::string& f : {txd, col}) test_support::WriteFileBytes(test_support::Utf8Path(f), "data");
  std::filesystem::create_directory(test_support::Utf8Path(files.Path("folder")));

  auto fm = Window();
  QWidget* list = fm->lbDisplay->viewport();
  // Without an archive only an archive is taken, wherever it is dropped.
  EXPECT_FALSE(Drop(list, {txd}));
  EXPECT_FALSE(Drop(fm.get(), {img, otherImg}));
  EXPECT_TRUE(Drop(list, {img}));
  EXPECT_EQ(fm->Archive.IMGFile, img);

  // On the list, files are added as Add adds them.
  EXPECT_TRUE(Drop(list, {txd, col}));
  EXPECT_EQ(ArchiveNames(*fm), (std::vector<std::string>{"first.dff", "radar00.txd", "lod.col"}));
  EXPECT_EQ(fm->sbStatusBar->PanelText(0), "File(s) added.");
  // A folder is not a file to add: the drop is not taken and nothing is added.
  EXPECT_FALSE(Drop(list, {files.Path("folder")}));
  EXPECT_EQ(fm->Archive.Entries.size(), 3u);
  // While a command runs nothing is taken.
  fm->Working(true);
  EXPECT_FALSE(Drop(list, {txd}));
  fm->Working(false);

  // Elsewhere on the window an archive is opened in place of the open one.
  EXPECT_FALSE(Drop(fm.get(), {txd}));
  EXPECT_TRUE(Drop(fm.get(), {otherImg}));
  EXPECT_EQ(fm->Archive.IMGFile, otherImg);
  EXPECT_EQ(ArchiveNames(*fm), std::vector<std::string>{"other.dff"});
}

TEST_F(DesktopHabitsTest, CharactersAnArchiveNameCannotHoldAreSaidInAddAndRefusedInRename) {
  ArchiveBuilder b;
  b.Add("plain.dff");
  auto fm = OpenedWindow(b.Write());
  test_support::TempFolder files;
  const std::string cyrillic = files.Path("\xd0\xb4\xd0\xbe\xd0\xbc.txd");  // "дом.txd"
  test_support::WriteFileBytes(test_support::Utf8Path(cyrillic), "data");
  dialogs_.clear();
  dialogs_.AnswerOpen(QStringList{QString::fromUtf8(cyrillic.c_str())});
  fm->miAdd->trigger();
  ASSERT_EQ(fm->Archive.Entries.size(), 2u);
  EXPECT_EQ(fm->Archive.Entries[1].Name(), "???.txd");
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kWarning);
  EXPECT_TRUE(dialogs_.lastMessage().contains("became '?'")) << dialogs_.lastMessage().toStdString();
  EXPECT_TRUE(dialogs_.lastMessage().contains(QString::fromUtf8("\xd0\xb4\xd0\xbe\xd0\xbc.txd")));

  // Rename refuses such a name, and says which characters; letters Windows-1252 has pass.
  struct Case {
    QString typed;
    QString said;  // the characters refused, empty when the name is taken
    std::string stored;
  } cases[] = {
      {QString::fromUtf8("caf\xc3\xa9\xe2\x9c\x93\xe2\x9c\x93.dff"), QString::fromUtf8("\xe2\x9c\x93"), "plain.dff"},
      {QString::fromUtf8("\xd0\xb4\xd0\xbe\xd0\xbc\xe2\x82\xac.dff"), QString::fromUtf8("\xd0\xb4\xd0\xbe\xd0\xbc"),
       "plain.dff"},
      {QString::fromUtf8("caf\xc3\xa9\xe2\x82\xac.dff"), QString(), "caf\xe9\x80.dff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    fm->SelectOnly(0);
    dialogs_.clear();
    dialogs_.AnswerInput(c.typed);
    fm->miRename->trigger();
    EXPECT_EQ(fm->Archive.Entries[0].Name(), c.stored);
    if (c.said.isEmpty()) {
      EXPECT_TRUE(dialogs_.messages().empty());
    } else {
      ASSERT_EQ(dialogs_.messages().size(), 1u);
      EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kError);
      EXPECT_TRUE(dialogs_.lastMessage().contains(": " + c.said + "\n")) << dialogs_.lastMessage().toStdString();
    }
  }
}

TEST_F(DesktopHabitsTest, TheCaptionStartsWithTheArchiveKind) {
  ArchiveBuilder b;
  b.Add("x.dff");
  auto fm = OpenedWindow(b.Write("a_rather_long_archive_name.img"));
  EXPECT_TRUE(fm->windowTitle().startsWith("GTA3/VC: a_rather_long_archive_name.img"));
}

}  // namespace
}  // namespace coffrane
