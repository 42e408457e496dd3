// The window's authoring commands driven headless through the Commands menu and the
// scripted dialogs: the dictionary is rewritten, indexed again, and the selection stays
// on the texture worked on.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/viewer.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

using platform::MsgResult;
using platform::ScriptedDialogs;

class AuthoringWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TxdBuilder txd;
    txd.Add(test::Pal8("road", 8, 4)).Add(test::Rgba32("wall", 4, 4));
    path_ = dir_.Write("generic.txd", txd);
    Picture24 picture(12, 8);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = static_cast<std::uint8_t>(i * 5);
    bmp_ = dir_.File("new.bmp");
    WriteBmpFile(bmp_, picture);
    window_ = std::make_unique<TfmMain>(QStringList{"pictorn"});
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    dialogs_.AnswerOpen(QString::fromStdString(path_));
    window_->miOpen->trigger();
  }
  void TearDown() override {
    window_.reset();
    TfmViewer::DestroyAll();
  }
  void Trigger(const char* name) {
    QAction* action = window_->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  std::string Selected() const {
    const int row = window_->SelectedTexture();
    return row < 0 ? std::string() : window_->Dictionary.Textures[static_cast<std::size_t>(row)].Name;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TTexture& t : window_->Dictionary.Textures) names.push_back(t.Name);
    return names;
  }

  ScriptedDialogs dialogs_;
  test::TempDir dir_;
  std::string path_, bmp_;
  std::unique_ptr<TfmMain> window_;
};

TEST_F(AuthoringWindowTest, TheCommandsMenuNamesTheCommandsWithMnemonics) {
  QStringList captions;
  for (const char* name :
       {"miNewDictionary", "miAddTexture", "miDeleteTexture", "miRenameTexture", "miImportResized", "miProperties"}) {
    const QAction* action = window_->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_TRUE(window_->miCommands->actions().contains(action));
    captions << action->text();
  }
  // One mnemonic each, none shared with another command of the menu.
  QList<QChar> keys;
  for (const QAction* a : window_->miCommands->actions()) {
    const qsizetype at = a->text().indexOf('&');
    if (a->isSeparator() || at < 0) continue;
    const QChar key = a->text().at(at + 1).toLower();
    EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
    keys << key;
  }
  for (const QString& c : captions) EXPECT_TRUE(c.contains('&')) << c.toStdString();
}

TEST_F(AuthoringWindowTest, AddRenameConvertAndDeleteKeepTheSelectionOnTheTexture) {
  // Add: the picture, its name, DXT5, mipmaps.
  dialogs_.AnswerOpen(QString::fromStdString(bmp_));
  dialogs_.AnswerInput("grass");
  dialogs_.AnswerChoice(11);
  dialogs_.AnswerMessage(MsgResult::kYes);
  Trigger("miAddTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall", "grass"}));
  EXPECT_EQ(Selected(), "grass");
  EXPECT_EQ(window_->Dictionary.Textures[2].Kind, TRasterKind::rkDxt5);
  EXPECT_EQ(window_->Dictionary.Textures[2].MipLevels, 4);

  // Rename the selected texture.
  dialogs_.AnswerInput("moss");
  Trigger("miRenameTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall", "moss"}));
  EXPECT_EQ(Selected(), "moss");

  // Properties: the name kept, the layout changed to 565 without mipmaps.
  dialogs_.AnswerInput("moss");
  dialogs_.AnswerChoice(5);
  dialogs_.AnswerMessage(MsgResult::kNo);
  Trigger("miProperties");
  const ScriptedDialogs::Shown* asked = nullptr;
  for (const ScriptedDialogs::Shown& shown : dialogs_.shown())
    if (shown.kind == ScriptedDialogs::Shown::Kind::kInput) asked = &shown;
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->input.prompt, "Mask: (none)\nSize: 12 x 8\nLayout: DXT5 (4 mipmap levels)\n\n&Name:");
  EXPECT_EQ(Selected(), "moss");
  EXPECT_EQ(window_->Dictionary.Textures[2].Kind, TRasterKind::rk16Bit);
  EXPECT_EQ(window_->Dictionary.Textures[2].MipLevels, 1);

  // A refusal is shown and changes nothing.
  dialogs_.AnswerInput("ROAD");
  Trigger("miRenameTexture");
  EXPECT_EQ(dialogs_.shown().back().kind, ScriptedDialogs::Shown::Kind::kMessage);
  EXPECT_NE(dialogs_.shown().back().message.text.indexOf("already holds"), -1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall", "moss"}));

  // Delete, confirmed: the texture before it is selected.
  dialogs_.AnswerMessage(MsgResult::kYes);
  Trigger("miDeleteTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall"}));
  EXPECT_EQ(Selected(), "wall");
  TDictionary onDisk;
  SetDictionaryFile(onDisk, path_);
  ReadDictionary(onDisk);
  EXPECT_EQ(onDisk.TextureCount, 2);
}

TEST_F(AuthoringWindowTest, ANewDictionaryOpensEmptyForItsGame) {
  const std::string path = dir_.File("made.txd");
  dialogs_.AnswerChoice(2);  // San Andreas
  dialogs_.AnswerSave(QString::fromStdString(path));
  Trigger("miNewDictionary");
  EXPECT_EQ(window_->Dictionary.FileName, path);
  EXPECT_EQ(window_->Dictionary.TextureCount, 0);
  dialogs_.AnswerOpen(QString::fromStdString(bmp_));
  dialogs_.AnswerInput("first");
  dialogs_.AnswerChoice(0);  // automatic
  dialogs_.AnswerMessage(MsgResult::kNo);
  Trigger("miAddTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"first"}));
  EXPECT_EQ(window_->Dictionary.Textures[0].Kind, TRasterKind::rkDxt1);
}

TEST_F(AuthoringWindowTest, ADictionaryThatMovesInItsArchiveStaysSelected) {
  for (const TArchiveKind kind : picture_test::kBothKinds) {
    SCOPED_TRACE(picture_test::KindTrace(kind));
    test::TempDir dir;
    TxdBuilder first, second;
    first.Add(test::Pal8("one", 2, 2));
    second.Add(test::Rgba32("two", 2, 2));
    const picture_test::Bytes a = first.Build(), b = second.Build();
    picture_test::Bytes data(3 * 2048, 0);
    std::copy(a.begin(), a.end(), data.begin());
    std::copy(b.begin(), b.end(), data.begin() + 2048);
    const std::string img = picture_test::WriteArchiveOfKind(
        kind, dir.File("gta3.img"), dir.File("gta3.dir"), data,
        {picture_test::NamedRecord(0, 1, "first.txd"), picture_test::NamedRecord(1, 1, "second.txd"),
         picture_test::NamedRecord(2, 1, "car.dff")});
    dialogs_.AnswerOpen(QString::fromStdString(img));
    window_->miOpen->trigger();
    ASSERT_EQ(window_->lbDictionaries->count(), 2);
    window_->lbDictionaries->setCurrentRow(1);
    window_->lbDictionariesClick();
    ASSERT_EQ(Names(), (std::vector<std::string>{"two"}));
    // A 48 x 48 texture of 32 bits does not fit in the entry's one sector.
    Picture24 large(48, 48);
    WriteBmpFile(dir.File("large.bmp"), large);
    dialogs_.AnswerOpen(QString::fromStdString(dir.File("large.bmp")));
    dialogs_.AnswerInput("large");
    dialogs_.AnswerChoice(3);  // 8888
    dialogs_.AnswerMessage(MsgResult::kNo);
    Trigger("miAddTexture");
    EXPECT_EQ(window_->lbDictionaries->currentRow(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "large"}));
    EXPECT_EQ(Selected(), "large");
    EXPECT_GE(window_->Dictionary.BaseOffset, static_cast<std::int64_t>(3 * 2048));
  }
}

}  // namespace
}  // namespace pictorn
