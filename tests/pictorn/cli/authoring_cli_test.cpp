// pictorn-cli new, add, delete, rename, convert and import --resize, run in-process on
// dictionaries and archives built in the test.
#include <gtest/gtest.h>

#include <sstream>

#include "pictorn/cli/cli.h"
#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/txd_reader.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/pictorn/cli/cli_run.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::TRasterKind;
using pictorn::TxdBuilder;

// base is the byte at which the dictionary starts in file: 0 for a TXD of its own, the entry's
// byte position for one inside an IMG. Both fields are set first because ReadDictionary gets
// nothing but d to find the data by.
pictorn::TDictionary Read(const std::string& file, std::int64_t base = 0) {
  pictorn::TDictionary d;
  d.FileName = file;
  d.BaseOffset = base;
  pictorn::ReadDictionary(d);
  return d;
}

// Gives each test a fresh folder with two 12 x 8 source pictures, a BMP without alpha and a PNG
// with it, so that a test can tell how the picture's alpha steers the chosen layout.
class AuthoringCliTest : public testing::Test {
 protected:
  void SetUp() override {
    bmp_ = dir_.File("in.bmp");
    pictorn::WriteBmpFile(bmp_, NoisePicture(12, 8, 3));
    Picture24 alpha(12, 8);
    // Runs of three values, 0 for i = 0 to 2, 255 for 3 to 5, then 0 again from 6, so the alpha
    // holds both extremes and can't pass for opaque.
    for (std::size_t i = 0; i < alpha.Pixels.size(); ++i) alpha.Pixels[i] = i % 6 < 3 ? 0 : 255;
    png_ = dir_.File("in.png");
    pictorn::WritePngFile(png_, NoisePicture(12, 8, 4), &alpha);
  }
  pictorn::test::TempDir dir_;
  std::string bmp_, png_;
};

// Takes one dictionary per game through the authoring commands in a row. Every step works on the
// file the one before it left, so the order of the commands matters, and d has to be read again
// after they run.
TEST_F(AuthoringCliTest, BuildsADictionaryOfEachGameFromPictures) {
  struct Game {
    const char* word;
    std::uint32_t platform;
  };
  for (const Game g : {Game{"gta3", 8}, Game{"vc", 8}, Game{"sa", 9}}) {
    SCOPED_TRACE(g.word);
    const std::string txd = dir_.File(std::string(g.word) + ".txd");
    ASSERT_EQ(Cli({"new", txd, "--game", g.word}).code, 0);
    CliRun r = Cli({"add", txd, bmp_, "--name", "opaque"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Cli({"add", txd, png_, "--name", "clear", "--mipmaps"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Cli({"add", txd, bmp_, "--name", "pal", "--layout", "PAL8"});
    ASSERT_EQ(r.code, 0) << r.err;
    pictorn::TDictionary d = Read(txd);
    ASSERT_EQ(d.TextureCount, 3);
    // No --layout was given for the first two textures: the picture without alpha became DXT1, the
    // one with alpha DXT5.
    EXPECT_EQ(d.Textures[0].Kind, TRasterKind::rkDxt1);
    EXPECT_EQ(d.Textures[1].Kind, TRasterKind::rkDxt5);
    // 12 x 8 halves to 6 x 4, 3 x 2 and 1 x 1, which makes four levels with the full size.
    EXPECT_EQ(d.Textures[1].MipLevels, 4);
    EXPECT_EQ(d.Textures[2].Kind, TRasterKind::rkPalette8);
    const Bytes bytes = ReadAll(txd);
    // Checked in the file's raw bytes, not through Read. One byte is enough to compare, since the
    // expected values are 8 and 9.
    EXPECT_EQ(bytes[28 + 24], g.platform);

    // #2 counts from 0, so this is "pal", the third texture added. Once "clear" is deleted below,
    // it moves up to #1.
    ASSERT_EQ(Cli({"rename", txd, "#2", "road"}).code, 0);
    ASSERT_EQ(Cli({"convert", txd, "opaque", "--layout", "565", "--mipmaps"}).code, 0);
    // The texture was made from a 12 x 8 picture and this one is 12 x 8 too, so --resize has to be
    // accepted and leave the width at 12.
    r = Cli({"import", txd, "road", png_, "--resize"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(Cli({"delete", txd, "clear"}).code, 0);
    d = Read(txd);
    ASSERT_EQ(d.TextureCount, 2);
    EXPECT_EQ(d.Textures[0].Name, "opaque");
    EXPECT_EQ(d.Textures[0].Kind, TRasterKind::rk16Bit);
    EXPECT_EQ(d.Textures[0].MipLevels, 4);
    EXPECT_EQ(d.Textures[1].Name, "road");
    EXPECT_EQ(d.Textures[1].Width, 12);

    // The mask: given, emptied, and following the name when not given.
    struct MaskCase {
      std::vector<std::string> options;
      const char* name;
      const char* mask;
    };
    // Each case starts from the name and mask the previous one left: road with road_m, then lane,
    // whose mask follows to lane_m, then lane again with the mask cleared. Reordering them breaks
    // the expected values.
    const MaskCase masks[] = {
        {{"--mask", "road_m"}, "road", "road_m"},
        {{}, "lane", "lane_m"},
        {{"--mask", ""}, "lane", ""},
    };
    for (const MaskCase& m : masks) {
      // Addressed by index because the name changes from case to case.
      std::vector<std::string> args = {"rename", txd, "#1", m.name};
      args.insert(args.end(), m.options.begin(), m.options.end());
      r = Cli(args);
      ASSERT_EQ(r.code, 0) << r.err;
      d = Read(txd);
      EXPECT_EQ(d.Textures[1].Name, m.name);
      EXPECT_EQ(d.Textures[1].Mask, m.mask);
    }
  }
}

// Exit code 2 stands for a command line that is wrong in itself, such as a missing or unknown
// option value or options that exclude each other; 1 for a well-formed command that is then
// refused.
TEST_F(AuthoringCliTest, RefusalsLeaveTheFileAsItWas) {
  const std::string txd =
      dir_.Write("t.txd", TxdBuilder().Add(pictorn::test::Pal8("road", 4, 4)).Add(pictorn::test::Rgba32("wall", 4, 4)));
  // Too wide for add, and for import even with --resize, which does not rescue a picture of this
  // size.
  pictorn::WriteBmpFile(dir_.File("big.bmp"), Picture24(4097, 1));
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // "ROAD" and "Wall" clash with "road" and "wall", so names are compared without regard to case.
  // A name or a mask of 32 characters is refused.
  const Case cases[] = {
      {{"add", txd, bmp_, "--name", "ROAD"}, 1},
      {{"add", txd, bmp_, "--name", std::string(32, 'x')}, 1},
      {{"add", txd, bmp_, "--name", ""}, 1},
      {{"add", txd, dir_.File("big.bmp"), "--name", "big"}, 1},
      {{"add", txd, bmp_, "--name", "n", "--layout", "dxt2"}, 2},
      {{"add", txd, bmp_}, 2},
      {{"rename", txd, "road", "Wall"}, 1},
      {{"rename", txd, "nothere", "x"}, 1},
      {{"rename", txd, "road", "road", "--mask", std::string(32, 'm')}, 1},
      {{"rename", txd, "road", "road", "--mask"}, 2},
      {{"delete", txd, "nothere"}, 1},
      {{"convert", txd, "road"}, 2},
      {{"convert", txd, "road", "--layout", "565", "--mipmaps", "--no-mipmaps"}, 2},
      {{"import", txd, "road", bmp_, "--resize", "--alpha"}, 2},
      {{"import", txd, "road", dir_.File("big.bmp"), "--resize"}, 1},
      {{"new", txd, "--game", "sa"}, 1},  // exists
      {{"new", dir_.File("x.txd"), "--game", "gta4"}, 2},
  };
  // Read once for all cases, which share the file: a case that changed it would make the later
  // ones fail as well.
  const Bytes before = ReadAll(txd);
  for (const Case& c : cases) {
    // Some cases have only three arguments, hence the size check before args[3].
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 3 ? c.args[3] : ""));
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(ReadAll(txd), before);
  }
  EXPECT_FALSE(platform::FileExists(dir_.File("x.txd")));
  // Kept for last, as --force replaces the dictionary the cases above rely on with an empty one.
  EXPECT_EQ(Cli({"new", txd, "--game", "sa", "--force"}).code, 0);
  EXPECT_EQ(Read(txd).TextureCount, 0);
}

TEST_F(AuthoringCliTest, ADictionaryInsideEitherArchiveIsRewrittenInItsEntry) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    // A folder for each kind, since both archives are called a.img and the first one's a.dir would
    // otherwise lie beside the VER2 IMG.
    pictorn::test::TempDir dir;
    // The dictionary takes two sectors, of which it fills the first in part.
    TxdBuilder a;
    a.Add(pictorn::test::Pal8("one", 2, 2)).Add(pictorn::test::Rgba32("two", 2, 2));
    const Bytes ab = a.Build();
    // Five data sectors: car.dff in 0, cars.txd in 1 and 2, after.dat in 3 and 4. The 0x77 filling
    // makes a write into a neighbour show.
    Bytes data(5 * 2048, 0x77);
    std::copy(ab.begin(), ab.end(), data.begin() + 2048);
    std::fill(data.begin() + 2048 + static_cast<std::ptrdiff_t>(ab.size()), data.begin() + 3 * 2048, 0);
    const std::vector<DirectoryRecord> records = {NamedRecord(0, 1, "car.dff"), NamedRecord(1, 2, "cars.txd"),
                                                  NamedRecord(3, 2, "after.dat")};
    const std::string img = WriteArchiveOfKind(kind, dir.File("a.img"), dir.File("a.dir"), data, records);
    // For VER2 the header of three records takes (8 + 96 + 2047) / 2048 = 1 sector, so the
    // dictionary starts at 4096; for GTA3/VC it starts at 2048.
    const std::int64_t at = (HeaderSectors(kind, 3) + 1) * 2048;
    const Bytes before = ReadAll(img);

    // The entry is found although its name is given in another case.
    CliRun r = Cli({"rename", img, "two", "three", "--entry", "CARS.TXD"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Cli({"add", img, bmp_, "--name", "four", "--entry", "cars.txd"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes after = ReadAll(img);
    // The grown dictionary still fits its two sectors, so it is rewritten in place and the IMG
    // keeps its length.
    ASSERT_EQ(after.size(), before.size());
    // Outside the entry's two sectors nothing changed.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + at, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + at + 4096, before.end(), after.begin() + at + 4096));
    const pictorn::TDictionary d = Read(img, at);
    ASSERT_EQ(d.TextureCount, 3);
    EXPECT_EQ(d.Textures[1].Name, "three");
    EXPECT_EQ(d.Textures[2].Name, "four");

    // A texture that makes the dictionary pass its entry's sectors moves it to the end of
    // the IMG: its record points there, the other records and every byte of the other
    // entries stay, and the old sectors are left as they were.
    const pictorn::TArcInfo old = ReadArchiveAsPictorn(img);
    // At four bytes a pixel, 64 x 64 takes 16384 bytes, eight sectors by itself against the
    // entry's two.
    pictorn::WriteBmpFile(dir.File("large.bmp"), NoisePicture(64, 64, 1));
    r = Cli({"add", img, dir.File("large.bmp"), "--name", "big", "--layout", "8888", "--entry", "cars.txd"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes moved = ReadAll(img);
    const pictorn::TArcInfo now = ReadArchiveAsPictorn(img);
    ASSERT_EQ(now.Entries.size(), 3u);
    EXPECT_EQ(now.Entries[1].Name, "cars.txd");
    EXPECT_EQ(now.Entries[1].BytePosition(), static_cast<std::int64_t>(after.size()));
    EXPECT_EQ(now.Entries[1].EndPosition(), static_cast<std::int64_t>(moved.size()));
    for (int i : {0, 2}) {
      EXPECT_EQ(now.Entries[i].Offset, old.Entries[i].Offset);
      EXPECT_EQ(now.Entries[i].Size, old.Entries[i].Size);
    }
    // The IMG's old bytes all stay but for the one record of a San Andreas header.
    Bytes kept(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(after.size()));
    // That record, index 1, lies at bytes 40 to 71 of the IMG and rightly changed, so its old
    // bytes are put back before comparing. A GTA3/VC record is in the DIR file and needs no such
    // step.
    if (kind == TArchiveKind::akVER2) std::copy_n(after.begin() + 8 + 32, 32, kept.begin() + 8 + 32);
    EXPECT_EQ(kept, after);
    const pictorn::TDictionary grown = Read(img, now.Entries[1].BytePosition());
    ASSERT_EQ(grown.TextureCount, 4);
    EXPECT_EQ(grown.Textures[3].Name, "big");
    EXPECT_EQ(grown.Textures[3].Width, 64);
    // The grown dictionary's old textures are the bytes they were.
    const pictorn::TDictionary was = Read(img, at);
    // A texture's record starts 112 bytes before its raster. The distance from the first record to
    // that of "big" therefore spans the three older textures; was gives their place in the
    // abandoned sectors, which still hold the old dictionary.
    const std::int64_t length = grown.Textures[3].RasterOffset - 112 - (grown.Textures[0].RasterOffset - 112);
    EXPECT_TRUE(std::equal(moved.begin() + was.Textures[0].RasterOffset - 112,
                           moved.begin() + was.Textures[0].RasterOffset - 112 + length,
                           moved.begin() + grown.Textures[0].RasterOffset - 112));
    // It works on at its new place.
    r = Cli({"rename", img, "big", "bigger", "--entry", "cars.txd"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Read at the position taken before the rename, which also shows that the entry did not move
    // again.
    EXPECT_EQ(Read(img, now.Entries[1].BytePosition()).Textures[3].Name, "bigger");
  }
}

}  // namespace
}  // namespace picture_test
