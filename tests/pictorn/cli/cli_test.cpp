#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

#include "pictorn/cli/cli.h"
#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/help_text.h"
#include "pictorn/dictionary/picture_file.h"
#include "pictorn/dictionary/raster_layout.h"
#include "platform/core/file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

struct CliRun {
  int code;
  std::string out, err;
};

CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = cli::RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(CliList, PrintsOneTabSeparatedLineATexture) {
  test::TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Pal8("road", 64, 32)).Add(test::Mipmapped("tree", 8, 8)).Add(test::Rgb16("grass", 4, 2));
  txd.Add(test::Rgba32("sky", 2, 2)).Add(test::Pal4("four", 4, 4));
  txd.Add(DxtTexture("line\nbreak\ttab\\", 4, 4, 5, std::vector<std::uint8_t>(16))).Add(test::Console("ps2", 2, 2));
  const std::string path = dir.Write("generic.txd", txd);
  const auto records = txd.RecordPositions();
  const CliRun run = Cli({"list", path});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  const auto at = [&](std::size_t i) { return std::to_string(records[i] + 112); };
  const std::string expected =
      "0\troad\tPalette (8bit)\t64\t32\t140\n"
      "1\ttree\t32bit (4 mipmap levels)\t8\t8\t" +
      at(1) +
      "\n"
      "2\tgrass\t16bit\t4\t2\t" +
      at(2) +
      "\n"
      "3\tsky\t32bit\t2\t2\t" +
      at(3) +
      "\n"
      "4\tfour\tPalette (4bit)\t4\t4\t" +
      at(4) +
      "\n"
      "5\tline\\x0Abreak\\x09tab\\x5C\tDXT5\t4\t4\t" +
      at(5) +
      "\n"
      "6\tps2\tUnknown\t2\t2\t" +
      at(6) + "\n";
  EXPECT_EQ(run.out, expected);
}

// The San Andreas kinds by name: A8L8, A8, a Direct3D 9 format without a layout here,
// and DXT1 flagged opaque, named after what its blocks hold.
TEST(CliList, NamesTheDirect3D9KindsAndTheClearTexelsOfDxt1) {
  test::TempDir dir;
  TxdBuilder txd;
  txd.Add(Direct3D9Texture("la", 2, 2, 51, 16, std::vector<std::uint8_t>(8)));
  txd.Add(Direct3D9Texture("a", 2, 2, 28, 8, std::vector<std::uint8_t>(4)));
  txd.Add(Direct3D9Texture("v8u8", 2, 2, 60, 16, std::vector<std::uint8_t>(8), false));
  txd.Add(AsDirect3D9(DxtTexture("clear", 4, 4, 1, test::Dxt1Block(0x001F, 0xF800, 0xC0))));
  txd.Add(AsDirect3D9(DxtTexture("opaque", 4, 4, 1, test::Dxt1Block(0xF800, 0x001F, 0xC0))));
  const CliRun run = Cli({"list", dir.Write("sa.txd", txd)});
  EXPECT_EQ(run.code, 0);
  std::string kinds;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t name = line.find('\t'), kind = line.find('\t', name + 1);
    kinds += line.substr(kind + 1, line.find('\t', kind + 1) - kind - 1) + "|";
  }
  EXPECT_EQ(kinds, "Luminance + alpha (16bit)|Alpha (8bit)|Unknown|DXT1 (1-bit alpha in blocks)|DXT1|");
}

// Texture names are Windows-1252: printed in the locale (UTF-8 here), never as raw
// bytes, and named on the command line in it.
TEST(CliList, NamesAreConvertedFromTheArchivesEncoding) {
  test::TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Pal8("caf\xE9", 2, 2)).Add(test::Pal8("\x80\x81", 2, 2));
  const std::string path = dir.Write("names.txd", txd);
  const CliRun run = Cli({"list", path});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find('\t', 2)), "0\tcaf\xC3\xA9");
  EXPECT_NE(run.out.find("\n1\t\xE2\x82\xAC\\x81\t"), std::string::npos) << run.out;
  const std::string bmp = dir.File("out.bmp");
  const CliRun exported = Cli({"export", path, "CAF\xC3\xA9", bmp});
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_TRUE(platform::FileExists(bmp));
}

TEST(CliList, FailuresGoToStderrWithExitOne) {
  test::TempDir dir;
  std::vector<std::uint8_t> cut = TxdBuilder().Add(test::Pal8("a", 2, 2)).Build();
  cut.resize(60);
  const std::string negative = dir.Write("neg.txd", TxdBuilder().CountOverride(-5));
  struct Case {
    std::string path, err;
  };
  const std::string cutPath = dir.Write("cut.txd", cut);
  const Case cases[] = {{dir.File("missing.txd"), "File not found (" + dir.File("missing.txd") + ")\n"},
                        {cutPath, "Read beyond end of file (" + cutPath + ")\n"},
                        {negative, "Range check error\n"}};
  for (const Case& c : cases) {
    const CliRun run = Cli({"list", c.path});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(CliList, HelpAndUsage) {
  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("pictorn-cli list FILE"), std::string::npos);
  for (int kind = 0; kind <= static_cast<int>(TRasterKind::rkRgb444); ++kind)
    EXPECT_NE(help.out.find('"' + KindText(static_cast<TRasterKind>(kind)) + '"'), std::string::npos) << kind;
  EXPECT_EQ(Cli({}).code, 2);
  EXPECT_EQ(Cli({"list"}).code, 2);
  EXPECT_EQ(Cli({"frobnicate"}).code, 2);
}

// The first group of each match of the pattern in the text, in order.
std::vector<std::string> ListWords(const std::string& text, const std::regex& line) {
  std::vector<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    words.push_back((*it)[1]);
  return words;
}

// --help and the ReadMe hold the lists of help_text.h word for word, and those lists are
// the code's: every layout the authoring table has (and no other), every picture file's
// extension, every kind's text. The lines --help had before stay.
TEST(CliList, HelpAndTheReadMeTellTheLayoutsPicturesAndKindsTheCodeHas) {
  CliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  const char* source = std::getenv("GTA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string readMe =
      test_support::ReadFileBytes(test_support::Utf8Path(std::string(source) + "/resources/pictorn/ReadMe.txt"));
  // A checkout with Windows' line ends holds CR LF.
  std::erase(readMe, '\r');
  for (const char* text : {kTextureKindsText, kLayoutsText, kPictureFilesText}) {
    SCOPED_TRACE(text);
    EXPECT_NE(help.out.find(text), std::string::npos);
    EXPECT_NE(readMe.find(text), std::string::npos);
  }
  EXPECT_NE(help.out.find("  pictorn-cli --version\n      Prints the version.\n"), std::string::npos);
  EXPECT_NE(help.out.find("The kinds:\n" + std::string(kTextureKindsText) + "      A texture with mipmaps"),
            std::string::npos)
      << "the list's usage keeps its table in its place";

  // The layouts: one line each, in the table's order, each word one the command line takes.
  std::vector<std::string> table;
  std::stringstream words(LayoutWords());
  for (std::string word; std::getline(words, word, '|');) table.push_back(word);
  ASSERT_EQ(table.size(), 11u);
  const std::string layouts = kLayoutsText;
  EXPECT_EQ(ListWords(layouts, std::regex("\n  ([^ .]\\S*) ")), table);
  for (const std::string& word : table) {
    ASSERT_TRUE(LayoutNamed(word)) << word;
    EXPECT_EQ(LayoutName(*LayoutNamed(word)), word);
  }

  // The picture files: one line each extension.
  std::vector<std::string> extensions;
  for (PictureFormat format : {PictureFormat::kBmp, PictureFormat::kPng, PictureFormat::kDds})
    extensions.push_back(PictureExtension(format));
  EXPECT_EQ(ListWords(kPictureFilesText, std::regex("\n  (\\.\\S+) ")), extensions);
  for (const std::string& extension : extensions) EXPECT_TRUE(PictureFormatOfName("a" + extension)) << extension;

  // The kinds: every kind's text, and nothing else, between quotes.
  std::set<std::string> kinds, quoted;
  for (int kind = 0; kind <= static_cast<int>(TRasterKind::rkRgb444); ++kind)
    kinds.insert(KindText(static_cast<TRasterKind>(kind)));
  for (const std::string& word : ListWords(kTextureKindsText, std::regex("\"([^\"]+)\""))) quoted.insert(word);
  EXPECT_EQ(quoted, kinds);
}

}  // namespace
}  // namespace pictorn
