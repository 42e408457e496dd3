// Every texture at once: the safe and unique file names, export-all and import-all of a
// dictionary over every layout, what import-all leaves out and why, and a cancelled or
// failed import-all that leaves each texture old or new.
#include "pictorn/dictionary/export_all.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/dds.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::PictureFormat;
using pictorn::TDictionary;
using pictorn::TxdBuilder;
namespace fx = pictorn::test;

TEST(SafeFileNames, UnsafeCharactersDevicesAndTrailingDotsAreReplaced) {
  struct Case {
    const char* name;
    const char* stem;
  };
  const Case cases[] = {
      {"wall", "wall"},
      {"a/b\\c", "a_b_c"},
      {"what?<>:\"|*", "what_______"},
      {"tab\there\x01\x7F", "tab_here__"},
      {"dots...", "dots___"},
      {"space ", "space_"},
      {"in. middle", "in. middle"},
      {"CON", "_CON"},
      {"nul", "_nul"},
      {"Com1", "_Com1"},
      {"lpt9.tex", "_lpt9.tex"},
      {"com0", "com0"},
      {"console", "console"},
      {"", "_"},
      {"caf\xE9", "caf\xC3\xA9"},  // Windows-1252 in the (UTF-8) locale
  };
  for (const Case& c : cases) EXPECT_EQ(pictorn::SafeFileStem(c.name), c.stem) << c.name;
}

TEST(SafeFileNames, DuplicatesInAnyLetterCaseAreNumberedAfterEveryNaturalName) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> stems;
  };
  const Case cases[] = {
      {{"Wall", "wall", "WALL"}, {"Wall", "wall~2", "WALL~3"}},
      // A later name that is itself what a number would give keeps it.
      {{"a", "a", "a~2"}, {"a", "a~3", "a~2"}},
      // Names that become the same once made safe.
      {{"a?b", "a*b", "a_b"}, {"a_b", "a_b~2", "a_b~3"}},
      {{"x.", "x_"}, {"x_", "x_~2"}},
      // Accented capitals of Windows-1252 are one file name with their small letters.
      {{"caf\xE9", "CAF\xC9", "\x8A", "\x9A"}, {"caf\xC3\xA9", "CAF\xC3\x89~2", "\xC5\xA0", "\xC5\xA1~2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pictorn::UniqueFileStems(c.names), c.stems);
}

class ExportAllTest : public testing::Test {
 protected:
  void TearDown() override { platform::SetFileFaultHook(nullptr); }
  TDictionary Open(const TxdBuilder& txd) {
    WriteAll(path_, txd.Build());
    return OpenDictionary(path_);
  }
  pictorn::Picture24 Decoded(const TDictionary& d, std::size_t i, bool alpha) {
    pictorn::Picture24 p;
    pictorn::DecodeTexture(path_, d.Textures.at(i), alpha, p);
    return p;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names = platform::ListFolder(pictures_);
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
  std::string path_ = folder_.Path("all.txd");
  std::string pictures_ = folder_.Path("pictures");
};

// Every layout exports, one file per texture named after it; an unchanged DDS folder
// imports back without a byte changed, and so does a PNG folder of 32-bit and 8-bit
// textures.
TEST_F(ExportAllTest, EveryLayoutGoesOutAndComesBack) {
  const TDictionary d = Open(fx::EveryLayout());
  for (PictureFormat format : {PictureFormat::kDds, PictureFormat::kPng, PictureFormat::kBmp}) {
    SCOPED_TRACE(pictorn::PictureExtension(format));
    const std::string folder = pictures_ + pictorn::PictureExtension(format);
    const pictorn::TExportAllReport report = pictorn::ExportAll(d, folder, format, false, false);
    EXPECT_TRUE(report.Skipped.empty());
    ASSERT_EQ(report.Written.size(), d.Textures.size());
    for (std::size_t i = 0; i < d.Textures.size(); ++i)
      EXPECT_EQ(report.Written[i], folder + "/" + d.Textures[i].Name + pictorn::PictureExtension(format));
    if (format == PictureFormat::kBmp) continue;
    const Bytes before = ReadAll(path_);
    const pictorn::TImportAllReport back = pictorn::ImportAll(d, folder, false);
    EXPECT_TRUE(back.Skipped.empty());
    EXPECT_EQ(back.Imported.size(), d.Textures.size());
    EXPECT_TRUE(back.Failure.empty());
    if (format == PictureFormat::kDds) {
      // Every DXT and 32-bit texture takes its levels as they are.
      const Bytes after = ReadAll(path_);
      for (const pictorn::TTexture& t : d.Textures) {
        if (!pictorn::IsCompressedKind(t.Kind) && t.Kind != pictorn::TRasterKind::rk32Bit) continue;
        SCOPED_TRACE(t.Name);
        const auto from = static_cast<std::ptrdiff_t>(t.RasterOffset),
                   to = from + static_cast<std::ptrdiff_t>(pictorn::RasterBlockSize(t));
        EXPECT_TRUE(std::equal(before.begin() + from, before.begin() + to, after.begin() + from));
      }
    }
  }
}

// Without force nothing is written when a file is in the way; with it, all are.
TEST_F(ExportAllTest, ExistingFilesAreReplacedOnlyWithForce) {
  const TDictionary d = Open(TxdBuilder().Add(fx::Rgba32("one", 2, 2)).Add(fx::Rgba32("two", 2, 2)));
  platform::MakeFolders(pictures_, false);
  WriteAll(pictures_ + "/two.png", {1, 2, 3});
  const pictorn::TExportAllReport refused = pictorn::ExportAll(d, pictures_, PictureFormat::kPng, false, false);
  EXPECT_EQ(refused.Existing, std::vector<std::string>{pictures_ + "/two.png"});
  EXPECT_TRUE(refused.Written.empty());
  EXPECT_EQ(Files(), std::vector<std::string>{"two.png"});
  const pictorn::TExportAllReport forced = pictorn::ExportAll(d, pictures_, PictureFormat::kPng, false, true);
  EXPECT_EQ(forced.Written.size(), 2u);
  EXPECT_NO_THROW(pictorn::ReadPngFile(pictures_ + "/two.png"));
}

// A texture that has no picture of the kind (a PNG of no pixels) is listed; the others
// are written.
TEST_F(ExportAllTest, ATextureWithoutAPictureIsListedAndTheOthersWritten) {
  const TDictionary d = Open(TxdBuilder().Add(fx::Rgba32("empty", 0, 0)).Add(fx::Rgba32("full", 2, 2)));
  const pictorn::TExportAllReport report = pictorn::ExportAll(d, pictures_, PictureFormat::kPng, false, false);
  EXPECT_EQ(report.Written, std::vector<std::string>{pictures_ + "/full.png"});
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0].Name, "empty");
  EXPECT_EQ(report.Skipped[0].Reason, "Cannot write a PNG image of 0 x 0 pixels");
}

// Import-all changes only the textures it has a picture of, and lists each file it
// leaves out with why; duplicate texture names map back to their own texture.
TEST_F(ExportAllTest, ImportAllListsWhatItLeavesOutAndWhy) {
  TxdBuilder txd;
  txd.Add(fx::Rgba32("Wall", 4, 4)).Add(fx::Rgba32("wall", 4, 4)).Add(fx::Rgba32("road", 4, 4));
  txd.Add(fx::Rgba32("grass", 4, 4)).Add(fx::Rgba32("sky", 4, 4)).Add(fx::Rgba32("kept", 4, 4));
  txd.Add(fx::Rgb16("nolayout", 4, 4, 0));
  const TDictionary d = Open(txd);
  platform::MakeFolders(pictures_, false);
  const pictorn::Picture24 red = MakePicture(4, 4, std::vector<std::uint32_t>(16, Rgb(255, 0, 0))),
                           blue = MakePicture(4, 4, std::vector<std::uint32_t>(16, Rgb(0, 0, 255)));
  WriteAll(pictures_ + "/WALL.png", pictorn::EncodePng(red));     // the first Wall, in another letter case
  WriteAll(pictures_ + "/wall~2.PNG", pictorn::EncodePng(blue));  // the second
  WriteAll(pictures_ + "/road.png", pictorn::EncodePng(red));
  WriteAll(pictures_ + "/road.bmp", pictorn::EncodeBmp24(red));     // two pictures of road
  WriteAll(pictures_ + "/grass.png", {0x89, 'P', 'N', 'G', 1, 2});  // damaged
  WriteAll(pictures_ + "/nosuch.png", pictorn::EncodePng(red));
  WriteAll(pictures_ + "/notes.txt", {'h', 'i'});
  WriteAll(pictures_ + "/nolayout.png", pictorn::EncodePng(red));
  platform::MakeFolders(pictures_ + "/sub.png", false);  // a folder is not looked at
  const Bytes before = ReadAll(path_);
  const pictorn::Picture24 oldSky = Decoded(d, 4, false), oldKept = Decoded(d, 5, false),
                           oldRoad = Decoded(d, 2, false), oldGrass = Decoded(d, 3, false);

  const pictorn::TImportAllReport report = pictorn::ImportAll(d, pictures_, false);
  EXPECT_EQ(report.Imported, (std::vector<std::string>{"Wall", "wall"}));
  EXPECT_EQ(Decoded(d, 0, false), red);
  EXPECT_EQ(Decoded(d, 1, false), blue);
  EXPECT_EQ(Decoded(d, 2, false), oldRoad);
  EXPECT_EQ(Decoded(d, 3, false), oldGrass);
  EXPECT_EQ(Decoded(d, 4, false), oldSky);
  EXPECT_EQ(Decoded(d, 5, false), oldKept);
  std::vector<std::string> skipped;
  for (const pictorn::TSkipped& s : report.Skipped) skipped.push_back(s.Name + ": " + s.Reason);
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "grass.png: PNG image is not valid",
                         "nolayout.png: Sorry, this texture cannot be imported: its layout (16bit) is not supported.",
                         "nosuch.png: no texture of this name",
                         "notes.txt: not a BMP, PNG or DDS picture",
                         "road.bmp: more than one picture of the texture (road.bmp, road.png)",
                         "road.png: more than one picture of the texture (road.bmp, road.png)",
                     }));
  EXPECT_TRUE(report.Failure.empty());
  EXPECT_NE(ReadAll(path_), before);
}

// A cancel between two textures, and a failing write of the dictionary, stop import-all
// there: the textures it lists are new, every other one is as it was, none is half new.
TEST_F(ExportAllTest, ACancelledOrFailedImportAllLeavesEveryTextureOldOrNew) {
  TxdBuilder txd;
  for (const char* name : {"t0", "t1", "t2", "t3"}) txd.Add(fx::Pal8(name, 8, 8));
  const TDictionary d = Open(txd);
  platform::MakeFolders(pictures_, false);
  for (int i = 0; i < 4; ++i)
    WriteAll(pictures_ + "/t" + std::to_string(i) + ".png",
             pictorn::EncodePng(MakePicture(8, 8, std::vector<std::uint32_t>(64, Rgb(10, 20, 30 * i)))));
  std::vector<pictorn::Picture24> old;
  for (std::size_t i = 0; i < 4; ++i) old.push_back(Decoded(d, i, false));
  struct Case {
    const char* what;
    bool cancel;
  };
  for (const Case c : {Case{"cancelled", true}, Case{"failed", false}}) {
    SCOPED_TRACE(c.what);
    WriteAll(path_, txd.Build());
    bool failWrites = false;
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
      if (failWrites && op == platform::FileOp::kWrite && path == path_) throw platform::InOutError(101, path);
    });
    const pictorn::TImportAllReport report = pictorn::ImportAll(d, pictures_, false, nullptr, [&](int done, int) {
      if (done < 2) return true;
      failWrites = !c.cancel;
      return !c.cancel;
    });
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(report.Imported, (std::vector<std::string>{"t0", "t1"}));
    EXPECT_EQ(report.Cancelled, c.cancel);
    EXPECT_EQ(report.Failure.empty(), c.cancel);
    if (!c.cancel) {
      EXPECT_EQ(report.Failure.rfind("Disk full", 0), 0u) << report.Failure;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      const pictorn::Picture24 now = Decoded(d, i, false);
      if (i < 2) {
        EXPECT_NE(now, old[i]) << i;
      } else {
        EXPECT_EQ(now, old[i]) << i;
      }
    }
    const std::vector<std::string> lines = pictorn::ReportLines(report);
    EXPECT_EQ(lines.front(), "imported t0");
    EXPECT_NE(lines.back().find("the textures not listed as imported are unchanged"), std::string::npos);
  }
}

}  // namespace
}  // namespace picture_test
