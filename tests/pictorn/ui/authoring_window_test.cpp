// The window's authoring commands driven headless through the Commands menu and the
// scripted dialogs: the dictionary is rewritten, indexed again, and the selection stays
// on the texture worked on.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/file.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

using platform::MsgResult;
using platform::ScriptedDialogs;

// Each test starts with the window shown and generic.txd open, holding "road" and "wall", and with
// a picture ready in new.bmp. Dialogs take their answers from dialogs_, so a test queues the
// answers first and triggers the command after.
class AuthoringWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TxdBuilder txd;
    txd.Add(test::Pal8("road", 8, 4)).Add(test::Rgba32("wall", 4, 4));
    path_ = dir_.Write("generic.txd", txd);
    Picture24 picture(12, 8);
    // The bytes step by 5 and wrap at 256, which gives the 12 x 8 picture known, varied content.
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = static_cast<std::uint8_t>(i * 5);
    bmp_ = dir_.File("new.bmp");
    WriteBmpFile(bmp_, picture);
    window_ = std::make_unique<TfmMain>(QStringList{"pictorn"});
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The answer has to be waiting before miOpen runs, because the command asks for the file name
    // while it is being triggered.
    dialogs_.AnswerOpen(QString::fromStdString(path_));
    window_->miOpen->trigger();
  }
  void TearDown() override {
    // The window goes first, then the viewers. DestroyAll works on the class as a whole, so no
    // viewer is left over for the next test.
    window_.reset();
    TfmViewer::DestroyAll();
  }
  // Finds the action by its Qt object name. A failed assertion here returns from this helper only,
  // and the calling test runs on.
  void Trigger(const char* name) {
    QAction* action = window_->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  std::string Selected() const {
    const int row = window_->SelectedTexture();
    // A negative row means no selection and gives an empty name, which no texture of these tests
    // has.
    return row < 0 ? std::string() : window_->Dictionary.Textures[static_cast<std::size_t>(row)].Name;
  }
  // The request of the last texture form shown, null when none was.
  const platform::TextureFormRequest* LastForm() const {
    // The pointer leads into what dialogs_ has recorded, so use it before the next command or
    // clear().
    const ScriptedDialogs::Shown* form = LastFormShown();
    return form ? &form->form : nullptr;
  }
  const ScriptedDialogs::Shown* LastFormShown() const {
    const ScriptedDialogs::Shown* found = nullptr;
    // The loop runs to the end without stopping at a match, so the latest form wins and messages
    // shown after it are passed over.
    for (const ScriptedDialogs::Shown& shown : dialogs_.shown())
      if (shown.kind == ScriptedDialogs::Shown::Kind::kTextureForm) found = &shown;
    return found;
  }
  // These come from the window's index in memory. Tests that care about the file read it again
  // from disk.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TTexture& t : window_->Dictionary.Textures) names.push_back(t.Name);
    return names;
  }

  // Declared before window_, so the dialogs and the scratch folder are destroyed after it.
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
  // Goes over the whole menu, not just the six commands above, since a clash with any other entry
  // would make a key ambiguous. Keys are compared in lower case because mnemonics ignore case.
  for (const QAction* a : window_->miCommands->actions()) {
    const qsizetype at = a->text().indexOf('&');
    if (a->isSeparator() || at < 0) continue;
    const QChar key = a->text().at(at + 1).toLower();
    EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
    keys << key;
  }
  // The loop above skips entries without a mnemonic, so the six commands are checked for one here.
  for (const QString& c : captions) EXPECT_TRUE(c.contains('&')) << c.toStdString();
}

TEST_F(AuthoringWindowTest, AddRenameConvertAndDeleteKeepTheSelectionOnTheTexture) {
  // Add: the picture, then one form: its name, DXT5, mipmaps.
  dialogs_.AnswerOpen(QString::fromStdString(bmp_));
  // The fields are the name, the mask, the index in the form's list of layouts and whether to make
  // mipmaps.
  dialogs_.AnswerTextureForm({"grass", "", 11, true});
  Trigger("miAddTexture");
  const platform::TextureFormRequest* added = LastForm();
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->properties);
  EXPECT_EQ(added->name, "new");  // the picture's name
  EXPECT_EQ(added->layouts.size(), 12);
  // Index 11 is the last of the twelve layouts and the one the answer above picked.
  EXPECT_EQ(added->layouts.at(11), "DXT5");
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall", "grass"}));
  EXPECT_EQ(Selected(), "grass");
  EXPECT_EQ(window_->Dictionary.Textures[2].Kind, TRasterKind::rkDxt5);
  // The levels are 12 x 8, 6 x 4, 3 x 2 and 1 x 1.
  EXPECT_EQ(window_->Dictionary.Textures[2].MipLevels, 4);

  // Rename the selected texture.
  dialogs_.AnswerInput("moss");
  Trigger("miRenameTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall", "moss"}));
  EXPECT_EQ(Selected(), "moss");

  // Properties: the name kept, the layout changed to 565 without mipmaps.
  dialogs_.AnswerTextureForm({"moss", "", 5, false});
  Trigger("miProperties");
  const platform::TextureFormRequest* asked = LastForm();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(asked->properties);
  EXPECT_EQ(asked->name, "moss");
  EXPECT_EQ(asked->mask, "");
  // In the properties form, entry 0 stands for the layout the texture already has, so an answer of
  // 0 leaves it unconverted.
  EXPECT_EQ(asked->layouts.at(0), "Keep DXT5 (4 mipmap levels)");
  EXPECT_TRUE(asked->mipmaps);
  EXPECT_EQ(asked->size, "12 x 8");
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
  // The deleted texture was the last, at index 2, so the selection moves to index 1.
  Trigger("miDeleteTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall"}));
  EXPECT_EQ(Selected(), "wall");
  // Read afresh from the file, which shows that the deletion reached the disk and not only the
  // window's index.
  TDictionary onDisk;
  SetDictionaryFile(onDisk, path_);
  ReadDictionary(onDisk);
  EXPECT_EQ(onDisk.TextureCount, 2);
}

// Each form checks its fields before anything is written, with the refusal the
// operation itself gives; the form stays open, so a corrected answer goes through.
TEST_F(AuthoringWindowTest, TheFormsRefuseBadNamesBeforeTheRewriteWithTheLibrarysTexts) {
  // A texture's name field is 32 bytes including the closing NUL, so 32 characters are one too
  // many.
  const std::string tooLong(32, 'n');
  // The library's own refusals, from the dictionary as it is on disk.
  const auto libraryRefusal = [&](const std::function<platform::Outcome(TDictionaryParts&)>& operation) {
    const std::vector<std::uint8_t> bytes = picture_test::ReadAll(path_);
    TDictionaryParts parts = SplitDictionary(bytes.data(), bytes.size());
    const platform::Outcome outcome = operation(parts);
    EXPECT_FALSE(outcome);
    return QString::fromStdString(outcome.refusal);
  };
  // Any picture will do here, because these calls are refused for the name. The form itself works
  // with the larger picture of new.bmp.
  PictureRgba small;
  small.Colour = Picture24(4, 4);
  struct Case {
    const char* what;
    const char* command;
    platform::TextureFormAnswer answer;
    QString refusal;
  };
  // The library calls for properties work on texture 0, the same row the loop selects. "ROAD" and
  // "Wall" clash with existing names only when case is ignored. The two Windows-1252 cases spell
  // out their text instead of asking the library; in the first of them only the last character is
  // named, since the two accented letters before it exist in that code page.
  const Case cases[] = {
      {"add: an empty name", "miAddTexture", {"", "", 0, false}, libraryRefusal([&](TDictionaryParts& p) {
         return AddTexture(p, small, {""});
       })},
      {"add: a name of 32 bytes",
       "miAddTexture",
       {QString::fromStdString(tooLong), "", 0, false},
       libraryRefusal([&](TDictionaryParts& p) { return AddTexture(p, small, {tooLong}); })},
      {"add: another texture's name", "miAddTexture", {"ROAD", "", 0, false}, libraryRefusal([&](TDictionaryParts& p) {
         return AddTexture(p, small, {"ROAD"});
       })},
      {"add: a character Windows-1252 lacks",
       "miAddTexture",
       {QString::fromUtf8("gr\u00e4s\u0161\u4e95"), "", 0, false},
       QString::fromUtf8(
           "A texture's name cannot hold these characters: \u4e95\n\nTexture names are Windows-1252 text.")},
      {"properties: an empty name", "miProperties", {"", "m", 0, false}, libraryRefusal([](TDictionaryParts& p) {
         return RenameTexture(p, 0, "");
       })},
      {"properties: another texture's name",
       "miProperties",
       {"Wall", "", 0, false},
       libraryRefusal([](TDictionaryParts& p) { return RenameTexture(p, 0, "Wall"); })},
      {"properties: a name of 32 bytes",
       "miProperties",
       {QString::fromStdString(tooLong), "", 0, false},
       libraryRefusal([&](TDictionaryParts& p) { return RenameTexture(p, 0, tooLong); })},
      {"properties: a mask of 32 bytes",
       "miProperties",
       {"road", QString::fromStdString(tooLong), 0, false},
       libraryRefusal([&](TDictionaryParts& p) { return RenameTexture(p, 0, "road", tooLong); })},
      {"properties: a mask Windows-1252 cannot hold",
       "miProperties",
       {"road", QString::fromUtf8("\u4e95"), 0, false},
       QString::fromUtf8(
           "A texture's name cannot hold these characters: \u4e95\n\nTexture names are Windows-1252 text.")},
  };
  // Taken once before the loop, since every case must leave the file byte for byte the same.
  const std::vector<std::uint8_t> before = picture_test::ReadAll(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty expected text would mean that the library accepted the operation, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(c.refusal.isEmpty());
    window_->lbTextures->setCurrentRow(0);
    // Changing the row from code sends no click, so the handler is called directly, as a click by
    // the user would do.
    window_->lbTexturesClick();
    // Drops what earlier cases recorded, so that LastFormShown can only find the form of this
    // case.
    dialogs_.clear();
    // Adding asks for a picture before it shows the form. Properties goes straight to the form and
    // would leave this answer unused.
    if (std::string(c.command) == "miAddTexture") dialogs_.AnswerOpen(QString::fromStdString(bmp_));
    dialogs_.AnswerTextureForm(c.answer);  // refused: the form stays open, then is cancelled
    Trigger(c.command);
    const ScriptedDialogs::Shown* form = LastFormShown();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->refusals, QStringList{c.refusal});
    EXPECT_EQ(picture_test::ReadAll(path_), before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall"}));
  }
  // A refused answer corrected in the same form is applied.
  dialogs_.clear();
  dialogs_.AnswerOpen(QString::fromStdString(bmp_));
  dialogs_.AnswerTextureForm({"Wall", "", 0, false});
  // Both answers go to one form: "Wall" is refused because of "wall", then "grass" is accepted.
  // That is why the last form shown holds exactly one refusal.
  dialogs_.AnswerTextureForm({"grass", "", 0, false});
  Trigger("miAddTexture");
  ASSERT_NE(LastFormShown(), nullptr);
  EXPECT_EQ(LastFormShown()->refusals.size(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"road", "wall", "grass"}));
  EXPECT_EQ(Selected(), "grass");
}

// Every field of the properties form, alone and together, in one rewrite each.
TEST_F(AuthoringWindowTest, ThePropertiesFormChangesEachFieldItShows) {
  // The answer is what the form is given. The fields after it are what the file must hold once the
  // command is done.
  struct Case {
    const char* what;
    platform::TextureFormAnswer answer;
    const char* name;
    const char* mask;
    TRasterKind kind;
    int levels;
  };
  // The texture starts as "wall", 8888 of 4 x 4, one level, its mask "wall_m"; a form
  // left as it was does not rewrite the file (it stays the same file).
  const Case cases[] = {
      {"nothing", {"wall", "wall_m", 0, false}, "wall", "wall_m", TRasterKind::rk32Bit, 1},
      {"the name", {"brick", "wall_m", 0, false}, "brick", "wall_m", TRasterKind::rk32Bit, 1},
      {"the mask", {"wall", "stone", 0, false}, "wall", "stone", TRasterKind::rk32Bit, 1},
      {"the mask emptied", {"wall", "", 0, false}, "wall", "", TRasterKind::rk32Bit, 1},
      {"mipmaps in its own layout", {"wall", "wall_m", 0, true}, "wall", "wall_m", TRasterKind::rk32Bit, 3},
      {"the layout", {"wall", "wall_m", 9, false}, "wall", "wall_m", TRasterKind::rkDxt1, 1},
      {"all of them", {"brick", "b_m", 5, true}, "brick", "b_m", TRasterKind::rk16Bit, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    TxdTexture wall = test::Rgba32("wall", 4, 4);
    wall.mask = "wall_m";
    txd.Add(test::Pal8("road", 8, 4)).Add(wall);
    // Every case writes the starting dictionary again and reopens it, since the case before may
    // have renamed or converted "wall".
    const std::string path = dir_.Write("properties.txd", txd);
    dialogs_.AnswerOpen(QString::fromStdString(path));
    window_->miOpen->trigger();
    window_->lbTextures->setCurrentRow(1);
    window_->lbTexturesClick();
    platform::FileIdentity before, after;
    // The identity is taken on both sides of the command. A rewrite changes it, so equal
    // identities show that the file was left alone.
    ASSERT_TRUE(platform::IdentityOf(path, before));
    dialogs_.AnswerTextureForm(c.answer);
    Trigger("miProperties");
    ASSERT_TRUE(platform::IdentityOf(path, after));
    EXPECT_EQ(before == after, std::string(c.what) == "nothing");
    ASSERT_NE(LastForm(), nullptr);
    // The request holds what the form showed at first, so the mask is "wall_m" even in the cases
    // that change it.
    EXPECT_EQ(LastForm()->mask, "wall_m");
    EXPECT_EQ(LastForm()->size, "4 x 4");
    EXPECT_TRUE(LastFormShown()->refusals.isEmpty());
    TDictionary onDisk;
    SetDictionaryFile(onDisk, path);
    ReadDictionary(onDisk);
    ASSERT_EQ(onDisk.TextureCount, 2);
    EXPECT_EQ(onDisk.Textures[1].Name, c.name);
    EXPECT_EQ(onDisk.Textures[1].Mask, c.mask);
    EXPECT_EQ(onDisk.Textures[1].Kind, c.kind);
    EXPECT_EQ(onDisk.Textures[1].MipLevels, c.levels);
    // The neighbour has to come through the rewrite under its own name and in its place.
    EXPECT_EQ(onDisk.Textures[0].Name, "road");
    EXPECT_EQ(Selected(), c.name);
  }
}

TEST_F(AuthoringWindowTest, ANewDictionaryOpensEmptyForItsGame) {
  const std::string path = dir_.File("made.txd");
  // The command asks for the game first and then for the file name, each from its own kind of
  // queued answer.
  dialogs_.AnswerChoice(2);  // San Andreas
  dialogs_.AnswerSave(QString::fromStdString(path));
  Trigger("miNewDictionary");
  // The new file is opened at once, so the next command works on it and no longer on generic.txd.
  EXPECT_EQ(window_->Dictionary.FileName, path);
  EXPECT_EQ(window_->Dictionary.TextureCount, 0);
  dialogs_.AnswerOpen(QString::fromStdString(bmp_));
  dialogs_.AnswerTextureForm({"first", "", 0, false});  // the layout chosen from the picture
  Trigger("miAddTexture");
  EXPECT_EQ(Names(), (std::vector<std::string>{"first"}));
  // The picture of new.bmp comes out as DXT1 when the layout is left to the program.
  EXPECT_EQ(window_->Dictionary.Textures[0].Kind, TRasterKind::rkDxt1);
}

// Runs once for each kind of archive. The second dictionary outgrows its place and has to move,
// and the window must still show it as the selected one.
TEST_F(AuthoringWindowTest, ADictionaryThatMovesInItsArchiveStaysSelected) {
  for (const TArchiveKind kind : picture_test::kBothKinds) {
    SCOPED_TRACE(picture_test::KindTrace(kind));
    test::TempDir dir;
    TxdBuilder first, second;
    first.Add(test::Pal8("one", 2, 2));
    second.Add(test::Rgba32("two", 2, 2));
    const picture_test::Bytes a = first.Build(), b = second.Build();
    // Three sectors of 2048 bytes: the first dictionary in sector 0, the second in sector 1 and
    // car.dff in sector 2. Each dictionary is small enough for one sector.
    picture_test::Bytes data(3 * 2048, 0);
    std::copy(a.begin(), a.end(), data.begin());
    std::copy(b.begin(), b.end(), data.begin() + 2048);
    const std::string img = picture_test::WriteArchiveOfKind(
        kind, dir.File("gta3.img"), dir.File("gta3.dir"), data,
        {picture_test::NamedRecord(0, 1, "first.txd"), picture_test::NamedRecord(1, 1, "second.txd"),
         picture_test::NamedRecord(2, 1, "car.dff")});
    dialogs_.AnswerOpen(QString::fromStdString(img));
    window_->miOpen->trigger();
    // The archive has three entries, but car.dff is no dictionary and is not listed.
    ASSERT_EQ(window_->lbDictionaries->count(), 2);
    window_->lbDictionaries->setCurrentRow(1);
    window_->lbDictionariesClick();
    ASSERT_EQ(Names(), (std::vector<std::string>{"two"}));
    // A 48 x 48 texture of 32 bits does not fit in the entry's one sector.
    Picture24 large(48, 48);
    // 48 x 48 pixels of 4 bytes make 9216 bytes, more than four sectors, and car.dff directly
    // behind the entry leaves no room to grow in place.
    WriteBmpFile(dir.File("large.bmp"), large);
    dialogs_.AnswerOpen(QString::fromStdString(dir.File("large.bmp")));
    dialogs_.AnswerTextureForm({"large", "", 3, false});  // 8888
    Trigger("miAddTexture");
    EXPECT_EQ(window_->lbDictionaries->currentRow(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "large"}));
    EXPECT_EQ(Selected(), "large");
    // The archive was 3 sectors long, so an offset of 6144 or more puts the dictionary behind all
    // the old data, clear of car.dff.
    EXPECT_GE(window_->Dictionary.BaseOffset, static_cast<std::int64_t>(3 * 2048));
  }
}

}  // namespace
}  // namespace pictorn
