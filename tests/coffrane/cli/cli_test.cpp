// coffrane-cli run as a program: its listing, its refusals and its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "coffrane/archive/help_text.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/rebuild_journal.h"
#include "platform/archive/side_files.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

using coffrane::test::ArchiveBuilder;

namespace {

using CliRun = test_support::ProgramRun;

CliRun Cli(const std::vector<std::string>& args) {
  return test_support::RunProgram(test_support::ProgramsFolder() + "coffrane-cli", args);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

// Every program and tool answers --help with its usage on stdout and exit status 0,
// wherever it stands among the arguments of a command, and writes nothing: no archive
// named "--help" is opened, no output folder of that name is made.
TEST(Cli, EveryProgramAndToolAnswersHelpAndWritesNothing) {
  test_support::TempFolder work;
  const std::string bin = test_support::ProgramsFolder();
  std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"coffrane-cli", {"--help"}},          {"pictorn-cli", {"--help"}},
      {"pictorn-cli", {"import", "--help"}}, {"pictorn-cli", {"export", "x.txd", "--help"}},
      {"make-coffrane-sample", {"--help"}},  {"make-pictorn-sample", {"--help"}},
  };
#ifdef GTA_WITH_WINDOW_PROGRAMS
  // The window programs are built into folders of their own (app/<program>/).
  runs.insert(
      runs.end(),
      {{"make-artwork", {"--help"}}, {"../app/coffrane/coffrane", {"--help"}}, {"../app/pictorn/pictorn", {"--help"}}});
#endif
  for (const char* command : {"list", "find", "add", "extract", "replace", "delete", "rename", "rebuild"}) {
    runs.push_back({"coffrane-cli", {command, "--help"}});
    runs.push_back({"coffrane-cli", {command, "a.img", "--help"}});
  }
  for (const auto& [program, args] : runs) {
    SCOPED_TRACE(program + " " + Joined(args));
    const test_support::ProgramRun run =
        test_support::RunProgram(bin + program, args, {{"QT_QPA_PLATFORM", "offscreen"}}, work.path().string());
    EXPECT_EQ(run.code, 0) << run.err;  // -1 when it did not end normally
    EXPECT_EQ(run.out.rfind("usage: ", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  }
}

// The kinds of archive and the side files are told in one text by --help and the ReadMe
// file, and the side files it names are those the archive code makes.
TEST(Cli, HelpAndTheReadMeTellTheKindsAndTheSideFilesTheCodeMakes) {
  CliRun help = Cli({"--help"});
  // Windows' C run-time writes the text's line ends as CR LF.
  std::erase(help.out, '\r');
  const char* source = std::getenv("GTA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string readMe =
      test_support::ReadFileBytes(test_support::Utf8Path(std::string(source) + "/resources/coffrane/ReadMe.txt"));
  for (const char* text : {coffrane::kArchiveKindsText, coffrane::kSideFilesText}) {
    SCOPED_TRACE(text);
    EXPECT_NE(help.out.find(text), std::string::npos);
    EXPECT_NE(readMe.find(text), std::string::npos);
  }

  test_support::TempFolder folder;
  const std::string img = folder.Path("gta3.img"), dir = folder.Path("gta3.dir");
  for (const std::string& file : {img, dir}) test_support::WriteFileBytes(test_support::Utf8Path(file), "");
  const platform::ArchivePaths paths(img, dir);
  const std::string sideFiles = coffrane::kSideFilesText;
  for (const std::string& side :
       {platform::DirReplacementPath(paths), platform::AddJournalPath(paths), platform::RebuildJournalPath(paths),
        platform::RebuiltImgPath(paths), platform::ReplaceUndoPath(paths)}) {
    SCOPED_TRACE(side);
    EXPECT_NE(sideFiles.find("\n  " + platform::ExtractFileName(side) + " "), std::string::npos);
  }
  EXPECT_EQ(platform::ExtractFileName(platform::RebuildTempPath(img, 7)), "TMPI7");
  EXPECT_NE(sideFiles.find("\n  TMPI<number> "), std::string::npos);
}

// Every program and tool answers --version with its name and the project's version on
// stdout, and exit status 0; the window programs open no window for it.
TEST(Cli, EveryProgramAndToolAnswersVersion) {
  test_support::TempFolder work;
  const std::string bin = test_support::ProgramsFolder();
  std::vector<std::pair<std::string, std::string>> programs = {{"coffrane-cli", "coffrane-cli"},
                                                               {"pictorn-cli", "pictorn-cli"}};
#ifdef GTA_WITH_WINDOW_PROGRAMS
  programs.insert(programs.end(), {{"../app/coffrane/coffrane", "coffrane"}, {"../app/pictorn/pictorn", "pictorn"}});
#endif
  for (const auto& [program, name] : programs) {
    SCOPED_TRACE(program);
    // No display at all: a window program that started Qt would fail without one.
    const test_support::ProgramRun run = test_support::RunProgram(
        bin + program, {"--version"}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":9999"}}, work.path().string());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, test_support::PrintedLines(name + " " + GTA_VERSION + "\n"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  }
}

TEST(Cli, ListsEveryEntryInEitherOrder) {
  ArchiveBuilder b;
  b.Add("generic.txd", 5).Add("B.TXD", 1).Record(1100000, 1, "far.dff").Record(3000000, 2, "a?b/c%d");
  b.Record(0, 0, std::string("tab\there\nnl\\", 12));
  const std::string img = b.Write();
  const CliRun dir = Cli({"list", img});
  EXPECT_EQ(dir.code, 0) << dir.err;
  EXPECT_EQ(dir.out, test_support::PrintedLines("0\tgeneric.txd\t00000000\t10\n"
                                                "1\tB.TXD\t00002800\t2\n"
                                                "2\tfar.dff\t86470000\t2\n"
                                                "3\ta?b/c%d\t16E360000\t4\n"
                                                "4\ttab\\x09here\\x0Anl\\x5C\t00000000\t0\n"));
  const CliRun byName = Cli({"list", img, "--by-name"});
  EXPECT_EQ(byName.code, 0);
  EXPECT_EQ(byName.out, test_support::PrintedLines("3\ta?b/c%d\t16E360000\t4\n"
                                                   "1\tB.TXD\t00002800\t2\n"
                                                   "2\tfar.dff\t86470000\t2\n"
                                                   "0\tgeneric.txd\t00000000\t10\n"
                                                   "4\ttab\\x09here\\x0Anl\\x5C\t00000000\t0\n"));
  EXPECT_EQ(Cli({"list", "--by-name", img}).out, byName.out);
}

TEST(Cli, RefusalsAndUsage) {
  ArchiveBuilder b;
  const std::string lonely = b.Write("lonely.img", false);
  const CliRun missing = Cli({"list", lonely});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_EQ(missing.err, test_support::PrintedLines("Unable to find DIR file!\n\n[" + b.Path("lonely.dir") + "]\n"));

  const CliRun empty = Cli({"list", b.Write("empty.img")});
  EXPECT_EQ(empty.code, 0);
  EXPECT_TRUE(empty.out.empty());

  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("coffrane-cli list ARCHIVE.img [--by-name]"), std::string::npos);
  struct Usage {
    std::vector<std::string> args;
    int code;
  } usages[] = {
      {{}, 2}, {{"list"}, 2}, {{"list", "a.img", "b.img"}, 2}, {{"list", "a.img", "--bogus"}, 2}, {{"frobnicate"}, 2}};
  for (const Usage& u : usages) EXPECT_EQ(Cli(u.args).code, u.code) << Joined(u.args);
}

}  // namespace
