// coffrane-cli's archive commands run as a program: what each does to the archive,
// the refusals that change nothing, and the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "coffrane/archive/img_format.h"
#include "coffrane/archive/open_archive.h"
#include "tests/support/archive_builder.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using coffrane::TDirEntry;
using coffrane::test::ArchiveBuilder;
using coffrane::test::ReadAll;
using coffrane::test::WriteAll;

namespace {

using CliRun = test_support::ProgramRun;

// Each call is a process of its own, so the commands of a test share nothing but the files on
// disk; whatever one step changes must have been written out before the next can see it.
CliRun Cli(const std::vector<std::string>& args) {
  // Names outside the archive are in the user's locale: UTF-8 for these tests.
  return test_support::RunProgram(test_support::ProgramsFolder() + "coffrane-cli", args, {{"LC_ALL", "C.UTF-8"}});
}

// The records of the archive at img, of either kind, each offset less the sectors
// before its data (room), so that one layout describes both kinds.
std::vector<std::pair<std::string, std::pair<int, int>>> Layout(const std::string& img, int room = 0) {
  // The archive is read through the library and not through the tool's own list, so a fault in
  // what the tool prints cannot hide one in what it wrote. An archive that does not open gives an
  // empty vector, which then fails the comparison with the expected records.
  std::vector<std::pair<std::string, std::pair<int, int>>> out;
  coffrane::TGTA3Archive archive;
  if (coffrane::LoadArchive(img, archive) != coffrane::TOpenResult::kOpened) return out;
  // Offset and Size both count sectors of 2048 bytes. With room 1, an entry at sector 4 is given
  // as 3, the number the other kind has without any room.
  for (const TDirEntry& e : archive.Entries) out.push_back({e.Name(), {e.Offset - room, e.Size}});
  return out;
}

// An offset as list prints it.
std::string Hex(int sector) {
  // An int takes at most 8 hex digits, so these and the closing zero fit. Sector 3 gives 3 * 2048
  // = 6144, printed as 00001800.
  char text[16];
  std::snprintf(text, sizeof text, "%08X", sector * 2048);
  return text;
}

// One archive goes through all the commands in turn, and each expected layout rests on what the
// steps before it left. A step moved or added changes the indexes and sectors that the later ones
// expect.
TEST(CliCommands, EachCommandChangesTheArchiveAsTheWindowDoes) {
  for (const coffrane::TArchiveKind kind : coffrane::test::kBothKinds) {
    SCOPED_TRACE(coffrane::ArchiveKindName(kind));
    const int room = coffrane::test::RoomOf(kind);
    coffrane::test::TempFolder folder;
    // The specs are name, first sector and sectors held. Sector 2 belongs to no entry, which later
    // shows whether a command fills, keeps or closes a gap.
    const std::string img =
        coffrane::test::BuildArchiveOf(kind, folder, {{"generic.txd", 0, 2}, {"car.dff", 3, 1}, {"wheel.dff", 4, 1}}, 5)
            .IMGFile;
    // 3000 bytes take two sectors and 4 bytes take one, so the pair tells rounding up to whole
    // sectors from a fixed size.
    WriteAll(folder.Path("new.col"), std::string(3000, 'c'));
    WriteAll(folder.Path("small.bin"), "tiny");

    CliRun r = Cli({"add", img, folder.Path("new.col"), folder.Path("small.bin")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line when stderr is not a terminal
    // Added data goes after the last sector in use and not into the gap at 2: new.col at 5, then
    // small.bin at 5 + 2 = 7. The outer parentheses keep the macro from splitting its arguments at
    // the commas inside the braces.
    EXPECT_EQ(Layout(img, room), (decltype(Layout(img)){{"generic.txd", {0, 2}},
                                                        {"car.dff", {3, 1}},
                                                        {"wheel.dff", {4, 1}},
                                                        {"new.col", {5, 2}},
                                                        {"small.bin", {7, 1}}}));

    // The text is matched without regard to case, and the index printed is the entry's place in
    // the archive, not its place among the matches. The last column is in kb, 2 for each sector.
    r = Cli({"find", img, "DFF"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, test_support::PrintedLines("1\tcar.dff\t" + Hex(room + 3) + "\t2\n2\twheel.dff\t" + Hex(room + 4) +
                                                "\t2\n"));

    // "#1" picks an entry by its index from 0, here car.dff.
    r = Cli({"rename", img, "#1", "auto.dff"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Entry names are matched without regard to case too, and the refusal gives the name as the
    // archive has it.
    r = Cli({"replace", img, "SMALL.BIN", folder.Path("new.col")});  // 3000 bytes do not fit into 1 sector
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, test_support::PrintedLines("File is too big to replace 'small.bin'\n"));
    // The same 3000 bytes are taken here because generic.txd holds two sectors, 4096 bytes.
    r = Cli({"replace", img, "Generic.TXD", folder.Path("new.col")});
    EXPECT_EQ(r.code, 0) << r.err;
    // An entry named twice is deleted once and is no error. #0 is generic.txd, so three of the
    // five entries stay.
    r = Cli({"delete", img, "wheel.dff", "#0", "wheel.dff"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Deleting takes out the records only: the entries left keep their sectors, and the archive
    // now has gaps for rebuild to close.
    EXPECT_EQ(Layout(img, room),
              (decltype(Layout(img)){{"auto.dff", {3, 1}}, {"new.col", {5, 2}}, {"small.bin", {7, 1}}}));

    // A San Andreas archive keeps the room it found before its data: the first entry left
    // was at sector 3 after it.
    r = Cli({"rebuild", img});
    EXPECT_EQ(r.code, 0) << r.err;
    const int kept = kind == coffrane::TArchiveKind::kSA ? room + 3 : 0;
    // Rebuild packs the data in entry order without gaps: sizes 1, 2 and 1 start at 0, 0 + 1 = 1
    // and 1 + 2 = 3, and end at sector 4.
    EXPECT_EQ(Layout(img, kept),
              (decltype(Layout(img)){{"auto.dff", {0, 1}}, {"new.col", {1, 2}}, {"small.bin", {3, 1}}}));
    // The file is cut to the packed size as well. For GTA3/VC, kept is 0 and 4 sectors make 8192
    // bytes.
    EXPECT_EQ(fs::file_size(img), (4u + kept) * 2048);
    // img (and dir) and 2 inputs
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Folder()), fs::directory_iterator()),
              kind == coffrane::TArchiveKind::kSA ? 3 : 4);

    // This folder is made only after the count above, which it would raise by one.
    const std::string out = folder.Path("out");
    fs::create_directories(out);
    r = Cli({"extract", img, out, "new.col"});
    EXPECT_EQ(r.code, 0) << r.err;
    // A record tells a size in whole sectors, not in bytes, so the extracted file has the 1096
    // zero bytes that fill the second sector after its 3000.
    EXPECT_EQ(ReadAll(out + "/new.col"), std::string(3000, 'c') + std::string(4096 - 3000, '\0'));
    EXPECT_FALSE(fs::exists(out + "/auto.dff"));
    // With no entry named, all are extracted; the new.col already there from the step before does
    // not stop it.
    r = Cli({"extract", img, out});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(out + "/small.bin"), "tiny" + std::string(2044, '\0'));
    EXPECT_EQ(fs::file_size(out + "/auto.dff"), 2048u);
  }
}

// The kind shows in info and, asked for, in list's first line; list without --kind
// prints only the entries, as it always did.
TEST(CliCommands, NewMakesAnEmptyArchiveOfEitherKindAndInfoAndListTellIt) {
  const struct {
    const char* kind;
    const char* name;
    const char* dir;
    // An empty GTA3/VC IMG has no bytes, as its directory is the DIR file; a San Andreas IMG
    // begins with one sector for its own.
    std::uintmax_t imgSize;
  } cases[] = {{"gta3", "GTA3/VC", "new.dir", 0}, {"sa", "San Andreas", "in the IMG's header", 2048}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    coffrane::test::TempFolder folder;
    const std::string img = folder / "new.img";
    CliRun r = Cli({"new", img, "--kind", c.kind});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fs::file_size(img), c.imgSize);
    r = Cli({"info", img});
    EXPECT_EQ(r.code, 0) << r.err;
    // For GTA3/VC, info prints the path of the DIR file; for San Andreas it prints a fixed phrase,
    // which must not be joined to the folder.
    const std::string dir = std::string(c.kind) == "gta3" ? folder / c.dir : std::string(c.dir);
    EXPECT_EQ(r.out, test_support::PrintedLines(std::string("Kind: ") + c.name + "\nEntries: 0\nIMG: " + img + " (" +
                                                std::to_string(c.imgSize) + " bytes)\nDIR: " + dir + "\n"));
    WriteAll(folder / "x.txd", "x");
    ASSERT_EQ(Cli({"add", img, folder / "x.txd"}).code, 0);
    r = Cli({"list", img, "--kind"});
    // The first entry goes to sector 0 of a GTA3/VC archive, but to sector 1, byte 0x800, after
    // the San Andreas directory.
    const std::string offset = std::string(c.kind) == "gta3" ? "00000000" : "00000800";
    EXPECT_EQ(r.out, test_support::PrintedLines(std::string(c.name) + "\n0\tx.txd\t" + offset + "\t2\n"));
    r = Cli({"list", img});
    EXPECT_EQ(r.out, test_support::PrintedLines("0\tx.txd\t" + offset + "\t2\n"));
    // Never over a file that is there.
    const std::string before = ReadAll(img);
    r = Cli({"new", img, "--kind", c.kind});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              test_support::PrintedLines(img + " already exists: a new archive is never written over a file.\n"));
    EXPECT_EQ(ReadAll(img), before);
  }
}

// What a San Andreas add says besides its names: the data it moved to make room.
TEST(CliCommands, ASanAndreasAddTellsTheDataItMoved) {
  coffrane::test::TempFolder folder;
  std::vector<coffrane::test::EntrySpec> specs;
  // The 63 entries take sectors 1 to 63, with the directory in sector 0. Its 8 bytes of mark and
  // count and 32 for each record make 2024 bytes; a 64th record would need 2056, more than the
  // sector's 2048, so the add has to free sector 1.
  for (int i = 0; i < 63; ++i) specs.push_back({"e" + std::to_string(i), 1 + i, 1});
  const std::string img = coffrane::test::BuildVer2Archive(folder, specs, 64).IMGFile;
  const std::string name = "abcdefghijklmnopqrstuvwxyz.dff";
  WriteAll(folder / name, "x");
  const CliRun r = Cli({"add", img, folder / name});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, test_support::PrintedLines(
                       "'" + name +
                       "' is added as 'abcdefghijklmnopqrstuvw': the name is cut to 23 characters and loses its "
                       "extension .dff\nTo make room for the directory, the data of 1 entry was moved to the end of "
                       "the archive.\n"));
  // The data of e0 moves first, from sector 1 to the end at 64, and the new entry follows it at
  // 65. Moving the data leaves e0 first in the directory.
  EXPECT_EQ(Layout(img).back(), (std::pair<std::string, std::pair<int, int>>{"abcdefghijklmnopqrstuvw", {65, 1}}));
  EXPECT_EQ(Layout(img)[62], (std::pair<std::string, std::pair<int, int>>{"e0", {64, 1}}));
}

// Names in the archive are Windows-1252, on the command line and in files UTF-8 (the
// locale): the tool converts both ways and tells every name that an add cuts.
TEST(CliCommands, NamesAreConvertedBetweenTheArchiveAndTheLocale) {
  ArchiveBuilder b;
  // In Windows-1252, 0x80 is the euro sign and 0xE9 an accented e, while 0x1B is a control
  // character and 0x81 stands for no character, so the second name cannot be printed as it is.
  b.Add("\x80uro\xE9.txd", 1).Add("esc\x1B\x81", 1);
  const std::string img = b.Write();
  const std::string cafe = "caf\xC3\xA9.txd";
  // These two names differ only after their 24th character, so the cut makes them the same.
  const std::string one = "a_long_long_long_long_name_one.txd", two = "a_long_long_long_long_name_two.txd";
  for (const std::string& f : {cafe, one, two}) coffrane::test::WriteBytes(test_support::Utf8Path(b.Path(f)), "x");

  CliRun r = Cli({"add", img, b.Path(cafe), b.Path(one), b.Path(two)});
  EXPECT_EQ(r.code, 0) << r.err;
  // Both names get this same text, the first one included, so the clash is judged with all the new
  // entries in place and not as each one is added.
  const std::string told =
      "' is added as 'a_long_long_long_long_na': the name is cut to 24 characters and loses "
      "its extension .txd and another entry now has the same name\n";
  EXPECT_EQ(r.err, test_support::PrintedLines("'" + one + told + "'" + two + told));
  EXPECT_EQ(Layout(img), (decltype(Layout(img)){{"\x80uro\xE9.txd", {0, 1}},
                                                {"esc\x1B\x81", {1, 1}},
                                                {"caf\xE9.txd", {2, 1}},
                                                {"a_long_long_long_long_na", {3, 1}},
                                                {"a_long_long_long_long_na", {4, 1}}}));

  // No byte of the archive's encoding reaches the output raw.
  r = Cli({"list", img});
  EXPECT_EQ(r.code, 0);
  // Only the first two rows are compared: the text is cut where the row of index 2 begins. The
  // euro sign comes out as its three UTF-8 bytes, and the bytes 0x1B and 0x81 as a written
  // backslash, x and two hex digits.
  EXPECT_EQ(r.out.substr(0, r.out.find(test_support::PrintedLines("\n2\t"))),
            test_support::PrintedLines("0\t\xE2\x82\xACuro\xC3\xA9.txd\t00000000\t2\n1\tesc\\x1B\\x81\t00000800\t2"));
  r = Cli({"find", img, "f\xC3\xA9"});
  EXPECT_EQ(r.out, test_support::PrintedLines("2\tcaf\xC3\xA9.txd\t00001000\t2\n"));

  // Both names arrive in UTF-8: the old one must be converted to find the entry, the new one to be
  // stored with one byte, 0xEF, for its accented letter.
  r = Cli({"rename", img, cafe, "na\xC3\xAFve.txd"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Layout(img)[2].first, "na\xEFve.txd");
  fs::create_directory(b.Path("out"));
  r = Cli({"extract", img, b.Path("out"), "#0", "#2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(test_support::Utf8Path(b.Path("out/\xE2\x82\xACuro\xC3\xA9.txd"))));
  EXPECT_TRUE(fs::exists(test_support::Utf8Path(b.Path("out/na\xC3\xAFve.txd"))));
}

TEST(CliCommands, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "@" stands for the archive, "~" for its folder
    std::string err;
    // Runs once the archive is written and before its bytes are noted, so what it changes counts
    // as the state to be kept. Cases that need no preparation leave it empty.
    std::function<void(ArchiveBuilder&, const std::string&)> arrange = {};
  } cases[] = {
      {"too long a name", {"rename", "@", "a", std::string(25, 'x')}, "Names have a max length of 24\n"},
      {"no such name", {"delete", "@", "b", "zzz"}, "No entry named 'zzz'\n"},
      {"no such index", {"extract", "@", "~", "#3"}, "No entry #3: the archive has 3 entries\n"},
      {"name leaving the folder", {"extract", "@", "~"}, "#2 '..\\x': Invalid filename\n"},
      {"read-only DIR",
       {"delete", "@", "a"},
       "Dir file error! It might be in use.. exiting...\n",
       [](ArchiveBuilder&, const std::string& img) {
         // The DIR can still be read, so the archive opens and the command fails only when it
         // comes to write.
         fs::permissions(coffrane::DirPathFor(img), fs::perms::owner_read, fs::perm_options::replace);
       }},
      {"missing file to add",
       {"add", "@", "~/there.bin", "~/missing.bin"},
       "",
       [](ArchiveBuilder& b, const std::string&) { WriteAll(b.Path("there.bin"), "x"); }},
      {"nothing found", {"find", "@", "qq"}, "No matches found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder b;
    // The indexes are 0 to 2, which makes #3 the first one past the end. The name that leaves the
    // folder stands last, so an extract that checked names one at a time would already have
    // written a and b.
    b.Add("a", 1).Add("b", 2).Add("..\\x", 1);
    const std::string img = b.Write();
    if (c.arrange) c.arrange(b, img);
    const std::string imgBefore = ReadAll(img), dirBefore = ReadAll(coffrane::DirPathFor(img));
    std::vector<std::string> args;
    for (std::string a : c.args) {
      if (a == "@") a = img;
      // "~/there.bin" loses two characters and "~" alone just one: substr throws when it starts
      // past the end of the text, which the min prevents.
      if (a[0] == '~') a = b.Folder() + a.substr(std::min<std::size_t>(a.size(), 2));
      args.push_back(a);
    }
    const CliRun r = Cli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // An empty err marks the case whose message has the temporary folder's path in it, known only
    // once the test runs.
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, test_support::PrintedLines(c.err));
    } else {
      EXPECT_EQ(r.err, test_support::PrintedLines(b.Folder() + "missing.bin: File not found\n"));
    }
    // Gives the owner back the rights that the read-only case took away; in the other cases it
    // takes nothing from the DIR.
    fs::permissions(coffrane::DirPathFor(img), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(ReadAll(img), imgBefore);
    EXPECT_EQ(ReadAll(coffrane::DirPathFor(img)), dirBefore);
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(b.Folder())) names.push_back(f.path().filename().string());
    // A directory is walked in no set order, so the names are sorted. The comparison then shows
    // any extracted, temporary or journal file left behind.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"test.dir", "test.img"};
    if (c.arrange && std::string(c.what) == "missing file to add") expected.push_back("there.bin");
    EXPECT_EQ(names, expected);
  }

  ArchiveBuilder b;
  const std::string lonely = b.Write("lonely.img", false);
  for (const char* command : {"add", "extract", "replace", "delete", "rename", "find", "rebuild"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, lonely};
    // Each command gets as many arguments as it needs, since too few would end in the usage text
    // and code 2 before the missing DIR is noticed. What they say does not matter: the DIR is
    // missed first.
    if (std::string(command) != "rebuild") args.push_back(b.Folder());
    if (std::string(command) == "replace" || std::string(command) == "rename") args.push_back("x");
    const CliRun r = Cli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, test_support::PrintedLines("Unable to find DIR file!\n\n[" + b.Path("lonely.dir") + "]\n"));
  }
}

TEST(CliCommands, WrongUsageExitsWithTwo) {
  // No a.img is made for these: wrong arguments must be found before any archive is opened, which
  // would end with code 1.
  const std::vector<std::vector<std::string>> usages = {{"add", "a.img"},
                                                        {"extract", "a.img"},
                                                        {"replace", "a.img", "x"},
                                                        {"delete", "a.img"},
                                                        {"rename", "a.img", "x"},
                                                        {"find", "a.img"},
                                                        {"rebuild"},
                                                        {"rebuild", "a.img", "b.img"},
                                                        {"new", "a.img"},
                                                        {"new", "a.img", "--kind", "vc"},
                                                        {"new", "--kind", "sa"},
                                                        {"info"}};
  for (const auto& u : usages) {
    const CliRun r = Cli(u);
    EXPECT_EQ(r.code, 2) << u[0];
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // error begins with the usage of the command that was given.
    EXPECT_EQ(r.err.rfind("usage: coffrane-cli " + u[0], 0), 0u) << r.err;
  }
  const CliRun help = Cli({"--help"});
  for (const char* line :
       {"add ARCHIVE.img FILE...", "extract ARCHIVE.img FOLDER [ENTRY...]", "replace ARCHIVE.img ENTRY FILE",
        "delete ARCHIVE.img ENTRY...", "rename ARCHIVE.img ENTRY NEWNAME", "find ARCHIVE.img TEXT",
        "rebuild ARCHIVE.img", "new ARCHIVE.img --kind gta3|sa", "info ARCHIVE.img",
        "list ARCHIVE.img [--by-name] [--kind]"})
    EXPECT_NE(help.out.find(std::string("coffrane-cli ") + line), std::string::npos) << line;
}

}  // namespace
