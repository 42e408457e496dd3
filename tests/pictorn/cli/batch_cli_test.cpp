// pictorn-cli export-all and import-all, run in-process on a dictionary and on an
// archive of two dictionaries built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pictorn/cli/cli.h"
#include "pictorn/dictionary/png.h"
#include "platform/core/file.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/pictorn/cli/cli_run.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::TxdBuilder;
namespace fx = pictorn::test;

class BatchCliTest : public testing::Test {
 protected:
  void SetUp() override {
    // Dictionaries in sectors 1 and 3 of an archive, and a DIR that also names another file.
    TxdBuilder a, b;
    a.Add(fx::Pal8("one", 4, 4)).Add(fx::Rgba32("shared", 2, 2));
    b.Add(fx::Rgba32("two", 4, 4)).Add(fx::MipmappedDxt("dxt", 8, 5));
    Bytes img(6 * 2048, 0x77);
    const Bytes ab = a.Build(), bb = b.Build();
    ASSERT_LE(bb.size(), 2u * 2048);
    std::copy(ab.begin(), ab.end(), img.begin() + 2048);
    std::copy(bb.begin(), bb.end(), img.begin() + 3 * 2048);
    img_ = dir_.Write("gta3.img", img);
    Bytes dir;
    auto record = [&](std::uint32_t offset, std::uint32_t size, const std::string& name) {
      Bytes r(32, 0);
      r[0] = static_cast<std::uint8_t>(offset), r[4] = static_cast<std::uint8_t>(size);
      std::copy(name.begin(), name.end(), r.begin() + 8);
      dir.insert(dir.end(), r.begin(), r.end());
    };
    record(0, 1, "car.dff");
    record(1, 2, "first.txd");
    record(3, 2, "Second.TXD");
    dir_.Write("gta3.dir", dir);
  }
  Picture24 Decoded(std::int64_t base, int index, bool alpha) { return DecodedAt(img_, base, index, alpha); }

  fx::TempDir dir_;
  std::string img_;
  std::string out_ = dir_.File("out");
};

// The same archive of either kind: for a San Andreas one the header (three records, one
// sector) comes first and every dictionary lies a sector further on.
class BatchArchiveTest : public BatchCliTest, public testing::WithParamInterface<TArchiveKind> {
 protected:
  void SetUp() override {
    BatchCliTest::SetUp();
    const Bytes data = ReadAll(img_);
    img_ = WriteArchiveOfKind(
        GetParam(), dir_.File(GetParam() == TArchiveKind::akVER2 ? "sa.img" : "gta3.img"), dir_.File("gta3.dir"), data,
        {NamedRecord(0, 1, "car.dff"), NamedRecord(1, 2, "first.txd"), NamedRecord(3, 2, "Second.TXD")});
    shift_ = std::int64_t{HeaderSectors(GetParam(), 3)} * 2048;
  }
  // The directory: the DIR file of a GTA3/VC archive, the IMG's first sector of a VER2 one.
  Bytes Directory() {
    if (GetParam() == TArchiveKind::akGTA3) return ReadAll(dir_.File("gta3.dir"));
    const Bytes img = ReadAll(img_);
    return Bytes(img.begin(), img.begin() + 2048);
  }
  std::int64_t shift_ = 0;
};

INSTANTIATE_TEST_SUITE_P(BothKinds, BatchArchiveTest, testing::ValuesIn(kBothKinds),
                         [](const testing::TestParamInfo<TArchiveKind>& info) {
                           return std::string(info.param == TArchiveKind::akVER2 ? "SanAndreas" : "Gta3");
                         });

// An archive goes out one sub-folder per dictionary, and an edited picture comes back
// into its own texture inside the archive; the directory does not change.
TEST_P(BatchArchiveTest, ExportAllAndImportAllOfAnArchiveWorkDictionaryByDictionary) {
  CliRun r = Cli({"export-all", img_, out_});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, out_ + "/first/one.png\n" + out_ + "/first/shared.png\n" + out_ + "/Second/two.png\n" + out_ +
                       "/Second/dxt.png\n");
  const Bytes dir = Directory();
  const Picture24 green = MakePicture(4, 4, std::vector<std::uint32_t>(16, Rgb(0, 255, 0)));
  WriteAll(out_ + "/Second/two.png", pictorn::EncodePng(green));
  const Picture24 oldOne = Decoded(shift_ + 2048, 0, false);
  r = Cli({"import-all", img_, out_});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Second/imported two\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("first/imported one\n"), std::string::npos) << r.out;
  EXPECT_EQ(Decoded(shift_ + 3 * 2048, 0, false), green);
  EXPECT_EQ(Decoded(shift_ + 2048, 0, false), oldOne);
  EXPECT_EQ(Directory(), dir);

  // A second export finds every file in the way; --force replaces them.
  r = Cli({"export-all", img_, out_, "--format", "png"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("'" + out_ + "/first/one.png' already exists (add --force to overwrite it)"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadAll(out_ + "/Second/two.png"), pictorn::EncodePng(green));
  EXPECT_EQ(Cli({"export-all", img_, out_, "--force"}).code, 0);
}

// --entry takes one dictionary of the archive, its pictures in the folder itself; a DDS
// folder of it comes back without a byte of the archive changed.
TEST_P(BatchArchiveTest, EntryExportsOneDictionaryIntoTheFolderItself) {
  CliRun r = Cli({"export-all", img_, out_, "--entry", "second.txd", "--format", "dds"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> files = platform::ListFolder(out_);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"dxt.dds", "two.dds"}));
  const Bytes before = ReadAll(img_);
  r = Cli({"import-all", img_, out_, "--entry", "Second.txd"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "imported two\nimported dxt\n");
  EXPECT_EQ(ReadAll(img_), before);
}

// A dictionary of the archive that cannot be read is named and left out; the others go out.
TEST_F(BatchCliTest, ADictionaryThatCannotBeReadIsLeftOut) {
  Bytes dir = ReadAll(dir_.File("gta3.dir"));
  Bytes broken(32, 0);
  broken[0] = 5, broken[4] = 200;  // past the end of the IMG
  const std::string name = "broken.txd";
  std::copy(name.begin(), name.end(), broken.begin() + 8);
  dir.insert(dir.begin(), broken.begin(), broken.end());
  WriteAll(dir_.File("gta3.dir"), dir);
  const CliRun r = Cli({"export-all", img_, out_});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("skipped broken.txd: ", 0), 0u) << r.err;
  EXPECT_TRUE(platform::FileExists(out_ + "/first/one.png"));
  EXPECT_TRUE(platform::FileExists(out_ + "/Second/dxt.png"));
  EXPECT_FALSE(platform::DirectoryExists(out_ + "/broken"));
}

// Wrong arguments exit with 2 and write nothing.
TEST_F(BatchCliTest, UsageErrorsWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"export-all", img_},
      {"export-all", img_, out_, "--format", "gif"},
      {"export-all", img_, out_, "--format"},
      {"export-all", img_, out_, "--format", "dds", "--alpha"},
      {"import-all", img_, out_, "--force"},
  };
  for (const auto& args : cases) {
    const CliRun r = Cli(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_FALSE(platform::DirectoryExists(out_)) << args.back();
  }
  const CliRun missing = Cli({"import-all", img_, out_});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "No folder " + out_ + "\n");
}

// The single export and import take PNG and DDS by the file's extension.
TEST_F(BatchCliTest, SingleExportAndImportTakeTheKindByExtension) {
  const std::string png = dir_.File("one.png"), dds = dir_.File("dxt.dds");
  ASSERT_EQ(Cli({"export", img_, "one", png}).code, 0);
  const pictorn::PictureRgba read = pictorn::ReadPngFile(png);
  EXPECT_EQ(read.Colour, Decoded(2048, 0, false));
  EXPECT_EQ(read.Alpha, Decoded(2048, 0, true));
  EXPECT_EQ(Cli({"export", img_, "dxt", dds, "--entry", "second.txd", "--alpha"}).code, 2);
  ASSERT_EQ(Cli({"export", img_, "dxt", dds, "--entry", "second.txd"}).code, 0);
  const Bytes before = ReadAll(img_);
  const CliRun r = Cli({"import", img_, "dxt", dds, "--entry", "second.txd"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadAll(img_), before);
}

}  // namespace
}  // namespace picture_test
