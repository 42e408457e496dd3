// The window side of archives, export and import, driven headless through the real
// menus and lists, with scripted dialogs answering every question.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/picture_view.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/qt/error_report.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/pictorn/main_window_fixture.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::TfmMain;
using pictorn::TxdBuilder;
using pictorn::test::Rows;
using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;
using platform::ScriptedDialogs;
using Kind = ScriptedDialogs::Shown::Kind;

// A DIR record.
Bytes DirRecord(std::uint32_t offset, std::uint32_t size, const Bytes& name) {
  Bytes r(32, 0);
  for (int i = 0; i < 4; ++i) {
    r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    r[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  std::copy(name.begin(), name.end(), r.begin() + 8);
  return r;
}
Bytes NameBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class PictureWindowTest : public testing::Test {
 protected:
  void TearDown() override {
    window_.reset();
    pictorn::TfmViewer::DestroyAll();
    platform::SetFileFaultHook(nullptr);
  }

  TfmMain& Start() {
    pictorn::test::ShowMainWindow(window_, {"pictorn"});
    dialogs_.clear();
    return *window_;
  }
  // The hint of the selected texture: its description, then the details of its layout.
  QString Hint(const QString& description) const { return pictorn::test::SelectedTextureHint(*window_, description); }
  void Open(const std::string& path) {
    dialogs_.AnswerOpen(QString::fromStdString(path));
    window_->miOpen->trigger();
  }
  // A dictionary of a palette texture, a 16-bit one, a 32-bit one and a console one.
  std::string WriteDictionary(const std::string& name = "generic.txd") {
    TxdBuilder txd;
    txd.Add(pictorn::test::Pal8("road", 8, 4))
        .Add(pictorn::test::Rgb16("grass", 4, 4))
        .Add(pictorn::test::Rgba32("wall", 6, 3));
    txd.Add(pictorn::test::Console("ps2", 4, 4));
    return dir_.Write(name, txd);
  }
  // An archive: a model in data sectors 0-1, dictionaries in data sectors 2 and 5, more
  // entries; of either kind (a San Andreas one has its header before the data sectors).
  std::string WriteArchive(const std::string& img = "gta3.img", const std::string& dir = "gta3.dir",
                           TArchiveKind kind = TArchiveKind::akGTA3) {
    TxdBuilder first, second;
    first.Add(pictorn::test::Rgba32("wall", 4, 4)).Add(pictorn::test::Pal8("road", 4, 2));
    second.Add(pictorn::test::Pal8("sign", 2, 2));
    Bytes bytes(8 * 2048, 0xEE);
    const Bytes a = first.Build(), b = second.Build();
    std::copy(a.begin(), a.end(), bytes.begin() + 2 * 2048);
    std::copy(b.begin(), b.end(), bytes.begin() + 5 * 2048);
    Bytes odd = NameBytes("a.txd");
    odd.push_back(0);
    odd.push_back('x');
    odd.push_back('y');
    return WriteArchiveOfKind(kind, dir_.File(img), dir_.File(dir), bytes,
                              {NamedRecord(0, 2, "car.dff"),
                               NamedRecord(2, 3, "roads.txd"),
                               NamedRecord(7, 1, "roads.txd.bak"),
                               NamedRecord(5, 2, "SIGNS.TXD"),
                               {7, 1, odd}});
  }
  std::string WriteArchive(TArchiveKind kind) { return WriteArchive("gta3.img", "gta3.dir", kind); }
  // The byte position of a data sector of WriteArchive's archive.
  static std::int64_t DataAt(TArchiveKind kind, std::int64_t sector) {
    return (HeaderSectors(kind, 5) + sector) * 2048;
  }
  void Select(int row) { window_->lbTextures->setCurrentRow(row); }
  Picture24 Decoded(int index, bool alpha) {
    return pictorn::test::DecodedTexture(*window_, static_cast<std::size_t>(index), alpha);
  }
  std::vector<platform::MessageRequest> Messages() const { return dialogs_.messages(); }

  ScriptedDialogs dialogs_;
  pictorn::test::TempDir dir_;
  std::unique_ptr<TfmMain> window_;
};

// ---- Archives ----

TEST_F(PictureWindowTest, ArchiveListsItsDictionariesAndReadsTheFirst) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    TfmMain& w = Start();
    const std::string img = WriteArchive(kind);
    Open(img);
    EXPECT_EQ(Rows(w.lbDictionaries), QStringList({"roads.txd%^?1", "SIGNS.TXD%^?3"}));
    EXPECT_EQ(w.lbDictionaries->currentRow(), 0);
    EXPECT_TRUE(w.Dictionary.FromArchive);
    EXPECT_EQ(w.Dictionary.FileName, img);
    EXPECT_EQ(w.Dictionary.BaseOffset, DataAt(kind, 2));
    EXPECT_EQ(w.Dictionary.EndOffset, DataAt(kind, 5));  // imports stay inside the entry's sectors
    EXPECT_EQ(w.Dictionary.Title, "gta3.img/roads.txd");
    EXPECT_EQ(Rows(w.lbTextures), QStringList({"wall", "road"}));
    EXPECT_EQ(w.lbTextures->currentRow(), 0);
    EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(0, false));
    EXPECT_EQ(w.windowTitle(), "Pictorn - gta3.img/roads.txd - Brindlecot");
    EXPECT_EQ(w.ArcInfo.Kind, kind);
    EXPECT_EQ(w.ArcInfo.EntryCount, 5);
    EXPECT_EQ(w.ArcInfo.Entries[4].Name, "a.txdxy");
    EXPECT_EQ(w.ArcInfo.IMGFile, img);
    // A San Andreas archive has no DIR file, whatever lies beside it.
    EXPECT_EQ(w.ArcInfo.DIRFile, kind == TArchiveKind::akVER2 ? std::string() : dir_.File("gta3.dir"));
    EXPECT_TRUE(Messages().empty());
    // The hint and the Info box name the archive's kind.
    const QString kindLine = "\nArchive: " + QString::fromStdString(pictorn::ArchiveKindText(kind));
    EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: wall\nType: 32bit\nWidth: 4\nHeight: 4" + kindLine));
    w.miMMInfo->trigger();
    EXPECT_EQ(dialogs_.lastMessage(),
              "[ Texture Info ]\n\n" + Hint("Name: wall\nType: 32bit\nWidth: 4\nHeight: 4" + kindLine));
    // Drawing and export read the texture out of the archive as out of a .txd file.
    pictorn::TfmViewer::DestroyAll();
    w.miMMDrawTexture->trigger();
    ASSERT_EQ(pictorn::TfmViewer::Viewers().size(), 1);
    EXPECT_EQ(pictorn::TfmViewer::Viewers()[0]->ViewBitmap(), Decoded(0, false));
    const std::string out = dir_.File("wall.bmp");
    std::filesystem::remove(out);
    dialogs_.AnswerSave(QString::fromStdString(out));
    w.miMMExportTexture->trigger();
    EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(Decoded(0, false)));

    // Choosing the other dictionary reads it from its own sector.
    w.lbDictionaries->setCurrentRow(1);
    EXPECT_EQ(w.Dictionary.BaseOffset, DataAt(kind, 5));
    EXPECT_EQ(w.Dictionary.EndOffset, DataAt(kind, 7));
    EXPECT_EQ(Rows(w.lbTextures), QStringList({"sign"}));
    EXPECT_EQ(w.windowTitle(), "Pictorn - gta3.img/SIGNS.TXD - Brindlecot");
    EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: sign\nType: Palette (8bit)\nWidth: 2\nHeight: 2" + kindLine));

    // Close forgets the listing but keeps the paths.
    w.miClose->trigger();
    EXPECT_EQ(w.ArcInfo.EntryCount, 0);
    EXPECT_TRUE(w.ArcInfo.Entries.empty());
    EXPECT_EQ(w.ArcInfo.IMGFile, img);

    // A lone dictionary opened after it says nothing of archives.
    Open(WriteDictionary());
    EXPECT_EQ(w.lbTextures->toolTip(), Hint("Name: road\nType: Palette (8bit)\nWidth: 8\nHeight: 4"));
  }
}

// A file that starts with VER2 is a San Andreas archive whatever its name, and needs no
// DIR file; its header is read as far as it is sound.
TEST_F(PictureWindowTest, ASanAndreasArchiveOpensWhateverItsNameWithoutADir) {
  for (const char* name : {"sa.img", "textures.txd", "archive"}) {
    SCOPED_TRACE(name);
    TfmMain& w = Start();
    const std::string img = WriteArchive(name, "unused.dir", TArchiveKind::akVER2);
    Open(img);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(w.ArcInfo.Kind, TArchiveKind::akVER2);
    EXPECT_EQ(Rows(w.lbDictionaries), QStringList({"roads.txd%^?1", "SIGNS.TXD%^?3"}));
    EXPECT_EQ(Rows(w.lbTextures), QStringList({"wall", "road"}));
    EXPECT_EQ(w.windowTitle(), QString::fromStdString("Pictorn - " + std::string(name) + "/roads.txd - Brindlecot"));
  }
  EXPECT_FALSE(platform::FileExists(dir_.File("unused.dir")));

  // An entry whose sectors start inside the header is the header's, not a dictionary.
  TfmMain& w = Start();
  std::vector<DirectoryRecord> records(70, NamedRecord(0, 1, "inside.txd"));
  records[1] = NamedRecord(3, 1, "outside.txd");
  TxdBuilder txd;
  txd.Add(pictorn::test::Pal8("sign", 2, 2));
  Bytes img = Ver2Header(records);
  img.resize(3 * 2048, 0);
  const Bytes dictionary = txd.Build();
  img.insert(img.end(), dictionary.begin(), dictionary.end());
  img.resize(4 * 2048, 0);
  WriteAll(dir_.File("inside.img"), img);
  Open(dir_.File("inside.img"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Rows(w.lbDictionaries), QStringList({"outside.txd%^?1"}));
  EXPECT_EQ(Rows(w.lbTextures), QStringList({"sign"}));
}

// A header whose count the file cannot hold reaches the default error report, naming
// the archive, and nothing is listed.
TEST_F(PictureWindowTest, AVer2HeaderTheFileCannotHoldIsReportedAndNothingIsRead) {
  TfmMain& w = Start();
  Bytes img = Ver2Header({NamedRecord(1, 1, "roads.txd")}, 5000);
  img.resize(2 * 2048, 0);
  WriteAll(dir_.File("cut.img"), img);
  Open(dir_.File("cut.img"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kStop);
  EXPECT_EQ(Messages()[0].text, QString::fromStdString("Read beyond end of file (" + dir_.File("cut.img") +
                                                       "): its header lists 5000 entries, but the file holds 127 at "
                                                       "most."));
  EXPECT_EQ(w.lbDictionaries->count(), 0);
  EXPECT_EQ(w.lbTextures->count(), 0);
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
}

// A click on the dictionary already selected reads it again from the archive.
TEST_F(PictureWindowTest, ClickingTheSelectedDictionaryAgainReadsItAgain) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    TfmMain& w = Start();
    const std::string img = WriteArchive(kind);
    Open(img);
    ASSERT_EQ(Rows(w.lbTextures), QStringList({"wall", "road"}));
    Bytes bytes = ReadAll(img);
    const auto nameField = static_cast<std::size_t>(DataAt(kind, 2) + 28 + 32);  // the first texture's name
    bytes[nameField] = 'h';
    WriteAll(img, bytes);
    const QRect row = w.lbDictionaries->visualItemRect(w.lbDictionaries->item(0));
    QTest::mouseClick(w.lbDictionaries->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Rows(w.lbTextures), QStringList({"hall", "road"}));
    EXPECT_EQ(w.lbDictionaries->currentRow(), 0);
  }
}

TEST_F(PictureWindowTest, DictionariesListShowsOnlyTheNames) {
  TfmMain& w = Start();
  Open(WriteArchive());
  QImage drawn(120, 13, QImage::Format_RGB32), expected(120, 13, QImage::Format_RGB32);
  for (int row = 0; row < 2; ++row) {
    const QString name = row == 0 ? "roads.txd" : "SIGNS.TXD";
    {
      QPainter p(&drawn);
      p.setBrush(Qt::white);
      p.setPen(Qt::black);
      w.lbDictionariesDrawItem(&p, row, QRect(0, 0, 120, 13), QStyle::State_None);
    }
    {
      QPainter p(&expected);
      p.setBrush(Qt::white);
      p.setPen(Qt::black);
      TfmMain::DrawListRow(&p, QRect(0, 0, 120, 13), name);
    }
    EXPECT_EQ(drawn, expected) << row;
  }
}

TEST_F(PictureWindowTest, MissingDirIsReportedAndNothingIsRead) {
  TfmMain& w = Start();
  const std::string img = WriteArchive("maps.img", "other.dir");
  Open(img);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kError);
  EXPECT_EQ(Messages()[0].caption, "Error");
  EXPECT_EQ(Messages()[0].text, QString::fromStdString("Unable to find DIR file!\n\n" + dir_.File("maps.dir")));
  EXPECT_EQ(w.lbDictionaries->count(), 0);
  EXPECT_EQ(w.lbTextures->count(), 0);
  EXPECT_TRUE(w.Dictionary.FromArchive);
  EXPECT_EQ(w.windowTitle(), "Pictorn - Brindlecot");
}

TEST_F(PictureWindowTest, UpperCaseArchiveFindsItsUpperCaseDir) {
  TfmMain& w = Start();
  Open(WriteArchive("GTA3.IMG", "GTA3.DIR"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(w.ArcInfo.DIRFile, dir_.File("GTA3.DIR"));
  EXPECT_EQ(Rows(w.lbTextures), QStringList({"wall", "road"}));
}

// Entry and texture names are read in the archive's encoding (Windows-1252), as Coffrane
// reads them: 0x80 is the euro sign, not a control character.
TEST_F(PictureWindowTest, NamesAreReadAsWindows1252) {
  TfmMain& w = Start();
  TxdBuilder txd;
  txd.Add(pictorn::test::Pal8("\x80uro\xE9", 2, 2));
  const Bytes dictionary = txd.Build();
  Bytes img(2048, 0);
  std::copy(dictionary.begin(), dictionary.end(), img.begin());
  WriteAll(dir_.File("gta3.img"), img);
  WriteAll(dir_.File("gta3.dir"), DirRecord(0, 1, NameBytes("caf\xE9\x80.txd")));
  Open(dir_.File("gta3.img"));
  EXPECT_EQ(Rows(w.lbDictionaries), QStringList({QString::fromUtf8("caf\xC3\xA9\xE2\x82\xAC.txd%^?0")}));
  EXPECT_EQ(Rows(w.lbTextures), QStringList({QString::fromUtf8("\xE2\x82\xACuro\xC3\xA9")}));
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Pictorn - gta3.img/caf\xC3\xA9\xE2\x82\xAC.txd - Brindlecot"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureWindowTest, ArchiveWithoutDictionariesLeavesBothListsEmpty) {
  TfmMain& w = Start();
  WriteAll(dir_.File("models.img"), Bytes(2048, 0));
  WriteAll(dir_.File("models.dir"), DirRecord(0, 1, NameBytes("car.dff")));
  Open(dir_.File("models.img"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(w.lbDictionaries->count(), 0);
  EXPECT_EQ(w.lbTextures->count(), 0);
}

TEST_F(PictureWindowTest, ClickingALoneDictionaryChangesNothing) {
  TfmMain& w = Start();
  Open(WriteDictionary());
  ASSERT_EQ(Rows(w.lbDictionaries), QStringList({"generic.txd%^?"}));
  Select(2);
  w.lbDictionaries->setCurrentRow(-1);
  w.lbDictionaries->setCurrentRow(0);
  EXPECT_EQ(w.lbTextures->currentRow(), 2);
  EXPECT_EQ(w.Dictionary.BaseOffset, 0);
  EXPECT_EQ(w.Dictionary.EndOffset, -1);
  EXPECT_TRUE(Messages().empty());
}

// ---- Export ----

TEST_F(PictureWindowTest, ExportAsksForTheFileAndWritesTheDecodedPicture) {
  TfmMain& w = Start();
  Open(WriteDictionary());
  struct Case {
    QAction* action;
    int row;
    bool alpha;
    const char* suggested;
  } cases[] = {{w.miMMExportTexture, 0, false, "road.bmp"},
               {w.miExportAlpha, 0, true, "road_alpha.bmp"},
               {w.miExportTexture, 2, false, "wall.bmp"},
               {w.miMMExportAlpha, 2, true, "wall_alpha.bmp"}};
  for (const Case& c : cases) {
    Select(c.row);
    dialogs_.clear();
    const std::string out = dir_.File(c.suggested);
    dialogs_.AnswerSave(QString::fromStdString(out));
    c.action->trigger();
    ASSERT_EQ(dialogs_.shown().size(), 1u) << c.suggested;
    const platform::FileDialogRequest& request = dialogs_.shown()[0].file;
    EXPECT_EQ(dialogs_.shown()[0].kind, Kind::kSave);
    EXPECT_EQ(request.title, "Export Texture...");
    EXPECT_EQ(request.fileName, c.suggested);
    EXPECT_EQ(request.filter, "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|DDS (*.dds)|*.dds");
    EXPECT_TRUE(request.defaultExt.isEmpty());
    // The first export opens in the system's folder, each next one where the last one wrote.
    EXPECT_EQ(request.initialDir, &c == cases ? QString() : QString::fromStdString(dir_.path()));
    EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(Decoded(c.row, c.alpha))) << c.suggested;
  }
}

TEST_F(PictureWindowTest, ExportAsksBeforeReplacingAFile) {
  TfmMain& w = Start();
  Open(WriteDictionary());
  Select(0);
  const std::string out = dir_.File("exists.bmp");
  WriteAll(out, {1, 2, 3});
  dialogs_.AnswerSave(QString::fromStdString(out));
  dialogs_.AnswerMessage(MsgResult::kNo);
  w.miMMExportTexture->trigger();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kConfirmation);
  EXPECT_EQ(Messages()[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(Messages()[0].text, "'exists.bmp' already exists.\nDo you wish to overwrite it?");
  EXPECT_EQ(ReadAll(out), (Bytes{1, 2, 3}));

  dialogs_.AnswerSave(QString::fromStdString(out));
  dialogs_.AnswerMessage(MsgResult::kYes);
  w.miMMExportTexture->trigger();
  EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(Decoded(0, false)));
}

TEST_F(PictureWindowTest, ExportOfAnUnknownTextureIsRefusedAfterTheQuestions) {
  TfmMain& w = Start();
  Open(WriteDictionary());
  Select(3);
  dialogs_.clear();
  const std::string out = dir_.File("ps2.bmp");
  WriteAll(out, {7});
  dialogs_.AnswerSave(QString::fromStdString(out));
  dialogs_.AnswerMessage(MsgResult::kYes);
  w.miExportTexture->trigger();
  ASSERT_EQ(dialogs_.shown().size(), 3u);
  EXPECT_EQ(dialogs_.shown()[0].kind, Kind::kSave);
  EXPECT_EQ(dialogs_.shown()[1].message.type, MsgType::kConfirmation);
  EXPECT_EQ(dialogs_.shown()[2].message.type, MsgType::kError);
  EXPECT_EQ(dialogs_.shown()[2].message.text,
            "Sorry, this texture cannot be exported: its layout (Unknown) is not supported.");
  EXPECT_EQ(ReadAll(out), Bytes{7});

  // A 16-bit texture exports as it is drawn.
  Select(1);
  dialogs_.AnswerSave(QString::fromStdString(out));
  dialogs_.AnswerMessage(MsgResult::kYes);
  w.miExportAlpha->trigger();
  EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(Decoded(1, true)));
}

TEST_F(PictureWindowTest, CancelledExportDoesNothing) {
  TfmMain& w = Start();
  Open(WriteDictionary());
  Select(0);
  dialogs_.clear();
  w.miMMExportTexture->trigger();  // no answer queued: cancelled
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_FALSE(platform::FileExists(dir_.File("road.bmp")));
}

// ---- Import ----

TEST_F(PictureWindowTest, ImportAsksForAnExistingBitmapAndShowsTheImportedPixels) {
  TfmMain& w = Start();
  const std::string txd = WriteDictionary();
  Open(txd);
  Select(2);
  const Picture24 picture = NoisePicture(6, 3, 5);
  const std::string bmp = dir_.File("in.bmp");
  pictorn::WriteBmpFile(bmp, picture);
  dialogs_.clear();
  dialogs_.AnswerOpen(QString::fromStdString(bmp));
  w.miMMImportTexture->trigger();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const platform::FileDialogRequest& request = dialogs_.shown()[0].file;
  EXPECT_EQ(request.title, "Import Texture...");
  EXPECT_EQ(request.fileName, "wall.bmp");
  EXPECT_EQ(request.filter, "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|DDS (*.dds)|*.dds");
  EXPECT_TRUE(request.defaultExt.isEmpty());
  EXPECT_TRUE(request.mustExist);
  EXPECT_EQ(Decoded(2, false), picture);
  EXPECT_EQ(w.imgAutoViewer->Picture(), picture);

  dialogs_.clear();
  dialogs_.CancelNext(Kind::kOpen);
  w.miImportAlpha->trigger();
  EXPECT_EQ(dialogs_.shown()[0].file.fileName, "wall_alpha.bmp");
}

// An import into a layout that rounds, reduces or compresses the picture says what it
// did; the plain 32-bit import says nothing.
TEST_F(PictureWindowTest, ImportIntoAnotherLayoutSaysWhatItDid) {
  TfmMain& w = Start();
  TxdBuilder txd;
  txd.Add(pictorn::test::Rgba32("wall", 4, 4)).Add(pictorn::test::Pal4("stripes", 8, 8));
  txd.Add(pictorn::DxtTexture("sky", 8, 8, 1, std::vector<std::uint8_t>(32)));
  txd.Add(pictorn::test::Mipmapped("tree", 8, 8)).Add(pictorn::test::Rgb16("grass", 4, 4));
  Open(dir_.Write("layouts.txd", txd));
  const struct {
    int row;
    const char* notice;
  } cases[] = {
      {0, nullptr},
      {1, "The texture was reduced to 16 colours."},
      {2, "The picture was compressed as DXT1."},
      {3, "Its 3 smaller mipmap levels were rebuilt from it."},
      {4, "The picture's colours were rounded to 16 bits."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Select(c.row);
    const int side = c.row == 0 || c.row == 4 ? 4 : 8;
    const Picture24 picture = NoisePicture(side, side, 7);
    pictorn::WriteBmpFile(dir_.File("in.bmp"), picture);
    dialogs_.clear();
    dialogs_.AnswerOpen(QString::fromStdString(dir_.File("in.bmp")));
    w.miMMImportTexture->trigger();
    if (!c.notice) {
      EXPECT_TRUE(Messages().empty());
      continue;
    }
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].type, MsgType::kInformation);
    EXPECT_EQ(Messages()[0].text, c.notice);
    EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(c.row, false));  // the imported pixels are shown
  }
}

TEST_F(PictureWindowTest, PictureOfAnotherSizeIsAnnouncedThenImported) {
  TfmMain& w = Start();
  Open(WriteDictionary());
  Select(0);
  const std::string bmp = dir_.File("big.bmp");
  pictorn::WriteBmpFile(bmp, MakePicture(16, 2, std::vector<std::uint32_t>(32, 0x336699)));
  dialogs_.AnswerOpen(QString::fromStdString(bmp));
  w.miImportTexture->trigger();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kError);
  EXPECT_EQ(Messages()[0].caption, "Error");
  EXPECT_EQ(Messages()[0].text, "The height and width do not match the texture.\n\nThe bitmap will be resized to fit.");
  EXPECT_EQ(Decoded(0, false), MakePicture(8, 4, std::vector<std::uint32_t>(32, 0x336699)));
  EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(0, false));
}

TEST_F(PictureWindowTest, HintAndAutoViewAreRefreshedAfterACancelAndARefusal) {
  TfmMain& w = Start();
  const std::string txd = WriteDictionary();
  Open(txd);
  for (int row : {2, 1}) {
    Select(row);
    const QString hint = w.lbTextures->toolTip();
    w.lbTextures->setToolTip("stale");
    w.imgAutoViewer->Picture() = Picture24(1, 1);
    if (row == 2) {
      w.Alpha1->trigger();  // cancelled
    } else {
      pictorn::WriteBmpFile(dir_.File("x.bmp"), NoisePicture(3, 3, 1));
      dialogs_.AnswerOpen(QString::fromStdString(dir_.File("x.bmp")));
      w.Alpha1->trigger();  // size message, then the refusal of an alpha import into 565 pixels
      ASSERT_GE(Messages().size(), 2u);
      EXPECT_EQ(Messages().back().text,
                "Sorry, this texture has no alpha channel to import into: its layout (16bit) holds none.");
    }
    EXPECT_EQ(w.lbTextures->toolTip(), hint) << row;
    EXPECT_EQ(w.imgAutoViewer->Picture(), Decoded(row, false)) << row;
  }
}

TEST_F(PictureWindowTest, FailuresReachTheErrorReportWithoutTheRefresh) {
  TfmMain& w = Start();
  const std::string txd = WriteDictionary();
  Open(txd);
  Select(0);
  const Bytes before = ReadAll(txd);
  struct Case {
    std::string bmp;
    QString report;
  } cases[] = {{dir_.File("missing.bmp"), QString::fromStdString("Cannot open file " + dir_.File("missing.bmp") + ".")},
               {dir_.File("broken.bmp"),
                QString::fromStdString("Bitmap image is not valid (" + dir_.File("broken.bmp") + ").")}};
  WriteAll(dir_.File("broken.bmp"), {'B', 'M', 1});
  for (const Case& c : cases) {
    dialogs_.clear();
    w.lbTextures->setToolTip("stale");
    dialogs_.AnswerOpen(QString::fromStdString(c.bmp));
    w.miImportTexture->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].type, MsgType::kStop);
    EXPECT_EQ(Messages()[0].caption, platform::ApplicationTitle());
    EXPECT_EQ(Messages()[0].text, c.report);
    EXPECT_EQ(w.lbTextures->toolTip(), "stale");
  }
  // A dictionary that cannot be written is reported before the picture is read.
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
    if (op == platform::FileOp::kOpen && path == txd) throw platform::InOutError(platform::io::kAccessDenied);
  });
  dialogs_.clear();
  dialogs_.AnswerOpen(QString::fromStdString(dir_.File("missing.bmp")));
  w.miImportTexture->trigger();
  platform::SetFileFaultHook(nullptr);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, QString::fromStdString("File access denied (" + txd + ")."));
  EXPECT_EQ(ReadAll(txd), before);
}

TEST_F(PictureWindowTest, PaletteRefusalsAndJpegErrorsLeaveTheFileAsItWas) {
  TfmMain& w = Start();
  // A texture of 400 pixels whose 200 colours each show in both halves, and one too
  // wide for the JPEG library.
  Bytes palette(1024, 0), indices(400);
  for (int i = 0; i < 200; ++i) palette[4 * i] = static_cast<std::uint8_t>(i), palette[4 * i + 3] = 255;
  for (int x = 0; x < 400; ++x) indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x % 200);
  TxdBuilder txd;
  txd.Add(pictorn::Palette8Texture("halves", 400, 1, palette, indices)).Add(pictorn::test::Pal8("wide", 65501, 1));
  const std::string path = dir_.Write("refusals.txd", txd);
  Open(path);
  const Bytes before = ReadAll(path);

  std::vector<std::uint32_t> halves(400, 0);
  std::fill(halves.begin(), halves.begin() + 200, 0xFFFFFF);
  pictorn::WriteBmpFile(dir_.File("halves.bmp"), MakePicture(400, 1, halves));
  Select(0);
  dialogs_.clear();
  dialogs_.AnswerOpen(QString::fromStdString(dir_.File("halves.bmp")));
  w.miImportAlpha->trigger();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kError);
  EXPECT_EQ(Messages()[0].text, pictorn::kAlphaOverflowText);
  EXPECT_EQ(ReadAll(path), before);

  pictorn::WriteBmpFile(dir_.File("wide.bmp"), NoisePicture(65501, 1, 3));
  Select(1);
  dialogs_.clear();
  dialogs_.AnswerOpen(QString::fromStdString(dir_.File("wide.bmp")));
  w.miMMImportTexture->trigger();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kStop);
  EXPECT_TRUE(Messages()[0].text.startsWith("JPEG error #")) << Messages()[0].text.toStdString();
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(PictureWindowTest, ImportIntoAnArchiveChangesOnlyTheRasterBytes) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    TfmMain& w = Start();
    const std::string img = WriteArchive(kind);
    Open(img);
    w.lbDictionaries->setCurrentRow(1);  // SIGNS.TXD, its one 2 × 2 palette texture
    // The header of a San Andreas archive is among the bytes that must stay.
    const Bytes before = ReadAll(img), dirBefore = ReadAll(dir_.File("gta3.dir"));
    const pictorn::TTexture texture = w.Dictionary.Textures[0];
    pictorn::WriteBmpFile(dir_.File("sign.bmp"), MakePicture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}));
    Select(0);
    dialogs_.AnswerOpen(QString::fromStdString(dir_.File("sign.bmp")));
    w.miImportTexture->trigger();
    EXPECT_TRUE(Messages().empty());
    const Bytes after = ReadAll(img);
    ASSERT_EQ(after.size(), before.size());
    const std::size_t first = static_cast<std::size_t>(texture.RasterOffset), end = first + 1028 + 4;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i < first || i >= end) {
        ASSERT_EQ(after[i], before[i]) << i;
      }
    }
    EXPECT_EQ(Decoded(0, false), MakePicture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}));
    EXPECT_EQ(ReadAll(dir_.File("gta3.dir")), dirBefore);
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"gta3.dir", "gta3.img", "sign.bmp"})) << "a side file is left";
  }
}

// Gives a file the write time of another program's write a few seconds after this one
// read it (a write within the same tick of the file system's clock keeps the time).
void WrittenLater(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
}

// The archive was rebuilt elsewhere after it was opened: the dictionary moved to other
// sectors and another entry now lies where its raster was. The window finds the change
// before it draws or asks for a picture, offers to read the file again, and writes
// nothing; the panel shows no picture rather than that data or the texture as it was.
TEST_F(PictureWindowTest, ImportIntoAnArchiveChangedOnDiskIsRefused) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    TfmMain& w = Start();
    const std::string img = WriteArchive(kind);
    Open(img);
    w.lbDictionaries->setCurrentRow(1);  // SIGNS.TXD in data sector 5
    ASSERT_NE(w.imgAutoViewer->Picture(), Picture24());
    const QString question = "'" + QString::fromStdString(w.Dictionary.Title) +
                             "' was changed on disk by another program since it was read.\n\n"
                             "Do you want to read it again?";
    Bytes bytes = ReadAll(img);
    const auto at = [kind](std::int64_t sector) { return static_cast<std::ptrdiff_t>(DataAt(kind, sector)); };
    std::copy(bytes.begin() + at(5), bytes.begin() + at(6), bytes.begin() + at(6));
    std::fill(bytes.begin() + at(5), bytes.begin() + at(6), 0x42);  // another entry's data
    WriteAll(img, bytes);
    WrittenLater(img);
    pictorn::WriteBmpFile(dir_.File("sign.bmp"), MakePicture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}));
    dialogs_.clear();
    w.miImportTexture->trigger();
    ASSERT_EQ(dialogs_.shown().size(), 1u) << "no file dialog";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].type, MsgType::kConfirmation);
    EXPECT_EQ(Messages()[0].buttons, platform::MsgButtons::kYesNo);
    EXPECT_EQ(Messages()[0].text, question);
    EXPECT_EQ(ReadAll(img), bytes);
    EXPECT_EQ(w.imgAutoViewer->Picture(), Picture24());
    // Drawing and exporting ask the same and show or write nothing.
    dialogs_.clear();
    w.miMMDrawTexture->trigger();
    w.miMMExportTexture->trigger();
    ASSERT_EQ(Messages().size(), 2u);
    for (const auto& m : Messages()) EXPECT_EQ(m.text, question);
    EXPECT_EQ(dialogs_.shown().size(), 2u) << "no file dialog";
    EXPECT_TRUE(pictorn::TfmViewer::Viewers().isEmpty());
    // Another import after opening the archive again refreshes the panel as usual.
    Open(img);
    w.lbDictionaries->setCurrentRow(1);
    Select(0);
    EXPECT_NE(w.imgAutoViewer->Picture(), Picture24());
  }
}

// A dictionary another program rewrote is read again when the user says so: the lists
// show what the file holds now, and the selected texture stays selected.
TEST_F(PictureWindowTest, AChangedDictionaryIsReadAgainOnYes) {
  TfmMain& w = Start();
  const std::string path = WriteDictionary();
  Open(path);
  Select(1);
  TxdBuilder other;
  other.Add(pictorn::test::Rgba32("first", 4, 4))
      .Add(pictorn::test::Rgba32("second", 8, 8))
      .Add(pictorn::test::Rgba32("third", 2, 2));
  WriteAll(path, other.Build());
  WrittenLater(path);
  dialogs_.clear();
  dialogs_.AnswerMessage(platform::MsgResult::kYes);
  w.miMMDrawTexture->trigger();
  ASSERT_GE(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].type, MsgType::kConfirmation);
  QStringList rows;
  for (int i = 0; i < w.lbTextures->count(); ++i) rows << w.lbTextures->item(i)->text();
  EXPECT_EQ(rows, QStringList({"first", "second", "third"}));
  EXPECT_EQ(w.SelectedTexture(), 1);
  EXPECT_TRUE(pictorn::TfmViewer::Viewers().isEmpty()) << "the command that asked does not go on";
  // The index is true again: the next command runs without a question.
  dialogs_.clear();
  w.miMMDrawTexture->trigger();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(pictorn::TfmViewer::Viewers().size(), 1);
}

}  // namespace
}  // namespace picture_test
