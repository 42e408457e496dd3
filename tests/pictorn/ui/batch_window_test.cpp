// Commands > Export all and Import all... driven headless through the real menus, with
// scripted dialogs choosing the folder, watching the progress and pressing Cancel; and
// the single export and import choosing the picture kind by filter or by extension.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "pictorn/dictionary/png.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/file.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/main_window_fixture.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::TfmMain;
using pictorn::TxdBuilder;
using platform::MsgResult;
using platform::MsgType;
using platform::ScriptedDialogs;
using Kind = ScriptedDialogs::Shown::Kind;
namespace fx = pictorn::test;

class BatchWindowTest : public testing::Test {
 protected:
  void TearDown() override {
    window_.reset();
    pictorn::TfmViewer::DestroyAll();
  }
  TfmMain& Start() {
    fx::ShowMainWindow(window_, {"pictorn"});
    dialogs_.clear();
    return *window_;
  }
  void Open(const std::string& path) {
    dialogs_.AnswerOpen(QString::fromStdString(path));
    window_->miOpen->trigger();
    dialogs_.clear();
  }
  // An archive of two dictionaries, in sectors 1 and 3.
  std::string WriteArchive() {
    TxdBuilder a, b;
    a.Add(fx::Rgba32("wall", 4, 4)).Add(fx::Pal8("road", 4, 2));
    b.Add(fx::Rgba32("sign", 2, 2));
    Bytes img(5 * 2048, 0xEE);
    const Bytes ab = a.Build(), bb = b.Build();
    std::copy(ab.begin(), ab.end(), img.begin() + 2048);
    std::copy(bb.begin(), bb.end(), img.begin() + 3 * 2048);
    WriteAll(dir_.File("gta3.img"), img);
    Bytes dir;
    auto record = [&](std::uint8_t offset, std::uint8_t size, const std::string& name) {
      Bytes r(32, 0);
      r[0] = offset, r[4] = size;
      std::copy(name.begin(), name.end(), r.begin() + 8);
      dir.insert(dir.end(), r.begin(), r.end());
    };
    record(1, 2, "roads.txd");
    record(3, 2, "signs.txd");
    WriteAll(dir_.File("gta3.dir"), dir);
    return dir_.File("gta3.img");
  }
  Picture24 Decoded(std::int64_t base, int index, bool alpha) {
    return DecodedAt(dir_.File("gta3.img"), base, index, alpha);
  }
  const ScriptedDialogs::Shown* Last(Kind kind) const {
    for (auto it = dialogs_.shown().rbegin(); it != dialogs_.shown().rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }

  ScriptedDialogs dialogs_;
  fx::TempDir dir_;
  std::unique_ptr<TfmMain> window_;
};

// The commands over every texture need something open.
TEST_F(BatchWindowTest, ExportAllAndImportAllNeedADictionaryOrAnArchive) {
  TfmMain& w = Start();
  w.miCommandsClick();
  EXPECT_FALSE(w.miMMExportAll->menuAction()->isEnabled());
  EXPECT_FALSE(w.miMMImportAll->isEnabled());
  Open(WriteArchive());
  w.miCommandsClick();
  EXPECT_TRUE(w.miMMExportAll->menuAction()->isEnabled());
  EXPECT_TRUE(w.miMMImportAll->isEnabled());
}

// Export all of an archive: one folder per dictionary, the progress over every texture
// of the archive, and a summary; Import all brings an edited picture back into its
// texture, and a Cancel after the first texture leaves every other one as it was.
TEST_F(BatchWindowTest, ExportAllAndImportAllOfAnArchiveWithProgressAndCancel) {
  TfmMain& w = Start();
  Open(WriteArchive());
  const std::string out = dir_.File("pictures");
  dialogs_.AnswerFolder(QString::fromStdString(out));
  w.miMMExportAllPng->trigger();
  EXPECT_TRUE(platform::FileExists(out + "/roads/wall.png"));
  EXPECT_TRUE(platform::FileExists(out + "/roads/road.png"));
  EXPECT_TRUE(platform::FileExists(out + "/signs/sign.png"));
  const ScriptedDialogs::Shown* progress = Last(Kind::kProgress);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->progress.total, 3);
  ASSERT_FALSE(progress->steps.empty());
  EXPECT_EQ(progress->steps.back().first, 3);
  EXPECT_EQ(dialogs_.lastMessage(), QString::fromStdString("Exported 3 of 3 textures into '" + out + "'."));

  // Both 32-bit textures edited; the Cancel comes before the second.
  const Picture24 red = MakePicture(4, 4, std::vector<std::uint32_t>(16, Rgb(255, 0, 0))),
                  blue = MakePicture(2, 2, std::vector<std::uint32_t>(4, Rgb(0, 0, 255)));
  WriteAll(out + "/roads/wall.png", pictorn::EncodePng(red));
  WriteAll(out + "/signs/sign.png", pictorn::EncodePng(blue));
  const Picture24 oldSign = Decoded(3 * 2048, 0, false);
  dialogs_.clear();
  dialogs_.AnswerFolder(QString::fromStdString(out));
  dialogs_.CancelProgressAt(2);
  w.miMMImportAll->trigger();
  EXPECT_EQ(Decoded(2048, 0, false), red);
  EXPECT_EQ(Decoded(3 * 2048, 0, false), oldSign);
  const QString summary = dialogs_.lastMessage();
  EXPECT_TRUE(summary.startsWith("Cancelled. Imported 2 textures. Every other texture is unchanged."))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains("roads.txd: wall")) << summary.toStdString();

  // Without a Cancel the rest comes in.
  dialogs_.clear();
  dialogs_.AnswerFolder(QString::fromStdString(out));
  w.miMMImportAll->trigger();
  EXPECT_EQ(Decoded(3 * 2048, 0, false), blue);
  EXPECT_TRUE(dialogs_.lastMessage().startsWith("Imported 3 textures.")) << dialogs_.lastMessage().toStdString();
}

// With a filter typed, Export all and Import all work on the textures it shows, in the
// lone dictionary and in each dictionary of an archive; the folder browser and the
// summary say so. A texture keeps the file name it has in the whole dictionary ("a_b"
// is "a_b~2" beside "a/b"), so that its picture comes back into it.
TEST_F(BatchWindowTest, ExportAllAndImportAllWorkOnTheTexturesTheFilterShows) {
  TxdBuilder txd;
  txd.Add(fx::Rgba32("a/b", 4, 4))
      .Add(fx::Rgba32("a_b", 4, 4))
      .Add(fx::Pal8("road", 4, 2))
      .Add(fx::Rgba32("wall", 2, 2));
  const std::string lone = dir_.Write("lone.txd", txd);
  const std::string archive = WriteArchive();
  struct Case {
    const std::string* file;
    const char* filter;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {&lone, "", {"a_b.png", "a_b~2.png", "road.png", "wall.png"}},
      {&lone, "_b", {"a_b~2.png"}},
      {&lone, "A", {"a_b.png", "a_b~2.png", "road.png", "wall.png"}},
      {&lone, "ro", {"road.png"}},
      {&lone, "zzz", {}},
      {&archive, "s", {"signs/sign.png"}},
      {&archive, "a", {"roads/wall.png", "roads/road.png"}},
  };
  TfmMain& w = Start();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " in " + *c.file);
    Open(*c.file);
    w.edFilter->setText(c.filter);
    const std::string out = dir_.File("out" + std::to_string(n++));
    dialogs_.clear();
    dialogs_.AnswerFolder(QString::fromStdString(out));
    w.miMMExportAllPng->trigger();
    const ScriptedDialogs::Shown* folder = Last(Kind::kFolder);
    ASSERT_NE(folder, nullptr);
    const QString prompt =
        !*c.filter ? QString("Choose the folder for the pictures of every texture.")
        : c.file == &lone
            ? QString("Choose the folder for the pictures of the textures that the filter '%1' shows.").arg(c.filter)
            : QString(
                  "Choose the folder for the pictures: each dictionary of the archive gets a "
                  "folder in it.\nOnly the textures that the filter '%1' shows are exported.")
                  .arg(c.filter);
    EXPECT_EQ(folder->folder.prompt, prompt);
    std::vector<std::string> written;
    for (const std::string& sub : {std::string(), std::string("roads/"), std::string("signs/")})
      for (const char* name : {"a_b.png", "a_b~2.png", "road.png", "wall.png", "sign.png"})
        if (platform::FileExists(out + "/" + sub + name)) written.push_back(sub + name);
    std::vector<std::string> expected = c.written;
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    const int count = static_cast<int>(c.written.size());
    ASSERT_NE(Last(Kind::kProgress), nullptr);
    EXPECT_EQ(Last(Kind::kProgress)->progress.total, *c.filter ? count : c.file == &lone ? 4 : 3);
    const QString shows = *c.filter ? QString(" that the filter '%1' shows").arg(c.filter) : QString();
    EXPECT_EQ(
        dialogs_.lastMessage(),
        QString("Exported %1 of %1 textures%2 into '%3'.").arg(count).arg(shows).arg(QString::fromStdString(out)));
  }

  // Every texture has a red picture; the filter "_b" brings back the one of "a_b" alone,
  // and then "wall" that of "wall".
  Open(lone);
  w.edFilter->clear();
  const std::string pictures = dir_.File("out0");
  for (const char* name : {"a_b.png", "a_b~2.png"})
    WriteAll(pictures + "/" + name,
             pictorn::EncodePng(MakePicture(4, 4, std::vector<std::uint32_t>(16, Rgb(255, 0, 0)))));
  WriteAll(pictures + "/road.png",
           pictorn::EncodePng(MakePicture(4, 2, std::vector<std::uint32_t>(8, Rgb(255, 0, 0)))));
  WriteAll(pictures + "/wall.png",
           pictorn::EncodePng(MakePicture(2, 2, std::vector<std::uint32_t>(4, Rgb(255, 0, 0)))));
  auto decoded = [&](int index) { return DecodedAt(lone, 0, index, false); };
  std::vector<Picture24> before;
  for (int i = 0; i < 4; ++i) before.push_back(decoded(i));
  const Picture24 red = MakePicture(4, 4, std::vector<std::uint32_t>(16, Rgb(255, 0, 0)));
  struct Import {
    const char* filter;
    std::vector<int> changed;
  };
  const Import imports[] = {{"_b", {1}}, {"wall", {1, 3}}};
  for (const Import& c : imports) {
    SCOPED_TRACE(c.filter);
    w.edFilter->setText(c.filter);
    dialogs_.clear();
    dialogs_.AnswerFolder(QString::fromStdString(pictures));
    w.miMMImportAll->trigger();
    ASSERT_NE(Last(Kind::kFolder), nullptr);
    EXPECT_TRUE(Last(Kind::kFolder)
                    ->folder.prompt.endsWith(
                        QString("\nOnly the textures that the filter '%1' shows are imported.").arg(c.filter)));
    EXPECT_TRUE(dialogs_.lastMessage().startsWith(
        QString("Imported 1 of the 1 textures that the filter '%1' shows.").arg(c.filter)))
        << dialogs_.lastMessage().toStdString();
    EXPECT_FALSE(dialogs_.lastMessage().contains("a_b.png")) << "the pictures of hidden textures are no news";
    for (int i = 0; i < 4; ++i) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
      EXPECT_EQ(decoded(i) == before[static_cast<std::size_t>(i)], !changed) << i;
    }
  }
  EXPECT_EQ(decoded(1), red);
}

// Pictures in the way are replaced only after a Yes; a cancelled folder browser does nothing.
TEST_F(BatchWindowTest, ExportAllAsksBeforeReplacingPictures) {
  TfmMain& w = Start();
  Open(WriteArchive());
  const std::string out = dir_.File("pictures");
  platform::MakeFolders(out + "/signs", false);
  WriteAll(out + "/signs/sign.dds", {1, 2});
  w.miMMExportAllDds->trigger();  // no folder queued: cancelled
  EXPECT_FALSE(platform::FileExists(out + "/roads/wall.dds"));
  dialogs_.AnswerFolder(QString::fromStdString(out));
  dialogs_.AnswerMessage(MsgResult::kNo);
  w.miMMExportAllDds->trigger();
  EXPECT_EQ(dialogs_.messages().at(0).text, QString::fromStdString("1 of the pictures already exist in '" + out +
                                                                   "'.\nDo you wish to overwrite them?"));
  EXPECT_FALSE(platform::FileExists(out + "/roads/wall.dds"));
  EXPECT_EQ(ReadAll(out + "/signs/sign.dds"), (Bytes{1, 2}));
  dialogs_.AnswerFolder(QString::fromStdString(out));
  dialogs_.AnswerMessage(MsgResult::kYes);
  w.miMMExportAllDds->trigger();
  EXPECT_GT(ReadAll(out + "/signs/sign.dds").size(), 128u);
}

// The single export takes the kind from the name's extension, else from the filter,
// whose extension a bare name gets.
TEST_F(BatchWindowTest, SingleExportChoosesTheKindByExtensionOrFilter) {
  TfmMain& w = Start();
  Open(WriteArchive());
  w.lbTextures->setCurrentRow(0);
  struct Case {
    const char* typed;
    int filter;
    const char* written;
    const char* magic;
  };
  const Case cases[] = {{"a", 1, "a.png", "\x89PNG"},
                        {"b.dds", 0, "b.dds", "DDS "},
                        {"c", 0, "c.bmp", "BM"},
                        {"d.png", 2, "d.png", "\x89PNG"},
                        {"e", 2, "e.dds", "DDS "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs_.AnswerSave(QString::fromStdString(dir_.File(c.typed)));
    dialogs_.ChooseFilter(c.filter);
    w.miMMExportTexture->trigger();
    const Bytes bytes = ReadAll(dir_.File(c.written));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::strlen(c.magic))), c.magic);
  }
  // The alpha channel alone has no DDS.
  dialogs_.clear();
  dialogs_.AnswerSave(QString::fromStdString(dir_.File("f.dds")));
  w.miMMExportAlpha->trigger();
  EXPECT_EQ(dialogs_.lastMessage(),
            "A DDS file holds the colours and the alpha channel together: export the texture into it.");
  EXPECT_FALSE(platform::FileExists(dir_.File("f.dds")));
  // A PNG with alpha imports both channels into the 32-bit texture.
  const Picture24 colour = NoisePicture(4, 4, 3), alpha = NoisePicture(4, 4, 4);
  Picture24 grey = alpha;
  for (std::size_t i = 0; i < grey.Pixels.size(); i += 3) grey.Pixels[i + 1] = grey.Pixels[i + 2] = grey.Pixels[i];
  WriteAll(dir_.File("in.png"), pictorn::EncodePng(colour, &grey));
  dialogs_.AnswerOpen(QString::fromStdString(dir_.File("in.png")));
  w.miMMImportTexture->trigger();
  EXPECT_EQ(Decoded(2048, 0, false), colour);
  EXPECT_EQ(Decoded(2048, 0, true), grey);
}

}  // namespace
}  // namespace picture_test
