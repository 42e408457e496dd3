// pictorn-cli dicts, export and import, run in-process on files built in the test.
#include <gtest/gtest.h>

#include <sstream>

#include "pictorn/cli/cli.h"
#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/scale.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/file.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/pictorn/cli/cli_run.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::TxdBuilder;

class PictureCliTest : public testing::Test {
 protected:
  void SetUp() override {
    TxdBuilder txd;
    txd.Add(pictorn::test::Pal8("road", 8, 4))
        .Add(pictorn::test::Rgb16("grass", 4, 4))
        .Add(pictorn::test::Rgba32("Wall", 6, 3));
    txd_ = dir_.Write("generic.txd", txd);
    dictionary_.FileName = txd_;
    pictorn::ReadDictionary(dictionary_);

    // An archive whose dictionaries lie in data sectors 1 and 3, of either kind.
    TxdBuilder a, b;
    a.Add(pictorn::test::Pal8("one", 2, 2));
    b.Add(pictorn::test::Rgba32("two", 2, 2));
    Bytes img(5 * 2048, 0x77);
    const Bytes ab = a.Build(), bb = b.Build();
    std::copy(ab.begin(), ab.end(), img.begin() + 2048);
    std::copy(bb.begin(), bb.end(), img.begin() + 3 * 2048);
    const std::vector<DirectoryRecord> records = {NamedRecord(0, 1, "car.dff"), NamedRecord(1, 1, "first.txd"),
                                                  NamedRecord(3, 1, "Second.TXD")};
    img_ = WriteArchiveOfKind(TArchiveKind::akGTA3, dir_.File("gta3.img"), dir_.File("gta3.dir"), img, records);
    sa_ = WriteArchiveOfKind(TArchiveKind::akVER2, dir_.File("sa.img"), {}, img, records);
  }
  const std::string& Archive(TArchiveKind kind) const { return kind == TArchiveKind::akVER2 ? sa_ : img_; }
  // The byte position of a data sector of either archive.
  static std::int64_t DataAt(TArchiveKind kind, std::int64_t sector) {
    return (HeaderSectors(kind, 3) + sector) * 2048;
  }

  pictorn::test::TempDir dir_;
  std::string txd_, img_, sa_;
  pictorn::TDictionary dictionary_;
};

TEST_F(PictureCliTest, DictsListsTheDictionaryEntriesWithTheirIndex) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    CliRun r = Cli({"dicts", Archive(kind)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1\tfirst.txd\n2\tSecond.TXD\n");
    // The kind on a line of its own before them, when asked for.
    r = Cli({"dicts", "--kind", Archive(kind)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, pictorn::ArchiveKindText(kind) + "\n1\tfirst.txd\n2\tSecond.TXD\n");
  }
  // A San Andreas archive needs no DIR file, whatever its name; a GTA3/VC one does.
  std::filesystem::copy_file(sa_, dir_.File("sa.dat"));
  CliRun r = Cli({"dicts", dir_.File("sa.dat")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1\tfirst.txd\n2\tSecond.TXD\n");
  EXPECT_FALSE(platform::FileExists(dir_.File("sa.dir")));
  r = Cli({"dicts", dir_.File("none.img")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Unable to find DIR file!\n\n" + dir_.File("none.dir") + "\n");
  EXPECT_EQ(Cli({"dicts"}).code, 2);
}

TEST_F(PictureCliTest, ListReadsTheChosenDictionaryOfAnArchive) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    const std::string& img = Archive(kind);
    pictorn::TDictionary second;
    second.FileName = img;
    second.BaseOffset = DataAt(kind, 3);
    pictorn::ReadDictionary(second);
    const std::string offset = std::to_string(second.Textures[0].RasterOffset);
    CliRun r = Cli({"list", img, "--entry", "second.txd"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "0\ttwo\t32bit\t2\t2\t" + offset + "\n");
    r = Cli({"list", img});  // the first dictionary of the archive
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "0\tone\tPalette (8bit)\t2\t2\t" + std::to_string(DataAt(kind, 1) + 140) + "\n");
    r = Cli({"list", img, "--entry", "third.txd"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "No dictionary named third.txd in " + img + "\n");
  }
  EXPECT_EQ(Cli({"list", txd_, "--alpha"}).code, 2);
}

// A header the file cannot hold fails with what it claims; an entry that starts inside
// the header is no dictionary to choose.
TEST_F(PictureCliTest, HostileVer2HeadersFailOrHideWhatIsNotSound) {
  Bytes cut = Ver2Header({NamedRecord(1, 1, "first.txd")}, 200);
  cut.resize(2048, 0);
  const std::string cutPath = dir_.Write("cut.img", cut);
  for (const char* command : {"dicts", "list"}) {
    const CliRun r = Cli({command, cutPath});
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Read beyond end of file (" + cutPath +
                         "): its header lists 200 entries, but the file holds 63 at most\n");
  }
  Bytes inside = ReadAll(sa_);
  inside[8] = 0;  // car.dff's offset: sector 0, the header's
  std::copy_n("head.txd\0", 9, inside.begin() + 16);
  const std::string insidePath = dir_.Write("inside.img", inside);
  CliRun r = Cli({"dicts", insidePath});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1\tfirst.txd\n2\tSecond.TXD\n");
  r = Cli({"list", insidePath, "--entry", "head.txd"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "No dictionary named head.txd in " + insidePath + "\n");
}

TEST_F(PictureCliTest, ExportByNameOrIndexWritesTheDecodedPicture) {
  const std::string out = dir_.File("out.bmp");
  struct Case {
    std::vector<std::string> args;
    int index;
    bool alpha;
  } cases[] = {{{"export", txd_, "road", out}, 0, false},
               {{"export", txd_, "#2", out}, 2, false},
               {{"export", txd_, "wall", out, "--alpha"}, 2, true},  // names in any case
               {{"export", "--alpha", txd_, "#0", out}, 0, true}};
  for (const Case& c : cases) {
    std::filesystem::remove(out);
    CliRun r = Cli(c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(DecodedAt(txd_, 0, c.index, c.alpha))) << c.args[2];
  }
}

TEST_F(PictureCliTest, ExportReplacesAFileOnlyWithForce) {
  const std::string out = dir_.File("exists.bmp");
  WriteAll(out, {1});
  CliRun r = Cli({"export", txd_, "road", out});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("'exists.bmp' already exists"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(out), Bytes{1});
  r = Cli({"export", txd_, "road", out, "--force"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(DecodedAt(txd_, 0, 0, false)));
}

TEST_F(PictureCliTest, RefusalsAndUnknownNamesExitWithOneAndWriteNothing) {
  const Bytes before = ReadAll(txd_);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"export", txd_, "nothing", dir_.File("g.bmp")}, "No texture nothing in generic.txd\n"},
      {{"export", txd_, "#3", dir_.File("g.bmp")}, "No texture #3 in generic.txd\n"},
      {{"export", txd_, "#99999999999999999999999", dir_.File("g.bmp")},
       "No texture #99999999999999999999999 in generic.txd\n"},
      {{"export", img_, "one", dir_.File("g.bmp"), "--entry", "third.txd"},
       "No dictionary named third.txd in " + img_ + "\n"},
      {{"import", txd_, "grass", dir_.File("in.bmp"), "--alpha"},
       std::string(pictorn::kSizeMismatchText) +
           "\nSorry, this texture has no alpha channel to import into: its layout (16bit) holds none.\n"},
  };
  pictorn::WriteBmpFile(dir_.File("in.bmp"), NoisePicture(2, 2, 1));
  for (const Case& c : cases) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, 1) << c.args[2];
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(platform::FileExists(dir_.File("g.bmp")));
  }
  EXPECT_EQ(ReadAll(txd_), before);
  EXPECT_EQ(Cli({"export", txd_, "road"}).code, 2);
  EXPECT_EQ(Cli({"import", txd_, "road", dir_.File("in.bmp"), "--force"}).code, 2);
  EXPECT_EQ(Cli({"export", txd_, "road", dir_.File("g.bmp"), "--entry", "x.txd"}).code, 1);
}

TEST_F(PictureCliTest, ImportAnnouncesTheScalingAndGoesOn) {
  const Picture24 picture = NoisePicture(12, 6, 9);
  pictorn::WriteBmpFile(dir_.File("in.bmp"), picture);
  CliRun r = Cli({"import", txd_, "Wall", dir_.File("in.bmp")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, std::string(pictorn::kSizeMismatchText) + "\n");
  EXPECT_EQ(DecodedAt(txd_, 0, 2, false), pictorn::ScalePicture(picture, 6, 3));
  // The alpha import takes the grey levels of a picture of the texture's size.
  pictorn::WriteBmpFile(dir_.File("grey.bmp"), MakePicture(6, 3, std::vector<std::uint32_t>(18, Rgb(30, 60, 90))));
  r = Cli({"import", "--alpha", txd_, "#2", dir_.File("grey.bmp")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  EXPECT_EQ(DecodedAt(txd_, 0, 2, true), MakePicture(6, 3, std::vector<std::uint32_t>(18, Rgb(60, 60, 60))));
  EXPECT_TRUE(r.out.empty());
  // Into a 16-bit texture: the rounding is said on stdout.
  pictorn::WriteBmpFile(dir_.File("grass.bmp"), NoisePicture(4, 4, 3));
  r = Cli({"import", txd_, "grass", dir_.File("grass.bmp")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "The picture's colours were rounded to 16 bits.\n");
}

TEST_F(PictureCliTest, EntryChoosesTheDictionaryInsideAnArchive) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    const std::string& img = Archive(kind);
    const Bytes before = ReadAll(img);
    const Picture24 picture = NoisePicture(2, 2, 4);
    pictorn::WriteBmpFile(dir_.File("two.bmp"), picture);
    CliRun r = Cli({"import", img, "two", dir_.File("two.bmp"), "--entry", "second.txd"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(DecodedAt(img, DataAt(kind, 3), 0, false), picture);
    // Only the raster's pixels changed: a San Andreas archive's header is as it was.
    const Bytes after = ReadAll(img);
    ASSERT_EQ(after.size(), before.size());
    pictorn::TDictionary d;
    d.FileName = img;
    d.BaseOffset = DataAt(kind, 3);
    pictorn::ReadDictionary(d);
    const std::size_t first = static_cast<std::size_t>(d.Textures[0].RasterOffset) + 4;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i < first || i >= first + 16) {
        ASSERT_EQ(after[i], before[i]) << i;
      }
    }
    // Without --entry, the first dictionary of the archive.
    std::filesystem::remove(dir_.File("one.bmp"));
    r = Cli({"export", img, "one", dir_.File("one.bmp")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(dir_.File("one.bmp")), pictorn::EncodeBmp24(DecodedAt(img, DataAt(kind, 1), 0, false)));
  }
}

}  // namespace
}  // namespace picture_test

namespace picture_test {
namespace {

// The tool's opening runs the one recovery and says what it did: a write into the
// archive stopped part-way is undone and said so; one whose bytes were restored over
// since is kept, named, and stops every import until it is moved away.
TEST_F(PictureCliTest, OpeningSaysWhatAnInterruptedChangeLeftAndKeptSideFilesStopImports) {
  pictorn::WriteBmpFile(dir_.File("two.bmp"), NoisePicture(2, 2, 4));
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    const std::string& img = Archive(kind);
    const Bytes before = ReadAll(img);
    const std::string undo = platform::InPlaceUndoPath(platform::RealPath(img));
    const std::int64_t first = DataAt(kind, 1);  // the first dictionary
    for (const bool restoredOver : {false, true}) {
      SCOPED_TRACE(restoredOver ? "the first dictionary restored over since" : "as the stopped write left it");
      WriteAll(img, before);
      {
        // A write of a new first dictionary that stopped after its first block.
        const Bytes fresh(2048, 0x44);
        platform::InPlaceChecksums sums(first);
        sums.Add(fresh.data(), fresh.size());
        platform::File file(img, platform::OpenMode::kReadWrite);
        platform::SaveInPlaceUndo(file, platform::RealPath(img), sums);
        file.Seek(first);
        file.Write(fresh.data(), 512);
        if (restoredOver) {
          const Bytes backup(2048, 0x99);
          file.Seek(first);
          file.Write(backup.data(), backup.size());
        }
      }
      const Bytes left = ReadAll(img);
      CliRun r = Cli({"list", img, "--entry", "second.txd"});
      EXPECT_EQ(r.code, 0) << r.err;
      if (!restoredOver) {
        EXPECT_EQ(r.err, pictorn::RecoveredImportText(img) + "\n");
        EXPECT_EQ(ReadAll(img), before);
        EXPECT_FALSE(platform::FileExists(undo));
        continue;
      }
      EXPECT_NE(r.err.find(undo), std::string::npos) << r.err;
      EXPECT_EQ(ReadAll(img), left);
      EXPECT_TRUE(platform::FileExists(undo));
      // An import into the other dictionary, which the kept file does not cover, refuses
      // too: nobody can tell what else the archive lost.
      r = Cli({"import", img, "two", dir_.File("two.bmp"), "--entry", "second.txd"});
      EXPECT_NE(r.code, 0);
      // The recovery of a San Andreas archive, which has no DIR file, may speak of it as
      // of a file.
      EXPECT_NE(r.err.find(kind == TArchiveKind::akGTA3 ? "Move them away once you have checked the archive."
                                                        : "Move them away once you have checked the "),
                std::string::npos)
          << r.err;
      EXPECT_EQ(ReadAll(img), left);
      EXPECT_TRUE(platform::FileExists(undo));
      std::filesystem::remove(undo);
    }
  }
}

}  // namespace
}  // namespace picture_test
