// The main window's habits of a desktop tool: where the keys go and that it shows, what
// a file that cannot serve says before the user chooses anything, names that do not
// fit their rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <filesystem>
#include <map>

#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/registry.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/main_window_fixture.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

namespace fs = std::filesystem;
using platform::ScriptedDialogs;

class WindowHabitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    txd_.Add(test::Rgb16("grass", 16, 8)).Add(test::Rgba32("wall", 32, 16)).Add(test::Pal8("road", 8, 8));
    path_ = dir_.Write("generic.txd", txd_);
  }
  void TearDown() override {
    window_.reset();
    TfmViewer::DestroyAll();
  }

  TfmMain& Start(QStringList args = {"pictorn"}) {
    test::ShowMainWindow(window_, args);
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }
  void Open(const std::string& path) {
    dialogs_.AnswerOpen(QString::fromStdString(path));
    window_->miOpen->trigger();
  }
  void OpenAndClose(QMenu* menu) { test::OpenAndCloseMenu(*window_, menu); }

  ScriptedDialogs dialogs_;
  test::TempDir dir_;
  TxdBuilder txd_;
  std::string path_;
  std::unique_ptr<TfmMain> window_;
};

// The pixels of a row's bottom line that have the given colour.
int PixelsOfColour(const QImage& image, const QRect& row, const QColor& colour) {
  int n = 0;
  for (int x = row.left(); x <= row.right(); ++x) n += image.pixelColor(x, row.bottom()) == colour;
  return n;
}

// The focus starts on the texture list whichever way the dictionary was opened, and
// the list that holds it shows a frame and the dotted rectangle on its current row;
// the other list shows neither.
TEST_F(WindowHabitsTest, TheFocusStartsOnTheTexturesAndIsDrawn) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "opened at start-up" : "opened through the menu");
    TfmMain& w = atStart ? Start({"pictorn", QString::fromStdString(path_)}) : Start();
    if (!atStart) Open(path_);
    EXPECT_TRUE(w.lbTextures->hasFocus());
    QTest::keyClick(w.lbTextures, Qt::Key_Down);
    EXPECT_EQ(w.SelectedTexture(), 1);

    const QRect row = w.lbTextures->visualItemRect(w.lbTextures->item(1));
    const QColor pen = w.lbTextures->palette().color(QPalette::Active, QPalette::HighlightedText);
    const QColor frame = w.lbTextures->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage focused = w.lbTextures->viewport()->grab().toImage();
    EXPECT_GT(PixelsOfColour(focused, row, pen), row.width() / 4) << "a dotted line under the current row";
    const QImage list = w.lbTextures->grab().toImage();
    EXPECT_EQ(list.pixelColor(0, list.height() / 2), frame);
    EXPECT_EQ(list.pixelColor(list.width() - 1, list.height() / 2), frame);

    // Tab takes the focus to the dictionaries list: the frame and the rectangle follow.
    QTest::keyClick(w.lbTextures, Qt::Key_Tab);
    ASSERT_TRUE(w.lbDictionaries->hasFocus());
    EXPECT_EQ(PixelsOfColour(w.lbTextures->viewport()->grab().toImage(), row, pen), 0);
    EXPECT_NE(w.lbTextures->grab().toImage().pixelColor(0, list.height() / 2), frame);
    EXPECT_EQ(w.lbDictionaries->grab().toImage().pixelColor(0, w.lbDictionaries->height() / 2), frame);
    window_.reset();
  }
}

// A file that holds no dictionary says so, by its name, and leaves the window empty; so
// does one whose dictionary cannot be read to its end.
TEST_F(WindowHabitsTest, AFileThatIsNoDictionaryIsNamedAndTheWindowReset) {
  std::vector<std::uint8_t> cut = txd_.Build();
  cut.resize(static_cast<std::size_t>(txd_.RecordPositions()[1] + 50));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    QString message;
  };
  const Case cases[] = {
      {"notes.txd", std::vector<std::uint8_t>(300, 'x'), "'notes.txd' is not a texture dictionary."},
      {"tiny.txd", {0x16, 0}, "'tiny.txd' is not a texture dictionary."},
      {"cut.txd", cut, "Read beyond end of file (" + QString::fromStdString(dir_.File("cut.txd")) + ")."},
  };
  TfmMain& w = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(path_);
    dialogs_.clear();
    Open(dir_.Write(c.name, c.bytes));
    EXPECT_EQ(dialogs_.lastMessage(), c.message);
    EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
    EXPECT_EQ(w.lbDictionaries->count(), 0);
    EXPECT_EQ(w.lbTextures->count(), 0);
    EXPECT_TRUE(w.lbTextures->toolTip().isEmpty());
    EXPECT_TRUE(w.Dictionary.FileName.empty());
  }
}

// What could only be refused after the user chose a picture is not offered: no import
// into a file that cannot be written, which the caption names from the start, and no
// alpha import into a layout without alpha.
TEST_F(WindowHabitsTest, ImportsThatCannotWorkAreDisabled) {
  struct Row {
    int row;
    bool alpha;  // the layout holds alpha
  };
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    const std::string path = dir_.Write(readOnly ? "locked.txd" : "open.txd", txd_);
    if (readOnly)
      fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    TfmMain& w = Start();
    Open(path);
    EXPECT_EQ(w.windowTitle(),
              readOnly ? "Pictorn - locked.txd (read-only) - Brindlecot" : "Pictorn - open.txd - Brindlecot");
    for (const Row r : {Row{0, false}, Row{1, true}, Row{2, true}}) {
      SCOPED_TRACE(r.row);
      w.lbTextures->setCurrentRow(r.row);
      OpenAndClose(w.miCommands);
      EXPECT_EQ(w.miMMImport->menuAction()->isEnabled(), !readOnly);
      EXPECT_EQ(w.miMMImportAll->isEnabled(), !readOnly);
      EXPECT_EQ(w.Alpha1->isEnabled(), r.alpha);
      EXPECT_TRUE(w.miMMExport->menuAction()->isEnabled());
      OpenAndClose(w.pmTextures);
      EXPECT_EQ(w.miImport->menuAction()->isEnabled(), !readOnly);
      EXPECT_EQ(w.miImportAlpha->isEnabled(), r.alpha);
    }
    window_.reset();
    if (readOnly) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A name wider than its row ends in an ellipsis, and its tool tip gives it whole; a
// name that fits has no tool tip of its own.
TEST_F(WindowHabitsTest, NamesCutShortEndInAnEllipsisAndShowWhole) {
  const std::string longName = "a_dictionary_with_a_name_far_too_long_for_its_list.txd";
  TfmMain& w = Start();
  Open(dir_.Write(longName, txd_));
  auto render = [](const std::function<void(QPainter*)>& draw) {
    QImage image(60, 13, QImage::Format_RGB32);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    draw(&p);
    return image;
  };
  const QRect narrow(0, 0, 60, 13);
  const QString text = QString::fromStdString(longName);
  const QImage drawn = render([&](QPainter* p) { TfmMain::DrawListRow(p, narrow, text); });
  const QImage clipped = render([&](QPainter* p) {
    p->fillRect(narrow, Qt::white);
    p->drawText(narrow, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  });
  EXPECT_NE(drawn, clipped);
  const QImage ellipsis = render(
      [&](QPainter* p) { TfmMain::DrawListRow(p, narrow, p->fontMetrics().elidedText(text, Qt::ElideRight, 60)); });
  EXPECT_EQ(drawn, ellipsis);

  // A tip shown before the event stays as it was unless the row shows its own.
  auto tipOver = [](QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QToolTip::showText(list->viewport()->mapToGlobal(at), "none", list);
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::text() == "none" ? QString() : QToolTip::text();
  };
  EXPECT_EQ(tipOver(w.lbDictionaries, 0), text);
  Open(path_);
  EXPECT_EQ(tipOver(w.lbDictionaries, 0), QString());
  QToolTip::hideText();
}

// The value a settings key holds as a string, empty when none.
std::string Stored(const std::string& key, const std::string& name) {
  platform::Registry reg;
  if (!reg.OpenKey(key, false) || !reg.ValueExists(name)) return {};
  return reg.ReadString(name);
}

constexpr const char* kKey = "\\SOFTWARE\\Brindlecot\\Pictorn\\";

// A dictionary named on the command line relative to the working folder is opened, and
// remembered, by its whole path, which names it from any folder.
TEST_F(WindowHabitsTest, ADictionaryNamedRelativeToTheWorkingFolderIsKeptByItsWholePath) {
  const std::filesystem::path file = test_support::Utf8Path(path_);
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(test_support::Utf8Text(file.parent_path()))));
  TfmMain& w = Start({"pictorn", QString::fromStdString(test_support::Utf8Text(file.filename()))});
  QDir::setCurrent(before);
  EXPECT_EQ(w.Dictionary.FileName, path_);
  EXPECT_EQ(Stored(kKey, "Recent1"), path_);
}

// Each kind of file dialog opens where the last one of its kind was used, kept in the
// settings key, also for the next start of the program.
TEST_F(WindowHabitsTest, FileDialogsRememberTheirFolders) {
  const std::string pictures = dir_.Path("pictures");
  const std::string batches = dir_.Path("batches");
  std::filesystem::create_directories(pictures);
  std::filesystem::create_directories(batches);
  TfmMain& w = Start();
  Open(path_);
  EXPECT_EQ(Stored(kKey, "LastOpenDir"), dir_.path());
  w.lbTextures->setCurrentRow(1);
  dialogs_.AnswerSave(QString::fromStdString(test_support::Utf8Text(test_support::Utf8Path(pictures) / "wall.bmp")));
  w.miMMExportTexture->trigger();
  EXPECT_EQ(Stored(kKey, "LastExportDir"), pictures);
  dialogs_.AnswerFolder(QString::fromStdString(batches));
  w.miMMExportAllPng->trigger();
  EXPECT_EQ(Stored(kKey, "LastExportAllDir"), batches);
  EXPECT_EQ(Stored(kKey, "LastImportDir"), "") << "no import yet";

  // The next start: every dialog opens in its own folder.
  window_.reset();
  Start();
  dialogs_.clear();
  Open(path_);
  window_->lbTextures->setCurrentRow(1);
  dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kSave);
  window_->miMMExportTexture->trigger();
  dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kFolder);
  window_->miMMExportAllBmp->trigger();
  dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kOpen);
  window_->miMMImportTexture->trigger();
  QStringList folders;
  for (const auto& shown : dialogs_.shown()) {
    if (shown.kind == ScriptedDialogs::Shown::Kind::kFolder) folders << shown.folder.initialDir;
    if (shown.kind == ScriptedDialogs::Shown::Kind::kOpen || shown.kind == ScriptedDialogs::Shown::Kind::kSave)
      folders << shown.file.initialDir;
  }
  EXPECT_EQ(folders, QStringList({QString::fromStdString(dir_.path()), QString::fromStdString(pictures),
                                  QString::fromStdString(batches), QString()}));
}

// File > Open recent lists the last eight files opened, newest first, kept in the
// settings; a file that no longer exists is left out, and an entry opens its file.
TEST_F(WindowHabitsTest, RecentFilesInTheFileMenu) {
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(dir_.Write("d" + std::to_string(i) + ".txd", txd_));
  TfmMain& w = Start();
  for (const std::string& f : files) Open(f);
  Open(files[3]);  // again: first, and only once
  std::filesystem::remove(files[8]);
  auto entries = [&] {
    OpenAndClose(w.miFile);
    w.miRecent->popup(w.mapToGlobal(QPoint(20, 20)));
    w.miRecent->hide();
    QStringList out;
    for (const QAction* a : w.miRecent->actions()) out << a->text();
    return out;
  };
  auto entry = [&](int n, int i) {
    return QString("&%1 %2").arg(n).arg(QDir::toNativeSeparators(QString::fromStdString(files[i])));
  };
  EXPECT_EQ(entries(),
            QStringList({entry(1, 3), entry(2, 9), entry(3, 7), entry(4, 6), entry(5, 5), entry(6, 4), entry(7, 2)}))
      << "d0 and d1 fell off the eight, d8 is gone";
  EXPECT_EQ(Stored(kKey, "Recent1"), files[3]);
  // An entry opens its file; the list survives the program.
  window_.reset();
  TfmMain& again = Start();
  window_->miRecent->popup(again.mapToGlobal(QPoint(20, 20)));
  window_->miRecent->hide();
  ASSERT_GE(again.miRecent->actions().size(), 2);
  again.miRecent->actions()[1]->trigger();
  EXPECT_EQ(again.windowTitle(), "Pictorn - d9.txd - Brindlecot");
  EXPECT_TRUE(again.lbTextures->hasFocus());
}

// A dictionary or an archive dropped on the window opens; other files are refused at
// the drag already.
TEST_F(WindowHabitsTest, DroppedDictionariesOpen) {
  TfmMain& w = Start();
  auto drop = [&](const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&w, &dropped);
    return dropped.isAccepted();
  };
  EXPECT_TRUE(w.acceptDrops());
  EXPECT_FALSE(drop(dir_.Write("picture.bmp", std::vector<std::uint8_t>(10, 0))));
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
  EXPECT_TRUE(drop(dir_.Write("Dropped.TXD", txd_)));
  EXPECT_EQ(w.windowTitle(), "Pictorn - Dropped.TXD - Brindlecot");
  EXPECT_EQ(w.lbTextures->count(), 3);
}

// The filter shows the textures whose names hold its text; the selection, the hint and
// the commands follow what it shows, and a new dictionary opens filtered.
TEST_F(WindowHabitsTest, TheFilterRulesSelectionAndCommands) {
  TfmMain& w = Start();
  Open(path_);  // grass, wall, road
  auto shown = [&] {
    QStringList out;
    for (int i = 0; i < w.lbTextures->count(); ++i)
      if (!w.lbTextures->isRowHidden(i)) out << w.lbTextures->item(i)->text();
    return out;
  };
  w.lbTextures->setCurrentRow(1);
  w.edFilter->setText("A");  // grass, wall, road all hold an a
  EXPECT_EQ(shown(), QStringList({"grass", "wall", "road"}));
  EXPECT_EQ(w.SelectedTexture(), 1) << "a shown selection stays";
  w.edFilter->setText("r");
  EXPECT_EQ(shown(), QStringList({"grass", "road"}));
  EXPECT_EQ(w.SelectedTexture(), 0) << "the hidden selection gives way to the first shown";
  EXPECT_TRUE(w.lbTextures->toolTip().startsWith("Name: grass"));
  QTest::keyClick(w.lbTextures, Qt::Key_Down);
  EXPECT_EQ(w.SelectedTexture(), 2) << "the keys skip what the filter hides";
  w.edFilter->setText("nothing");
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(w.SelectedTexture(), -1);
  OpenAndClose(w.miCommands);
  EXPECT_FALSE(w.miMMDraw->menuAction()->isEnabled());
  w.miMMDrawTexture->trigger();
  EXPECT_TRUE(TfmViewer::Viewers().isEmpty());
  w.edFilter->setText("WALL");
  Open(dir_.Write("again.txd", txd_));
  EXPECT_EQ(shown(), QStringList({"wall"}));
  EXPECT_EQ(w.SelectedTexture(), 1);
  w.edFilter->clear();
  EXPECT_EQ(shown(), QStringList({"grass", "wall", "road"}));
  EXPECT_EQ(w.SelectedTexture(), 1);
}

// The hint and the Info box name each texture's pixel layout, whether it holds alpha,
// its mipmap levels, its filter and its mask name.
TEST_F(WindowHabitsTest, TheHintNamesLayoutAlphaLevelsFilterAndMask) {
  TxdBuilder txd = test::EveryLayout();
  TxdTexture masked = test::Rgba32("masked", 4, 4);
  txd.Add(masked).Add(test::Mipmapped("mips", 8, 8));
  const std::string path = dir_.Write("layouts.txd", txd);
  // The mask name of the one masked texture, written where the record keeps it.
  std::vector<std::uint8_t> bytes = txd.Build();
  const std::int64_t record = txd.RecordPositions()[txd.RecordPositions().size() - 2];
  const std::string mask = "maskedA";
  std::copy(mask.begin(), mask.end(), bytes.begin() + record + 64);
  dir_.Write("layouts.txd", bytes);
  TfmMain& w = Start();
  Open(path);
  const std::map<QString, QString> expected = {
      {"pal8", "Pixels: palette of 8888\nAlpha: yes\nMipmap levels: 1"},
      {"rgb888", "Pixels: 888\nAlpha: no\nMipmap levels: 1"},
      {"rgba", "Pixels: 8888\nAlpha: yes\nMipmap levels: 1"},
      {"r565", "Pixels: 565\nAlpha: no\nMipmap levels: 1"},
      {"r1555", "Pixels: 1555\nAlpha: yes\nMipmap levels: 1"},
      {"r4444", "Pixels: 4444\nAlpha: yes\nMipmap levels: 1"},
      {"mips", "Pixels: 8888\nAlpha: yes\nMipmap levels: 4"},
  };
  int seen = 0;
  for (int row = 0; row < w.lbTextures->count(); ++row) {
    const QString name = w.lbTextures->item(row)->text();
    w.lbTextures->setCurrentRow(row);
    const QString hint = w.lbTextures->toolTip();
    if (name == "masked") {
      EXPECT_TRUE(hint.endsWith("\nFilter: linear mip linear\nMask: maskedA")) << hint.toStdString();
    }
    const auto it = expected.find(name);
    if (it == expected.end()) continue;
    ++seen;
    EXPECT_TRUE(hint.endsWith("\n" + it->second + "\nFilter: linear mip linear\nMask: (none)")) << hint.toStdString();
    dialogs_.clear();
    w.miMMInfo->trigger();
    EXPECT_EQ(dialogs_.lastMessage(), "[ Texture Info ]\n\n" + hint);
  }
  EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

}  // namespace
}  // namespace pictorn
