// The two kinds of archive in the window: the caption names the kind of the open
// archive, a San Andreas archive opens without a DIR file, and File > New starts an
// empty archive of the kind chosen, never over a file that exists.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <filesystem>
#include <memory>

#include "coffrane/archive/img_format.h"
#include "coffrane/archive/new_archive.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/ui/main_window.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/archive_builder.h"

namespace fs = std::filesystem;
using coffrane::test::ArchiveBuilder;
using coffrane::test::ReadAll;
using coffrane::test::WriteAll;
using platform::MsgType;
using platform::ScriptedDialogs;

namespace coffrane {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class ArchiveKindsWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetFileFaultHook(nullptr);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  static std::unique_ptr<TfmMain> Window(QStringList arguments = {"coffrane"}) {
    return std::make_unique<TfmMain>(arguments);
  }
  // File > New with the kind (its index in the dialog) and the file chosen.
  void New(TfmMain& fm, int kind, const std::string& path) {
    dialogs_.AnswerChoice(kind);
    dialogs_.AnswerSave(Q(path));
    fm.miNew->trigger();
  }
  static QString Panel(TfmMain& fm, int i) { return fm.sbStatusBar->PanelText(i); }

  ScriptedDialogs dialogs_;
  test_support::TempFolder folder_;
};

// A VER2 archive opens by File > Open and from the command line with no DIR file beside
// it, whatever its name; the caption names each kind, and the texts that name no kind
// stay as they were.
TEST_F(ArchiveKindsWindowTest, TheCaptionNamesTheKindOfTheOpenArchive) {
  const TGTA3Archive sa = coffrane::test::BuildVer2Archive(folder_, {{"a.txd", 1, 2}, {"b.dff", 3, 1}}, 4, "sa");
  const std::string renamed = folder_.Path("models.bin");
  fs::copy_file(sa.IMGFile, renamed);
  ArchiveBuilder gta3;
  gta3.Add("x.dff");
  const std::string gta3Img = gta3.Write("gta3.img");
  struct Case {
    std::string path;
    const char* caption;
    std::vector<std::string> rows;
  } cases[] = {
      {sa.IMGFile, "San Andreas: sa.img - Coffrane - Brindlecot", {"0%a.txd?00000800/4 kb", "1%b.dff?00001800/2 kb"}},
      {renamed, "San Andreas: models.bin - Coffrane - Brindlecot", {"0%a.txd?00000800/4 kb", "1%b.dff?00001800/2 kb"}},
      {gta3Img, "GTA3/VC: gta3.img - Coffrane - Brindlecot", {"0%x.dff?00000000/2 kb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto fm = Window();
    dialogs_.clear();
    dialogs_.AnswerOpen(Q(c.path));
    fm->miOpen->trigger();
    ASSERT_TRUE(fm->Archive.Loaded);
    ASSERT_EQ(dialogs_.shown().size(), 1u) << dialogs_.lastMessage().toStdString();
    // The open dialog offers the .img files of both kinds.
    EXPECT_EQ(dialogs_.shown()[0].file.filter, "GTA3 Archive (*.img)|*.img");
    EXPECT_EQ(fm->windowTitle(), c.caption);
    EXPECT_EQ(Panel(*fm, 0), "Archive loaded.");
    EXPECT_EQ(Panel(*fm, 1), QString("%1 files").arg(c.rows.size()));
    std::vector<std::string> rows;
    for (int row = 0; row < fm->RowCount(); ++row) rows.push_back(fm->RowText(row));
    EXPECT_EQ(rows, c.rows);
    fm->miClose->trigger();
    EXPECT_EQ(fm->windowTitle(), "Coffrane - Brindlecot");

    auto started = Window({"coffrane", Q(c.path)});
    EXPECT_TRUE(started->Archive.Loaded);
    EXPECT_EQ(started->windowTitle(), c.caption);
  }
  EXPECT_FALSE(fs::exists(folder_.Path("sa.dir")));
}

// A failure reading a San Andreas header names the IMG, the file the directory is in.
TEST_F(ArchiveKindsWindowTest, AFailingHeaderReadNamesTheImg) {
  const TGTA3Archive sa = coffrane::test::BuildVer2Archive(folder_, {{"a.txd", 1, 1}}, 2, "sa");
  auto fm = Window();
  // The first read finds the kind; the header's fails.
  int reads = 0;
  platform::SetFileFaultHook([&reads](platform::FileOp op, const std::string&) {
    if (op == platform::FileOp::kRead && ++reads > 1) throw platform::InOutError(platform::io::kReadBeyondEnd);
  });
  dialogs_.AnswerOpen(Q(sa.IMGFile));
  fm->miOpen->trigger();
  platform::SetFileFaultHook(nullptr);
  ASSERT_FALSE(dialogs_.messages().empty());
  EXPECT_EQ(dialogs_.messages().back().type, MsgType::kStop);
  EXPECT_NE(dialogs_.lastMessage().indexOf(Q(sa.IMGFile)), -1) << dialogs_.lastMessage().toStdString();
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_FALSE(fm->IsBusy());
}

// A San Andreas header that cannot hold what it says is refused in the library's words,
// and no archive stays open: the one open before was closed.
TEST_F(ArchiveKindsWindowTest, ADamagedHeaderIsRefusedAndLeavesNoArchiveOpen) {
  const TGTA3Archive good = coffrane::test::BuildVer2Archive(folder_, {{"a.txd", 1, 1}}, 2, "good");
  const std::string damaged = folder_.Path("damaged.img");
  // The mark and a count of 1,000 records, in a file of one sector.
  std::string bytes = std::string("VER2") + std::string("\xE8\x03\0\0", 4);
  bytes.resize(2048, '\0');
  WriteAll(damaged, bytes);
  TGTA3Archive probe;
  const coffrane::TOpenOutcome expected = coffrane::LoadArchive(damaged, probe);
  ASSERT_EQ(expected, coffrane::TOpenResult::kHeaderDamaged);

  auto fm = Window({"coffrane", Q(good.IMGFile)});
  ASSERT_TRUE(fm->Archive.Loaded);
  dialogs_.AnswerOpen(Q(damaged));
  fm->miOpen->trigger();
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kError);
  EXPECT_EQ(dialogs_.lastMessage(), Q(expected.refusal));
  EXPECT_FALSE(fm->Archive.Loaded);
  EXPECT_EQ(fm->RowCount(), 0);
  EXPECT_EQ(fm->windowTitle(), "Coffrane - Brindlecot");
  EXPECT_EQ(Panel(*fm, 0), "Archive closed.");
  EXPECT_EQ(ReadAll(damaged), bytes);
}

// File > New asks for the kind, then for the file; it creates the empty archive of that
// kind, opens it, and files added to it list as in any archive.
TEST_F(ArchiveKindsWindowTest, NewCreatesAnEmptyArchiveOfTheChosenKindAndOpensIt) {
  struct Case {
    int choice;
    TArchiveKind kind;
    const char* name;
    const char* filter;
    const char* caption;
    std::int32_t firstSector;  // where the first added entry goes
  } cases[] = {
      {0, TArchiveKind::kGTA3, "new3.img", "GTA3 Archive (*.img)|*.img", "GTA3/VC: new3.img - Coffrane - Brindlecot",
       0},
      {1, TArchiveKind::kSA, "newsa.img", "San Andreas Archive (*.img)|*.img",
       "San Andreas: newsa.img - Coffrane - Brindlecot", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fm = Window();
    fm->Options.LastOpenDir = folder_.Folder();
    dialogs_.clear();
    const std::string img = folder_.Path(c.name);
    New(*fm, c.choice, img);

    ASSERT_EQ(dialogs_.shown().size(), 2u) << dialogs_.lastMessage().toStdString();
    const auto& kind = dialogs_.shown()[0];
    ASSERT_EQ(kind.kind, ScriptedDialogs::Shown::Kind::kChoice);
    EXPECT_EQ(kind.choice.caption, "New Archive...");
    ASSERT_EQ(kind.choice.choices.size(), 2);
    EXPECT_TRUE(QString(kind.choice.choices[0]).remove('&').startsWith("GTA3/VC"));
    EXPECT_TRUE(QString(kind.choice.choices[1]).remove('&').startsWith("San Andreas"));
    // Each choice has a letter of its own to take it by.
    EXPECT_EQ(QKeySequence::mnemonic(kind.choice.choices[0]), QKeySequence("Alt+G"));
    EXPECT_EQ(QKeySequence::mnemonic(kind.choice.choices[1]), QKeySequence("Alt+S"));
    EXPECT_EQ(kind.choice.initial, 0);
    const auto& file = dialogs_.shown()[1];
    ASSERT_EQ(file.kind, ScriptedDialogs::Shown::Kind::kSave);
    EXPECT_EQ(file.file.title, "New Archive...");
    EXPECT_EQ(file.file.filter, c.filter);
    EXPECT_EQ(file.file.defaultExt, "img");
    EXPECT_EQ(file.file.initialDir, Q(folder_.Folder()));

    ASSERT_TRUE(fm->Archive.Loaded);
    EXPECT_EQ(fm->Archive.Kind, c.kind);
    EXPECT_EQ(fm->Archive.IMGFile, img);
    EXPECT_EQ(fm->windowTitle(), c.caption);
    EXPECT_EQ(Panel(*fm, 0), "Archive created.");
    EXPECT_EQ(Panel(*fm, 1), "0 files");
    EXPECT_EQ(fm->RowCount(), 0);
    EXPECT_EQ(fs::exists(coffrane::DirPathFor(img)), c.kind == TArchiveKind::kGTA3);
    EXPECT_EQ(ReadAll(img).substr(0, 4), c.kind == TArchiveKind::kSA ? "VER2" : "");

    // The next New starts from the kind of the archive that is open.
    dialogs_.clear();
    fm->miNew->trigger();
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].choice.initial, c.choice);

    WriteAll(folder_.Path("one.txd"), std::string(3000, 'o'));
    WriteAll(folder_.Path("two.dff"), "two");
    dialogs_.AnswerOpen(QStringList{Q(folder_.Path("one.txd")), Q(folder_.Path("two.dff"))});
    fm->miAdd->trigger();
    EXPECT_EQ(Panel(*fm, 0), "File(s) added.");
    ASSERT_EQ(fm->RowCount(), 2);
    const auto offset = [](std::int32_t sector) {
      return QString("%1").arg(sector * 2048, 8, 16, QChar('0')).toUpper();
    };
    EXPECT_EQ(Q(fm->RowText(0)), "0%one.txd?" + offset(c.firstSector) + "/4 kb");
    EXPECT_EQ(Q(fm->RowText(1)), "1%two.dff?" + offset(c.firstSector + 2) + "/2 kb");

    // The archive reads back the same in a window of its own.
    auto again = Window({"coffrane", Q(img)});
    EXPECT_EQ(again->Archive.Entries, fm->Archive.Entries);
    EXPECT_EQ(again->Archive.Kind, c.kind);
  }
}

// New never writes over a file: an IMG that exists (or, for GTA3/VC, the DIR the new
// archive would have) is refused with a message that names it, and the archive that was
// open stays open. Cancelling either dialog creates nothing.
TEST_F(ArchiveKindsWindowTest, NewRefusesAnExistingFileAndCancelsWithNothingCreated) {
  ArchiveBuilder open;
  open.Add("kept.txd");
  const std::string openImg = open.Write("open.img");
  WriteAll(folder_.Path("taken.img"), "someone's file");
  WriteAll(folder_.Path("lonely.dir"), "a DIR of another archive");
  struct Case {
    const char* what;
    int choice;
    std::string path;
    std::string refused;  // the file named, empty when New is cancelled
    bool cancelKind;
  } cases[] = {
      {"GTA3/VC over an IMG", 0, folder_.Path("taken.img"), folder_.Path("taken.img"), false},
      {"San Andreas over an IMG", 1, folder_.Path("taken.img"), folder_.Path("taken.img"), false},
      {"GTA3/VC beside a DIR", 0, folder_.Path("lonely.img"), folder_.Path("lonely.dir"), false},
      {"the kind cancelled", 0, folder_.Path("fresh.img"), "", true},
      {"the file cancelled", 1, folder_.Path("fresh.img"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fm = Window({"coffrane", Q(openImg)});
    ASSERT_TRUE(fm->Archive.Loaded);
    const QString caption = fm->windowTitle();
    dialogs_.clear();
    if (c.cancelKind) {
      dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kChoice);
    } else {
      dialogs_.AnswerChoice(c.choice);
      if (c.refused.empty())
        dialogs_.CancelNext(ScriptedDialogs::Shown::Kind::kSave);
      else
        dialogs_.AnswerSave(Q(c.path));
    }
    fm->miNew->trigger();
    if (c.refused.empty()) {
      EXPECT_TRUE(dialogs_.messages().empty());
      EXPECT_EQ(dialogs_.shown().size(), c.cancelKind ? 1u : 2u);
      EXPECT_FALSE(fs::exists(c.path));
    } else {
      ASSERT_EQ(dialogs_.messages().size(), 1u);
      EXPECT_EQ(dialogs_.messages()[0].type, MsgType::kError);
      EXPECT_EQ(dialogs_.lastMessage(), Q(coffrane::ArchiveExistsText(c.refused)));
    }
    EXPECT_EQ(ReadAll(folder_.Path("taken.img")), "someone's file");
    EXPECT_EQ(ReadAll(folder_.Path("lonely.dir")), "a DIR of another archive");
    EXPECT_FALSE(fs::exists(folder_.Path("lonely.img")));
    EXPECT_FALSE(fs::exists(folder_.Path("taken.dir")));
    EXPECT_TRUE(fm->Archive.Loaded);
    EXPECT_EQ(fm->windowTitle(), caption);
    EXPECT_FALSE(fm->IsBusy());
  }
}

}  // namespace
}  // namespace coffrane
