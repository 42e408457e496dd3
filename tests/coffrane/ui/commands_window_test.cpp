// The archive commands driven headless through the main window's menus, with scripted
// answers to every dialog: the questions asked, the status texts in order, the busy
// state while the command runs, the files afterwards and the list. The commands run
// over both kinds of archive, GTA3/VC's IMG and DIR and San Andreas' one VER2 file;
// what only a DIR file can show runs over GTA3/VC.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/ver2_header.h"
#include "coffrane/ui/find_dialog.h"
#include "coffrane/ui/main_window.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/file.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/archive_builder.h"

namespace fs = std::filesystem;
using coffrane::TArchiveKind;
using coffrane::TDirEntry;
using coffrane::test::ArchiveBuilder;
using coffrane::test::ReadAll;
using coffrane::test::WriteAll;
using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;
using platform::ScriptedDialogs;

namespace coffrane {
namespace {

std::string SectorBytes(std::int32_t s) { return ArchiveBuilder::SectorBytes(s); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What the window showed while a command ran: each status text, and whether the
// window was busy then (the list and every top menu disabled, the hourglass).
struct StatusLog {
  QStringList texts;
  bool alwaysBusy = true;
};

// The fixture of every command test; Kind() is the kind of archive the test writes.
class CommandsWindowBase : public ::testing::Test {
 protected:
  virtual TArchiveKind Kind() const { return TArchiveKind::kGTA3; }
  bool Sa() const { return Kind() == TArchiveKind::kSA; }

  // Writes the archive the builder describes as the kind under test: for San Andreas the
  // same entries in one IMG that starts with their header, every entry moved past the
  // header's room by First() sectors. Returns the IMG's path.
  std::string Write(ArchiveBuilder& b, const std::string& imgName = "test.img") {
    const std::string img = b.Write(imgName);
    first_ = 0;
    if (!Sa()) return img;
    const std::string dir = coffrane::DirPathFor(img);
    std::vector<TDirEntry> entries = coffrane::ReadDirFile(dir);
    fs::remove(dir);
    first_ = static_cast<std::int32_t>(coffrane::Ver2HeaderSectors(entries.size()));
    for (TDirEntry& e : entries) {
      e.Offset += first_;
      e.StreamingSize = static_cast<std::uint16_t>(e.Size);
      e.ArchiveSize = 0;
    }
    const auto sectors = static_cast<std::int32_t>(platform::FileSizeOf(img) / 2048);
    WriteAll(img, coffrane::test::Ver2ImgBytes(entries, first_ + sectors));
    return img;
  }
  // The first sector of entry data in the archive Write wrote.
  std::int32_t First() const { return first_; }
  // The bytes Write gave the s-th sector after First().
  std::string Sector(std::int32_t s) const { return SectorBytes(first_ + s); }
  // The records as the archive holds them on disk: the DIR's, or the VER2 header's.
  static std::vector<TDirEntry> Stored(const TfmMain& fm) {
    if (fm.Archive.Kind == TArchiveKind::kGTA3) return coffrane::ReadDirFile(fm.Archive.DIRFile);
    std::vector<TDirEntry> entries;
    std::string why;
    EXPECT_TRUE(coffrane::ReadVer2File(fm.Archive.IMGFile, entries, why)) << why;
    return entries;
  }
  // The records' bytes as stored, 32 for each record (the VER2 header without its mark
  // and count): a record's name is at the same place in both kinds.
  static std::string RecordBytes(const TfmMain& fm) {
    if (fm.Archive.Kind == TArchiveKind::kGTA3) return ReadAll(fm.Archive.DIRFile);
    const std::string img = ReadAll(fm.Archive.IMGFile);
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
      count = count << 8 | static_cast<unsigned char>(img.at(4 + static_cast<std::size_t>(i)));
    return img.substr(coffrane::kVer2FixedSize, std::size_t{32} * count);
  }
  // The IMG's bytes after the header's room: the entries' data.
  std::string Data(const std::string& img) const {
    return ReadAll(img).substr(static_cast<std::size_t>(first_) * 2048);
  }
  // The names of the files in the folder, sorted.
  static std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(folder)) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The files of the archive test.img of the kind.
  std::vector<std::string> ArchiveFiles() const {
    return Sa() ? std::vector<std::string>{"test.img"} : std::vector<std::string>{"test.dir", "test.img"};
  }

  void TearDown() override {
    platform::SetFileFaultHook(nullptr);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }

  std::unique_ptr<TfmMain> OpenedWindow(const std::string& img) {
    auto fm = std::make_unique<TfmMain>(QStringList{"coffrane"});
    dialogs_.AnswerOpen(Q(img));
    fm->miOpen->trigger();
    EXPECT_TRUE(fm->Archive.Loaded);
    dialogs_.clear();
    return fm;
  }
  std::string Numbered(ArchiveBuilder& b, int count) {
    for (int i = 0; i < count; ++i) b.Add("file" + std::to_string(i) + ".dat", 1 + i % 3);
    return Write(b);
  }
  static void SelectRows(TfmMain& fm, std::initializer_list<int> rows, int current = -1) {
    fm.lbDisplay->clearSelection();
    for (int row : rows)
      fm.lbDisplay->selectionModel()->select(fm.lbDisplay->model()->index(row, 0), QItemSelectionModel::Select);
    if (current < 0 && rows.size() > 0) current = *rows.begin();
    if (current >= 0)
      fm.lbDisplay->selectionModel()->setCurrentIndex(fm.lbDisplay->model()->index(current, 0),
                                                      QItemSelectionModel::NoUpdate);
  }
  // Runs item and records the statuses shown meanwhile.
  static StatusLog Run(TfmMain& fm, QAction* item) {
    StatusLog log;
    auto connection = QObject::connect(&fm, &TfmMain::StatusShown, [&](const QString& text) {
      log.texts << text;
      const bool busy = fm.IsBusy() && !fm.lbDisplay->isEnabled() && !fm.miCommands->menuAction()->isEnabled() &&
                        !fm.miFile->menuAction()->isEnabled() && QApplication::overrideCursor() != nullptr;
      log.alwaysBusy = log.alwaysBusy && busy;
    });
    item->trigger();
    QObject::disconnect(connection);
    EXPECT_FALSE(fm.IsBusy());
    EXPECT_TRUE(fm.lbDisplay->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    return log;
  }
  static QString Panel(TfmMain& fm, int i) { return fm.sbStatusBar->PanelText(i); }
  static std::vector<std::string> Names(const TfmMain& fm) {
    std::vector<std::string> names;
    for (const TDirEntry& e : fm.Archive.Entries) names.push_back(e.Name());
    return names;
  }

  ScriptedDialogs dialogs_;
  std::int32_t first_ = 0;
};

// The command tests of both kinds.
class CommandsWindowTest : public CommandsWindowBase, public ::testing::WithParamInterface<TArchiveKind> {
 protected:
  TArchiveKind Kind() const override { return GetParam(); }
};

std::string KindName(const ::testing::TestParamInfo<TArchiveKind>& info) {
  return info.param == TArchiveKind::kSA ? "SanAndreas" : "Gta3";
}

INSTANTIATE_TEST_SUITE_P(BothKinds, CommandsWindowTest, ::testing::Values(TArchiveKind::kGTA3, TArchiveKind::kSA),
                         KindName);

// What only GTA3/VC's DIR file can show.
using Gta3CommandsWindowTest = CommandsWindowBase;

// What only San Andreas' limits can show.
class SaCommandsWindowTest : public CommandsWindowBase {
 protected:
  TArchiveKind Kind() const override { return TArchiveKind::kSA; }
};

// --- add -------------------------------------------------------------------------------

TEST_P(CommandsWindowTest, AddAppendsTheChosenFilesAndMakesTheLastRowCurrent) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 10);
  auto fm = OpenedWindow(img);
  fm->Options.LastFileDir = "/start/here/";
  const std::int64_t imgLength = platform::FileSizeOf(img);
  const std::string longName = "abcdefghijklmnopqrstuvwxyz1234.txd";  // 34 characters
  WriteAll(b.Path("empty.bin"), "");
  WriteAll(b.Path("one.bin"), std::string(2048, 'a'));
  WriteAll(b.Path(longName), std::string(2049, 'b'));
  dialogs_.AnswerOpen(QStringList{Q(b.Path("empty.bin")), Q(b.Path("one.bin")), Q(b.Path(longName))});

  const StatusLog log = Run(*fm, fm->miAdd);

  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const auto& request = dialogs_.shown()[0].file;
  EXPECT_EQ(request.title, "Add Files...");
  EXPECT_EQ(request.filter, "All Files (*.*)|*.*");
  EXPECT_EQ(request.initialDir, "/start/here/");
  EXPECT_TRUE(request.multiSelect);
  EXPECT_TRUE(request.mustExist);
  // The re-read reports itself too; the add's own texts surround it.
  EXPECT_EQ(log.texts.mid(0, 3), (QStringList{"Adding... 1/3", "Adding... 2/3", "Adding... 3/3"}));
  EXPECT_EQ(log.texts.back(), "File(s) added.");
  EXPECT_TRUE(log.alwaysBusy);
  EXPECT_EQ(Panel(*fm, 0), "File(s) added.");
  EXPECT_EQ(fm->Options.LastFileDir, b.Folder());

  const std::int32_t end = static_cast<std::int32_t>(imgLength / 2048);
  ASSERT_EQ(fm->Archive.EntryCount, 13);
  const auto& e = fm->Archive.Entries;
  EXPECT_EQ(e[10].Name(), "empty.bin");
  EXPECT_EQ(e[10].Offset, end);
  EXPECT_EQ(e[10].Size, 0);
  EXPECT_EQ(e[11].Offset, end);
  EXPECT_EQ(e[11].Size, 1);
  EXPECT_EQ(e[12].Name(), longName.substr(0, coffrane::MaxNameLength(Kind())));
  EXPECT_EQ(e[12].Offset, end + 1);
  EXPECT_EQ(e[12].Size, 2);
  EXPECT_EQ(platform::FileSizeOf(img), imgLength + 3 * 2048);
  EXPECT_EQ(ReadAll(img).substr(static_cast<std::size_t>(imgLength) + 2048),
            std::string(2049, 'b') + std::string(2047, '\0'));
  EXPECT_EQ(Stored(*fm), fm->Archive.Entries);

  ASSERT_EQ(fm->RowCount(), 13);
  EXPECT_EQ(fm->CurrentRow(), 12);
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(Panel(*fm, 1), "13 files");
}

// The window stores a file's name in the archive's encoding, as the tool does, and warns
// when a cut to 24 characters makes two names equal (other cuts stay silent).
TEST_P(CommandsWindowTest, AddStoresNamesInTheArchivesEncodingAndWarnsOfCutsThatMakeNamesEqual) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 1));
  const std::string cafe = "caf\xC3\xA9.txd";
  const std::string one = "a_long_long_long_long_name_one.txd", two = "a_long_long_long_long_name_two.txd";
  for (const std::string& f : {cafe, one, two}) coffrane::testing::WriteBytes(test_support::Utf8Path(b.Path(f)), "x");
  dialogs_.AnswerOpen(QStringList{Q(b.Path(cafe)), Q(b.Path(one)), Q(b.Path(two))});

  const StatusLog log = Run(*fm, fm->miAdd);

  // San Andreas keeps a NUL after a name: it cuts one character sooner.
  const std::size_t limit = coffrane::MaxNameLength(Kind());
  const std::string cut = one.substr(0, limit);
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"file0.dat", "caf\xE9.txd", cut, cut}));
  EXPECT_EQ(fm->lbDisplay->model()->index(1, 0).data().toString().section('%', 1, 1).section('?', 0, 0),
            QString::fromUtf8("caf\xC3\xA9.txd"));
  const auto shown = dialogs_.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, platform::MsgType::kWarning);
  const QString why = QString(
                          "': the name is cut to %1 characters and loses its extension .txd and another entry "
                          "now has the same name")
                          .arg(limit);
  EXPECT_EQ(shown[0].text, QString(Sa() ? coffrane::kVer2NameTooLong : coffrane::kNameTooLong) +
                               ". Cut, these names are the same as another entry's:\n\n'" + Q(one) + "' is added as '" +
                               Q(cut) + why + "\n'" + Q(two) + "' is added as '" + Q(cut) + why);
  EXPECT_EQ(log.texts.back(), "File(s) added.");
}

TEST_P(CommandsWindowTest, AddThatCannotOpenAFileKeepsTheFilesBeforeItAndReportsTheError) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 2));
  WriteAll(b.Path("first.txd"), "first");
  dialogs_.AnswerOpen(QStringList{Q(b.Path("first.txd")), Q(b.Path("missing.txd")), Q(b.Path("first.txd"))});
  Run(*fm, fm->miAdd);
  // The message says which file failed and what was added.
  EXPECT_EQ(dialogs_.lastMessage(), Q("File not found while adding " + b.Path("missing.txd") +
                                      ". 1 file was added before it (first.txd); it and the files after it were not "
                                      "added."));
  EXPECT_EQ(Panel(*fm, 0), "Adding stopped at 'missing.txd'.");
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"file0.dat", "file1.dat", "first.txd"}));
  EXPECT_EQ(fm->RowCount(), 3);
  EXPECT_EQ(Stored(*fm), fm->Archive.Entries);

  // Cancelling the dialog adds nothing.
  dialogs_.clear();
  const StatusLog log = Run(*fm, fm->miAdd);
  EXPECT_TRUE(log.texts.isEmpty());
  EXPECT_EQ(fm->Archive.EntryCount, 3);
}

// An add that no longer fits the San Andreas header's room moves the leading entries'
// data to the end, and the window says so once; GTA3/VC's DIR grows without a word.
TEST_P(CommandsWindowTest, AnAddThatMovesDataToMakeRoomForTheDirectorySaysSoOnce) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 63);  // one sector holds the header of 63 records
  auto fm = OpenedWindow(img);
  WriteAll(b.Path("new.txd"), "new");
  dialogs_.AnswerOpen(QStringList{Q(b.Path("new.txd"))});
  // The result is in the status bar before the user is told what the add moved.
  std::size_t boxesBeforeResult = 99;
  QObject::connect(fm.get(), &TfmMain::StatusShown, [&](const QString& text) {
    if (text == "File(s) added.") boxesBeforeResult = dialogs_.messages().size();
  });

  const StatusLog log = Run(*fm, fm->miAdd);

  EXPECT_EQ(log.texts.back(), "File(s) added.");
  EXPECT_EQ(boxesBeforeResult, 0u);
  const auto messages = dialogs_.messages();
  if (Sa()) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, MsgType::kInformation);
    EXPECT_EQ(messages[0].text,
              "To make room for the directory, the data of 1 entry was moved to the end of the archive.");
  } else {
    EXPECT_TRUE(messages.empty());
  }
  ASSERT_EQ(fm->Archive.EntryCount, 64);
  EXPECT_EQ(Stored(*fm), fm->Archive.Entries);
  EXPECT_EQ(fm->RowCount(), 64);
  // Every entry still reads its own data, the moved one too: entry i is the builder's.
  const std::string data = ReadAll(img);
  for (const TDirEntry& e : fm->Archive.Entries) {
    if (e.Name() == "new.txd") continue;
    const TDirEntry& built = b.Entries().at(static_cast<std::size_t>(std::stoi(e.Name().substr(4))));
    std::string expected;
    for (std::int32_t s = 0; s < built.Size; ++s) expected += Sector(built.Offset + s);
    EXPECT_EQ(data.substr(static_cast<std::size_t>(e.BytePosition()), static_cast<std::size_t>(e.ByteLength())),
              expected)
        << e.Name();
  }
}

// One San Andreas entry holds at most 65,535 sectors: an add of a bigger file is refused
// before anything is written, also of the files chosen with it.
TEST_F(SaCommandsWindowTest, AnAddOfAFileOverTheEntryLimitIsRefusedWithNothingWritten) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 3);
  auto fm = OpenedWindow(img);
  const std::string before = ReadAll(img);
  WriteAll(b.Path("small.txd"), "small");
  WriteAll(b.Path("huge.dff"), "");
  fs::resize_file(b.Path("huge.dff"), std::int64_t{65535} * 2048 + 1);  // sparse
  dialogs_.AnswerOpen(QStringList{Q(b.Path("small.txd")), Q(b.Path("huge.dff"))});

  const StatusLog log = Run(*fm, fm->miAdd);

  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kError);
  EXPECT_EQ(dialogs_.lastMessage(), Q(coffrane::TooBigForVer2Text("huge.dff")));
  EXPECT_EQ(Panel(*fm, 0), "Adding stopped.");
  EXPECT_EQ(ReadAll(img), before);
  EXPECT_EQ(fm->Archive.EntryCount, 3);
  EXPECT_EQ(fm->RowCount(), 3);
  EXPECT_TRUE(log.alwaysBusy);
}

// Data that passes 4 GiB lies beyond what the game reads: the add warns of it once.
TEST_P(CommandsWindowTest, AnAddThatTakesTheDataPast4GiBWarnsOnce) {
  test_support::TempFolder folder;
  const std::string img = folder.Path("big.img");
  const std::int32_t last = (1 << 21) - 1;  // the last sector below 4 GiB
  if (Sa()) {
    WriteAll(img, coffrane::test::Ver2ImgBytes({coffrane::test::MakeVer2Entry("last.dat", last, 1)}, 1));
  } else {
    WriteAll(img, "");
    const std::vector<unsigned char> dir = coffrane::EncodeDir({coffrane::test::MakeEntry("last.dat", last, 1)});
    WriteAll(coffrane::DirPathFor(img), std::string(dir.begin(), dir.end()));
  }
  fs::resize_file(img, coffrane::k4GiB);  // sparse: no data is written
  auto fm = OpenedWindow(img);
  WriteAll(folder.Path("two.bin"), std::string(4096, 't'));
  dialogs_.AnswerOpen(QStringList{Q(folder.Path("two.bin"))});

  const StatusLog log = Run(*fm, fm->miAdd);

  EXPECT_EQ(log.texts.back(), "File(s) added.");
  const auto messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, MsgType::kWarning);
  EXPECT_EQ(messages[0].text, coffrane::kPast4GiBText);
  ASSERT_EQ(fm->Archive.EntryCount, 2);
  EXPECT_EQ(fm->Archive.Entries[1].BytePosition(), coffrane::k4GiB);
  EXPECT_EQ(fm->RowText(1), "1%two.bin?100000000/4 kb");
}

// --- opening the wrong file, or an archive left unfinished -------------------------

TEST_F(Gta3CommandsWindowTest, TheDirOpenedAsTheArchiveIsRefusedAndNotWritten) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 2);
  const std::string dir = b.Path("test.dir");
  const std::string before = ReadAll(dir);
  auto fm = std::make_unique<TfmMain>(QStringList{"coffrane"});
  dialogs_.AnswerOpen(Q(dir));
  fm->miOpen->trigger();
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_EQ(dialogs_.lastMessage(), Q("The IMG file and the DIR file are the same file (" + dir + ")."));
  EXPECT_EQ(ReadAll(dir), before);
  EXPECT_TRUE(img.size() > 0);
}

TEST_F(Gta3CommandsWindowTest, OpeningThatFinishesAnInterruptedChangeSaysSo) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 2);
  const std::string before = ReadAll(img);
  {
    // A replace of the first entry that stopped half-way: its first bytes are in.
    std::string fresh = before.substr(0, 2048);
    fresh.replace(0, 4, "torn");
    platform::InPlaceChecksums newBytes(0);
    newBytes.Add(fresh.data(), fresh.size());
    platform::File file(img, platform::OpenMode::kReadWrite);
    platform::SaveInPlaceUndo(file, platform::RealPath(img), newBytes);
    file.Seek(0);
    file.Write("torn", 4);
  }
  auto fm = std::make_unique<TfmMain>(QStringList{"coffrane"});
  dialogs_.AnswerOpen(Q(img));
  fm->miOpen->trigger();
  EXPECT_TRUE(fm->Archive.Loaded);
  EXPECT_EQ(dialogs_.lastMessage(), Q(coffrane::RecoveredText(img)));
  EXPECT_EQ(ReadAll(img), before);
}

TEST_F(Gta3CommandsWindowTest, OpeningThatFindsASideFileItCannotTrustNamesIt) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 2);
  const std::string undo = platform::InPlaceUndoPath(platform::RealPath(img));
  {
    // A replace of the first entry that stopped half-way, and then a backup of the IMG
    // restored over it: the entry holds neither its old bytes nor the new ones.
    const std::string fresh(2048, 'n');
    platform::InPlaceChecksums newBytes(0);
    newBytes.Add(fresh.data(), fresh.size());
    platform::File file(img, platform::OpenMode::kReadWrite);
    platform::SaveInPlaceUndo(file, platform::RealPath(img), newBytes);
    file.Seek(0);
    file.Write("restored", 8);
  }
  const std::string left = ReadAll(img);
  auto fm = std::make_unique<TfmMain>(QStringList{"coffrane"});
  dialogs_.AnswerOpen(Q(img));
  fm->miOpen->trigger();
  EXPECT_TRUE(fm->Archive.Loaded);
  ASSERT_FALSE(dialogs_.messages().empty());
  EXPECT_EQ(dialogs_.messages().back().type, MsgType::kWarning);
  EXPECT_NE(dialogs_.lastMessage().indexOf(Q(undo)), -1) << dialogs_.lastMessage().toStdString();
  EXPECT_EQ(ReadAll(img), left);
  EXPECT_TRUE(platform::FileExists(undo));
}

// --- rebuild ---------------------------------------------------------------------------

TEST_P(CommandsWindowTest, RebuildAsksThenPacksTheEntriesAndShowsHalfEvenPercentages) {
  ArchiveBuilder b;
  b.Add("a", 2).Gap(3).Add("b", 1).Add("c", 1).Gap(1).Add("d", 2).Add("e", 1).Add("f", 1).Add("g", 1).Add("h", 1);
  const std::string img = Write(b);
  auto fm = OpenedWindow(img);
  fm->Options.SortMode = 1;  // the layout is in directory order whatever the list shows

  // No: nothing happens.
  StatusLog log = Run(*fm, fm->miRebuild);
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  const auto question = dialogs_.messages()[0];
  EXPECT_EQ(question.type, MsgType::kConfirmation);
  EXPECT_EQ(question.buttons, MsgButtons::kYesNo);
  EXPECT_EQ(question.text, "Rebuilding the archive will take a few minutes.\n\nDo you wish to continue?");
  EXPECT_TRUE(log.texts.isEmpty());

  dialogs_.AnswerMessage(MsgResult::kYes);
  log = Run(*fm, fm->miRebuild);
  EXPECT_EQ(log.texts.mid(0, 9),
            (QStringList{"Rebuilding...", "Rebuilding... 1/8 (12%)", "Rebuilding... 2/8 (25%)",
                         "Rebuilding... 3/8 (38%)", "Rebuilding... 4/8 (50%)", "Rebuilding... 5/8 (62%)",
                         "Rebuilding... 6/8 (75%)", "Rebuilding... 7/8 (88%)", "Rebuilding... 8/8 (100%)"}));
  EXPECT_EQ(log.texts.back(), "Archive rebuilt.");
  EXPECT_TRUE(log.alwaysBusy);

  std::vector<std::pair<int, int>> layout;
  for (const TDirEntry& e : fm->Archive.Entries) layout.emplace_back(e.Offset, e.Size);
  // Packed from the first data sector: San Andreas keeps the room its header had.
  std::vector<std::pair<int, int>> packed;
  for (auto [offset, size] :
       std::vector<std::pair<int, int>>{{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 1}, {7, 1}, {8, 1}, {9, 1}})
    packed.emplace_back(First() + offset, size);
  EXPECT_EQ(layout, packed);
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  const std::string data = ReadAll(img);
  ASSERT_EQ(data.size(), (First() + 10u) * 2048);
  EXPECT_EQ(data.substr((First() + 2u) * 2048, 2048), Sector(5));  // b came from sector 5
  EXPECT_EQ(Stored(*fm), fm->Archive.Entries);
  EXPECT_EQ(FilesIn(b.Folder()), ArchiveFiles());  // no temporary or side file stays
  EXPECT_EQ(fm->RowCount(), 8);
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});
}

TEST_F(Gta3CommandsWindowTest, RebuildRefusesWhenTheTemporaryNameIsTaken) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 3);
  auto fm = OpenedWindow(img);
  const std::string before = ReadAll(img);
  std::srand(1234);
  const std::string taken = platform::RebuildTempPath(img, coffrane::RandomTempNumber());
  std::srand(1234);
  WriteAll(taken, "someone else's");
  dialogs_.AnswerMessage(MsgResult::kYes);
  const StatusLog log = Run(*fm, fm->miRebuild);
  const auto messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].type, MsgType::kError);
  EXPECT_EQ(messages[1].text, "IMG file error! It might be in use.. exiting...");
  EXPECT_EQ(log.texts, (QStringList{"Rebuilding...", "Rebuilding stopped."}));
  EXPECT_EQ(ReadAll(img), before);
  EXPECT_EQ(ReadAll(taken), "someone else's");
}

// --- extract ---------------------------------------------------------------------------

TEST_P(CommandsWindowTest, ExtractWritesTheSelectedEntriesIntoTheChosenFolder) {
  ArchiveBuilder b;
  b.Add("a.txd", 2).Add("b.dff", 1).Add("skip", 1).Add("c.col", 0).Add("d", 1);
  auto fm = OpenedWindow(Write(b));
  fm->Options.LastFileDir = "/was/here/";
  const std::string out = b.Path("out");
  fs::create_directories(out);
  SelectRows(*fm, {0, 1, 3, 4});
  dialogs_.AnswerFolder(Q(out + "/"));

  const StatusLog log = Run(*fm, fm->miExtract);

  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const auto& request = dialogs_.shown()[0].folder;
  EXPECT_EQ(request.caption, "Extract Files...");
  EXPECT_EQ(request.prompt, "Choose the directory you want to extract to...");
  EXPECT_EQ(request.initialDir, "/was/here/");
  EXPECT_EQ(log.texts, (QStringList{"Extracting... 1/4 (25%)", "Extracting... 2/4 (50%)", "Extracting... 3/4 (75%)",
                                    "Extracting... 4/4 (100%)", "File(s) extracted."}));
  EXPECT_TRUE(log.alwaysBusy);
  EXPECT_EQ(fm->Options.LastFileDir, (fs::path(out) / "").string());  // with the system's separator
  EXPECT_EQ(ReadAll(out + "/a.txd"), Sector(0) + Sector(1));
  EXPECT_EQ(ReadAll(out + "/b.dff"), Sector(2));
  EXPECT_EQ(ReadAll(out + "/c.col"), "");
  EXPECT_EQ(ReadAll(out + "/d"), Sector(4));
  EXPECT_FALSE(fs::exists(out + "/skip"));
  EXPECT_EQ(fm->SelectedRows(), (std::vector<int>{0, 1, 3, 4}));
}

TEST_P(CommandsWindowTest, ExtractStopsAtANameThatWouldLeaveTheFolder) {
  ArchiveBuilder b;
  b.Add("ok", 1).Add("..\\x", 1).Add("after", 1);
  auto fm = OpenedWindow(Write(b));
  const std::string out = b.Path("out");
  fs::create_directories(out);
  fm->miSelectAll->trigger();
  dialogs_.AnswerFolder(Q(out));
  Run(*fm, fm->miExtract);
  // The names are checked before anything is written: the message names the entry, and
  // nothing was extracted.
  EXPECT_EQ(dialogs_.lastMessage(), "Invalid filename while extracting entry #1 '..\\x'. No entry was extracted.");
  EXPECT_EQ(Panel(*fm, 0), "Extracting stopped.");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 0);
  std::vector<std::string> files = ArchiveFiles();
  files.insert(files.begin(), "out");
  EXPECT_EQ(FilesIn(b.Folder()), files);

  // Cancelling the folder browser extracts nothing.
  dialogs_.clear();
  EXPECT_TRUE(Run(*fm, fm->miExtract).texts.isEmpty());
}

// --- replace ---------------------------------------------------------------------------

TEST_P(CommandsWindowTest, ReplaceFitsTheFileIntoTheEntrysSectorsOrRefusesIt) {
  ArchiveBuilder b;
  b.Add("first", 1).Add("five.txd", 5).Add("next", 1);
  const std::string img = Write(b);
  auto fm = OpenedWindow(img);
  const std::string before = ReadAll(img);
  WriteAll(b.Path("big.bin"), std::string(10241, 'x'));
  WriteAll(b.Path("fits.bin"), std::string(3000, 'y'));
  fm->Options.LastFileDir = "/old/";

  // Through the pop-up menu: one selected row.
  SelectRows(*fm, {1});
  dialogs_.AnswerOpen(Q(b.Path("big.bin")));
  StatusLog log = Run(*fm, fm->miPMReplace);
  ASSERT_EQ(dialogs_.shown().size(), 2u);
  const auto& request = dialogs_.shown()[0].file;
  EXPECT_EQ(request.title, "Replace...");
  EXPECT_EQ(request.fileName, "five.txd");
  EXPECT_EQ(request.filter, "All Files (*.*)|*.*");
  EXPECT_EQ(request.initialDir, "/old/");
  EXPECT_TRUE(request.mustExist);
  EXPECT_FALSE(request.multiSelect);
  EXPECT_EQ(dialogs_.shown()[1].message.type, MsgType::kError);
  EXPECT_EQ(dialogs_.shown()[1].message.text, "File is too big to replace 'five.txd'");
  EXPECT_TRUE(log.texts.isEmpty());
  EXPECT_EQ(ReadAll(img), before);
  EXPECT_EQ(fm->Options.LastFileDir, b.Folder());

  dialogs_.AnswerOpen(Q(b.Path("fits.bin")));
  log = Run(*fm, fm->miReplace);
  EXPECT_EQ(log.texts, QStringList{"File replaced."});
  EXPECT_TRUE(log.alwaysBusy);
  const std::string after = ReadAll(img);
  ASSERT_EQ(after.size(), before.size());
  const std::size_t five = (First() + 1u) * 2048;
  EXPECT_EQ(after.substr(five, 5 * 2048), std::string(3000, 'y') + std::string(10240 - 3000, '\0'));
  EXPECT_EQ(after.substr(0, five), before.substr(0, five));
  EXPECT_EQ(after.substr(five + 5 * 2048), before.substr(five + 5 * 2048));
  EXPECT_EQ(fm->Archive.Entries[1].Size, 5);

  // With two rows selected Replace does nothing.
  SelectRows(*fm, {0, 1});
  dialogs_.clear();
  fm->miReplace->trigger();
  EXPECT_TRUE(dialogs_.shown().empty());
}

// --- delete ----------------------------------------------------------------------------

TEST_P(CommandsWindowTest, DeleteAsksThenRemovesTheSelectedEntriesFromTheHighestDown) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 8);
  auto fm = OpenedWindow(img);
  const std::string imgBefore = Data(img);
  SelectRows(*fm, {2, 5}, 5);

  StatusLog log = Run(*fm, fm->miDelete);  // No
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kConfirmation);
  EXPECT_EQ(dialogs_.messages()[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(dialogs_.messages()[0].text, "Are you sure you want to delete the selected files?");
  EXPECT_EQ(fm->Archive.EntryCount, 8);
  EXPECT_TRUE(log.texts.isEmpty());

  dialogs_.AnswerMessage(MsgResult::kYes);
  log = Run(*fm, fm->miDelete);
  EXPECT_EQ(log.texts, (QStringList{"Deleting... 1/2", "Deleting... 2/2", "File(s) deleted."}));
  EXPECT_TRUE(log.alwaysBusy);
  EXPECT_EQ(Names(*fm),
            (std::vector<std::string>{"file0.dat", "file1.dat", "file3.dat", "file4.dat", "file6.dat", "file7.dat"}));
  EXPECT_EQ(Stored(*fm), fm->Archive.Entries);
  EXPECT_EQ(Data(img), imgBefore);  // only the directory changes
  // The list keeps the current row's position, which now shows another entry.
  ASSERT_EQ(fm->RowCount(), 6);
  EXPECT_EQ(fm->CurrentRow(), 5);
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{5});
  EXPECT_EQ(Panel(*fm, 1), "6 files");
  EXPECT_EQ(FilesIn(b.Folder()), ArchiveFiles());  // no temporary or side file stays
}

TEST_P(CommandsWindowTest, DeleteInNameOrderRemovesExactlyTheSelectedEntries) {
  ArchiveBuilder b;
  b.Add("zeta").Add("alpha").Add("Mid").Add("beta");
  auto fm = OpenedWindow(Write(b));
  fm->miSortName->trigger();
  ASSERT_EQ(fm->RowText(0).substr(0, 7), "1%alpha");
  SelectRows(*fm, {0, 3});  // alpha and zeta
  dialogs_.AnswerMessage(MsgResult::kYes);
  Run(*fm, fm->miPMDelete);
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"Mid", "beta"}));
}

TEST_F(Gta3CommandsWindowTest, DeleteOfAReadOnlyDirIsRefusedWithNothingDeleted) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 4));
  const std::string dir = fm->Archive.DIRFile;
  const std::string before = ReadAll(dir);
  fs::permissions(dir, fs::perms::owner_read, fs::perm_options::replace);
  fm->miSelectAll->trigger();
  dialogs_.AnswerMessage(MsgResult::kYes);
  const StatusLog log = Run(*fm, fm->miDelete);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(dialogs_.messages().size(), 2u);
  EXPECT_EQ(dialogs_.messages()[1].type, MsgType::kError);
  EXPECT_EQ(dialogs_.messages()[1].text, "Dir file error! It might be in use.. exiting...");
  // Nothing was deleted: the progress text does not stay.
  EXPECT_EQ(log.texts, (QStringList{"Deleting... 1/4", "Deleting stopped."}));
  EXPECT_EQ(Panel(*fm, 0), "Deleting stopped.");
  EXPECT_EQ(ReadAll(dir), before);
  EXPECT_EQ(fm->Archive.EntryCount, 4);
  EXPECT_EQ(fm->RowCount(), 4);
}

// Another program adds to the archive while the window has it open (as coffrane-cli add
// would): the window's delete finds the DIR changed under the lock, deletes nothing,
// reads the archive again and says so; the added entry is in the list and on disk.
TEST_P(CommandsWindowTest, ACommandOnAnArchiveChangedSinceItWasReadIsRefusedAndTheListReadAgain) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 4);
  auto fm = OpenedWindow(img);
  WriteAll(b.Path("added.txd"), std::string(3000, 'a'));
  coffrane::TGTA3Archive tool;
  ASSERT_EQ(coffrane::LoadArchive(img, tool), coffrane::TOpenResult::kOpened);
  ASSERT_TRUE(coffrane::AddFiles(tool, {b.Path("added.txd")}));
  const std::string imgAfterAdd = ReadAll(img), dirAfterAdd = RecordBytes(*fm);

  SelectRows(*fm, {0});
  dialogs_.AnswerMessage(MsgResult::kYes);
  const StatusLog log = Run(*fm, fm->miDelete);

  ASSERT_EQ(dialogs_.messages().size(), 2u);
  EXPECT_EQ(dialogs_.messages()[1].type, MsgType::kError);
  EXPECT_EQ(dialogs_.messages()[1].text, TfmMain::kReadAgain);
  EXPECT_EQ(ReadAll(img), imgAfterAdd);
  EXPECT_EQ(RecordBytes(*fm), dirAfterAdd);
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"file0.dat", "file1.dat", "file2.dat", "file3.dat", "added.txd"}));
  EXPECT_EQ(fm->RowCount(), 5);
  EXPECT_EQ(Panel(*fm, 1), "5 files");
  EXPECT_TRUE(log.texts.contains("Archive loaded."));
  EXPECT_EQ(Panel(*fm, 0), "Deleting stopped.");

  // The list read again is the archive's: the same delete now works.
  SelectRows(*fm, {0});
  dialogs_.AnswerMessage(MsgResult::kYes);
  Run(*fm, fm->miDelete);
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"file1.dat", "file2.dat", "file3.dat", "added.txd"}));
  EXPECT_EQ(Stored(*fm), fm->Archive.Entries);
}

// Each command of the window on an archive that another program changed since the
// window read it: the command writes nothing, the list is read again, and the user is
// told so.
TEST_P(CommandsWindowTest, EveryCommandOnAnArchiveChangedSinceItWasReadReadsItAgain) {
  const struct {
    const char* what;
    QAction* TfmMain::*item;
    std::function<void(ScriptedDialogs&, const ArchiveBuilder&)> answer;
  } cases[] = {
      {"add", &TfmMain::miAdd,
       [](ScriptedDialogs& d, const ArchiveBuilder& b) { d.AnswerOpen(QStringList{Q(b.Path("mine.txd"))}); }},
      {"rebuild", &TfmMain::miRebuild,
       [](ScriptedDialogs& d, const ArchiveBuilder&) { d.AnswerMessage(MsgResult::kYes); }},
      {"extract", &TfmMain::miExtract,
       [](ScriptedDialogs& d, const ArchiveBuilder& b) { d.AnswerFolder(Q(b.Path("out"))); }},
      {"replace", &TfmMain::miReplace,
       [](ScriptedDialogs& d, const ArchiveBuilder& b) { d.AnswerOpen(Q(b.Path("mine.txd"))); }},
      {"delete", &TfmMain::miDelete,
       [](ScriptedDialogs& d, const ArchiveBuilder&) { d.AnswerMessage(MsgResult::kYes); }},
      {"rename", &TfmMain::miRename, [](ScriptedDialogs& d, const ArchiveBuilder&) { d.AnswerInput("mine.dat"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder b;
    b.Add("a.dat", 1).Gap(1).Add("b.dat", 2);
    const std::string img = Write(b);
    fs::create_directories(b.Path("out"));
    WriteAll(b.Path("mine.txd"), "mine");
    auto fm = OpenedWindow(img);
    // Another program deletes entry a meanwhile, as coffrane-cli delete would.
    coffrane::TGTA3Archive tool;
    ASSERT_EQ(coffrane::LoadArchive(img, tool), coffrane::TOpenResult::kOpened);
    ASSERT_TRUE(coffrane::DeleteEntries(tool, {0}));
    const std::string imgAfter = ReadAll(img), dirAfter = RecordBytes(*fm);

    SelectRows(*fm, {0});
    c.answer(dialogs_, b);
    Run(*fm, (*fm).*c.item);

    EXPECT_EQ(dialogs_.lastMessage(), TfmMain::kReadAgain);
    EXPECT_EQ(ReadAll(img), imgAfter);
    EXPECT_EQ(RecordBytes(*fm), dirAfter);
    EXPECT_TRUE(fs::is_empty(b.Path("out")));
    EXPECT_EQ(Names(*fm), std::vector<std::string>{"b.dat"});
    EXPECT_EQ(fm->RowCount(), 1);
    dialogs_.clear();
  }
}

TEST_P(CommandsWindowTest, DeletingEveryEntryLeavesAnEmptyDirAndList) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 3);
  auto fm = OpenedWindow(img);
  const auto imgSize = platform::FileSizeOf(img);
  fm->miSelectAll->trigger();
  dialogs_.AnswerMessage(MsgResult::kYes);
  Run(*fm, fm->miDelete);
  EXPECT_TRUE(Stored(*fm).empty());
  EXPECT_EQ(RecordBytes(*fm), "");
  EXPECT_EQ(platform::FileSizeOf(img), imgSize);
  EXPECT_EQ(fm->RowCount(), 0);
  EXPECT_EQ(Panel(*fm, 1), "0 files");
  EXPECT_EQ(Panel(*fm, 0), "File(s) deleted.");
}

// --- the pop-up menu ---------------------------------------------------------------------

class PopUpTest : public CommandsWindowTest {
 protected:
  static void ShowActive(TfmMain& fm) {
    fm.show();
    QApplication::setActiveWindow(&fm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fm));
    fm.lbDisplay->setFocus();
  }
  static QPoint Centre(TfmMain& fm, int row) {
    return fm.lbDisplay->visualRect(fm.lbDisplay->model()->index(row, 0)).center();
  }
  // A right-click as a desktop that opens context menus on the release delivers it (as
  // Windows does): the press and the release reach the list, then the request for the
  // pop-up menu follows.
  static void RightClick(TfmMain& fm, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = fm.lbDisplay->viewport();
    QTest::mouseClick(viewport, Qt::RightButton, modifiers, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at), modifiers);
    QApplication::sendEvent(viewport, &request);
  }
  // Chooses item in the open pop-up menu with the mouse.
  static void Choose(TfmMain& fm, QAction* item) {
    ASSERT_TRUE(fm.pmMenu->isVisible());
    ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    QTest::mouseClick(fm.pmMenu, Qt::LeftButton, {}, fm.pmMenu->actionGeometry(item).center());
  }
};

INSTANTIATE_TEST_SUITE_P(BothKinds, PopUpTest, ::testing::Values(TArchiveKind::kGTA3, TArchiveKind::kSA), KindName);

TEST_P(PopUpTest, ARightClickKeepsTheSelectedRowsAndTheMenuActsOnAllOfThem) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 5));
  ShowActive(*fm);
  QWidget* viewport = fm->lbDisplay->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, Centre(*fm, 1));
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, Centre(*fm, 3));
  ASSERT_EQ(fm->SelectedRows(), (std::vector<int>{1, 3}));

  // On a selected row, and below the last row: the selection stays.
  RightClick(*fm, Centre(*fm, 1));
  EXPECT_EQ(fm->SelectedRows(), (std::vector<int>{1, 3}));
  fm->pmMenu->hide();
  RightClick(*fm, QPoint(20, viewport->height() - 4));
  EXPECT_EQ(fm->SelectedRows(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(fm->miPMExtract->isEnabled());
  EXPECT_FALSE(fm->miPMRename->isEnabled());
  // Where the desktop asks for the menu on the press (as here), through the window.
  fm->pmMenu->hide();
  const QPoint below = viewport->mapTo(fm.get(), QPoint(20, viewport->height() - 4));
  QTest::mousePress(fm->windowHandle(), Qt::RightButton, {}, below);
  QTest::mouseRelease(fm->windowHandle(), Qt::RightButton, {}, below);
  EXPECT_TRUE(fm->pmMenu->isVisible());
  EXPECT_EQ(fm->SelectedRows(), (std::vector<int>{1, 3}));

  dialogs_.AnswerMessage(MsgResult::kYes);
  Choose(*fm, fm->miPMDelete);
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"file0.dat", "file2.dat", "file4.dat"}));
  EXPECT_EQ(Panel(*fm, 0), "File(s) deleted.");

  // On a row that is not selected: that row alone becomes the selection.
  RightClick(*fm, Centre(*fm, 2));
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{2});
  fm->pmMenu->hide();
}

TEST_P(PopUpTest, RenameAndReplaceActOnTheSelectedRowWhenTheFocusMovedOffIt) {
  ArchiveBuilder b;
  b.Add("keep.dat").Add("chosen.txd", 2).Add("other.dff", 2);
  const std::string img = Write(b);
  auto fm = OpenedWindow(img);
  ShowActive(*fm);
  QTest::mouseClick(fm->lbDisplay->viewport(), Qt::LeftButton, {}, Centre(*fm, 1));
  // Ctrl with the right button moves the focus to row 2 without selecting it.
  RightClick(*fm, Centre(*fm, 2), Qt::ControlModifier);
  ASSERT_EQ(fm->SelectedRows(), std::vector<int>{1});
  ASSERT_EQ(fm->CurrentRow(), 2);

  dialogs_.AnswerInput("renamed.txd");
  Choose(*fm, fm->miPMRename);
  ASSERT_FALSE(dialogs_.shown().empty());
  EXPECT_EQ(dialogs_.shown()[0].input.prompt, "Enter new name for 'chosen.txd'...");
  EXPECT_EQ(Names(*fm), (std::vector<std::string>{"keep.dat", "renamed.txd", "other.dff"}));

  SelectRows(*fm, {1}, 2);
  const std::string before = ReadAll(img);
  WriteAll(b.Path("new.bin"), std::string(100, 'n'));
  dialogs_.clear();
  dialogs_.AnswerOpen(Q(b.Path("new.bin")));
  fm->miReplace->trigger();
  ASSERT_FALSE(dialogs_.shown().empty());
  EXPECT_EQ(dialogs_.shown()[0].file.fileName, "renamed.txd");
  const std::string after = ReadAll(img);
  EXPECT_EQ(after.substr((First() + 1u) * 2048, 100), std::string(100, 'n'));
  EXPECT_EQ(after.substr((First() + 3u) * 2048),
            before.substr((First() + 3u) * 2048));  // the focused entry is untouched
}

// --- rename ----------------------------------------------------------------------------

// Up to 24 characters for GTA3/VC, 23 for San Andreas, which keeps a NUL after a name.
TEST_P(CommandsWindowTest, RenameAsksForTheNameAndStoresUpToTheKindsLongestName) {
  ArchiveBuilder b;
  const std::string img = Numbered(b, 3);
  auto fm = OpenedWindow(img);
  SelectRows(*fm, {1});

  dialogs_.AnswerInput(Q(std::string(25, 'n')));
  StatusLog log = Run(*fm, fm->miRename);
  ASSERT_EQ(dialogs_.shown().size(), 2u);
  const auto& request = dialogs_.shown()[0].input;
  EXPECT_EQ(request.caption, "Rename...");
  EXPECT_EQ(request.prompt, "Enter new name for 'file1.dat'...");
  EXPECT_EQ(request.value, "file1.dat");
  EXPECT_EQ(dialogs_.shown()[1].message.type, MsgType::kError);
  EXPECT_EQ(dialogs_.shown()[1].message.text, Sa() ? coffrane::kVer2NameTooLong : coffrane::kNameTooLong);
  EXPECT_TRUE(log.texts.isEmpty());
  EXPECT_EQ(fm->Archive.Entries[1].Name(), "file1.dat");

  const std::string longest = std::string("ABCDEFGHIJKLMNOPQRSTUVWX").substr(0, coffrane::MaxNameLength(Kind()));
  if (Sa()) {
    // One character over the kind's limit is refused too.
    dialogs_.AnswerInput(Q(longest + "Y"));
    EXPECT_TRUE(Run(*fm, fm->miRename).texts.isEmpty());
    EXPECT_EQ(dialogs_.lastMessage(), coffrane::kVer2NameTooLong);
    EXPECT_EQ(fm->Archive.Entries[1].Name(), "file1.dat");
  }
  const std::string dirBefore = RecordBytes(*fm);
  dialogs_.AnswerInput(Q(longest));
  log = Run(*fm, fm->miRename);
  EXPECT_EQ(log.texts, QStringList{"File renamed."});
  EXPECT_TRUE(log.alwaysBusy);
  const std::string dirAfter = RecordBytes(*fm);
  ASSERT_EQ(dirAfter.size(), dirBefore.size());
  EXPECT_EQ(dirAfter.substr(32 + 8, 24), longest + std::string(24 - longest.size(), '\0'));
  EXPECT_EQ(dirAfter.substr(0, 40), dirBefore.substr(0, 40));
  EXPECT_EQ(dirAfter.substr(64), dirBefore.substr(64));
  EXPECT_EQ(fm->RowText(1).substr(0, 3 + longest.size()), "1%" + longest + "?");
  EXPECT_EQ(fm->CurrentRow(), 1);

  // An empty name is allowed; cancelling changes nothing.
  dialogs_.AnswerInput("");
  Run(*fm, fm->miPMRename);
  EXPECT_EQ(fm->Archive.Entries[1].Name(), "");
  dialogs_.clear();
  EXPECT_TRUE(Run(*fm, fm->miRename).texts.isEmpty());
}

// --- find ------------------------------------------------------------------------------

class FindTest : public CommandsWindowTest {
 protected:
  static TFindDialog* OpenDialog(TfmMain& fm) {
    fm.miFind->trigger();
    TFindDialog* found = nullptr;
    for (TFindDialog* d : fm.findChildren<TFindDialog*>())
      if (d->isVisible()) found = d;
    return found;
  }
  static void Search(TfmMain& fm, const QString& text) {
    TFindDialog* dialog = OpenDialog(fm);
    ASSERT_NE(dialog, nullptr);
    dialog->edFindText->setText(text);
    QTest::mouseClick(dialog->bnFindNext, Qt::LeftButton);
  }
};

INSTANTIATE_TEST_SUITE_P(BothKinds, FindTest, ::testing::Values(TArchiveKind::kGTA3, TArchiveKind::kSA), KindName);

TEST_P(FindTest, TheDialogHidesItsOptionsKeepsTheWindowBusyAndSearchesFromTheTop) {
  ArchiveBuilder b;
  b.Add("GENERIC.TXD").Add("car.dff").Add("generic.txd").Add("wheel.dff");
  auto fm = OpenedWindow(Write(b));
  fm->Options.LastFindStr = "prev";
  SelectRows(*fm, {3});

  TFindDialog* dialog = OpenDialog(*fm);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->parent(), fm.get());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->FindText(), "prev");
  EXPECT_TRUE(dialog->cbMatchCase->isHidden());
  EXPECT_TRUE(dialog->cbWholeWord->isHidden());
  EXPECT_TRUE(dialog->gbDirection->isHidden());
  EXPECT_TRUE(fm->IsBusy());
  EXPECT_FALSE(fm->miEdit->menuAction()->isEnabled());
  dialog->edFindText->setText("txd");
  QStringList texts;
  QObject::connect(fm.get(), &TfmMain::StatusShown, [&](const QString& t) { texts << t; });
  QTest::mouseClick(dialog->bnFindNext, Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(fm->IsBusy());
  EXPECT_EQ(texts, (QStringList{"Searching...", "Match found."}));
  EXPECT_EQ(fm->Options.LastFindStr, "txd");
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(fm->CurrentRow(), 0);

  // Find Next goes on below the current row, without wrapping.
  fm->miFindNext->trigger();
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(Panel(*fm, 0), "Match found.");
  fm->miFindNext->trigger();
  EXPECT_EQ(Panel(*fm, 0), "No matches found.");
  EXPECT_TRUE(fm->SelectedRows().empty());
  EXPECT_EQ(fm->CurrentRow(), 2);
  // From the last row it starts over at the top.
  SelectRows(*fm, {3});
  fm->miFindNext->trigger();
  EXPECT_EQ(fm->SelectedRows(), std::vector<int>{0});

  // Closing the dialog without searching ends the busy state and searches nothing.
  dialog = OpenDialog(*fm);
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->bnCancel, Qt::LeftButton);
  EXPECT_FALSE(fm->IsBusy());
  EXPECT_EQ(fm->Options.LastFindStr, "txd");
}

TEST_P(FindTest, ComparesOnlyAToZWithoutCaseInTheListsOrder) {
  ArchiveBuilder b;
  b.Add("zz-gen.txd").Add("generic.txd").Add("x\xe9t\xe9.dff").Add("abc.col");
  auto fm = OpenedWindow(Write(b));
  struct Case {
    int sortMode;
    const char* text;
    std::vector<int> rows;
  } cases[] = {
      {0, "GEN", {0}},       {1, "GEN", {1}},  // by name generic.txd is the first row
      {0, "ERIC", {1}},                        // anywhere in the name
      {0, "\xc9T\xc9", {}},                    // accented letters compare exactly
      {0, "\xe9T\xe9", {2}}, {0, "xyz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    (c.sortMode == 0 ? fm->miSortOffset : fm->miSortName)->trigger();
    Search(*fm, QString::fromLatin1(c.text));
    EXPECT_EQ(fm->SelectedRows(), c.rows);
    EXPECT_EQ(Panel(*fm, 0), c.rows.empty() ? "No matches found." : "Match found.");
  }
}

TEST_P(FindTest, FindNextWithNoSearchTextMatchesNothing) {
  ArchiveBuilder b;
  auto fm = OpenedWindow(Numbered(b, 2));
  fm->miFindNext->trigger();
  EXPECT_EQ(Panel(*fm, 0), "No matches found.");
  EXPECT_TRUE(fm->SelectedRows().empty());
  EXPECT_FALSE(fm->IsBusy());
}

}  // namespace
}  // namespace coffrane
