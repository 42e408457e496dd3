// What recovery does with side files it did not write, or that were cut short: it
// never touches a file that is not one of the archive's own, and never changes the DIR.
#include <gtest/gtest.h>

#include "coffrane/archive/archive_command.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"

using namespace coffrane;
using namespace coffrane::testing;

namespace {

const std::string kNewDir = ".test.dir.new-directory~~";
const std::string kJournal = ".test.img.rebuild-journal";
const std::string kUndo = ".test.img.undo-in-place-write";
const std::string kAdd = ".test.img.add-journal~~~~";

// What the replace of an earlier version saved: its mark, position 0, IMG length 0 and
// no bytes, which that version's recovery took as "cut the IMG to 0 bytes".
Bytes PlantedUndo() {
  Bytes b("CFUNDO01");
  b.append(24, '\0');
  return b;
}

TEST(Recovery, SideFileNamesAreLongerThanAnyEntryName) {
  TempFolder folder;
  TGTA3Archive archive = BuildNumbered(folder, 1, "a");
  for (const std::string& path : {DirReplacementPath(archive.Paths), RebuildJournalPath(archive.Paths),
                                  ReplaceUndoPath(archive.Paths), AddJournalPath(archive.Paths)}) {
    EXPECT_GT(platform::ExtractFileName(path).size(), kNameSize) << path;
    EXPECT_EQ(platform::ExtractFilePath(path), platform::ExtractFilePath(platform::RealPath(archive.IMGFile)));
  }
  // The names used below are those of the archive "test".
  TempFolder other;
  TGTA3Archive test = BuildNumbered(other, 1);
  EXPECT_EQ(platform::ExtractFileName(DirReplacementPath(test.Paths)), kNewDir);
  EXPECT_EQ(platform::ExtractFileName(RebuildJournalPath(test.Paths)), kJournal);
  EXPECT_EQ(platform::ExtractFileName(ReplaceUndoPath(test.Paths)), kUndo);
  EXPECT_EQ(platform::ExtractFileName(AddJournalPath(test.Paths)), kAdd);
}

TEST(Recovery, LeavesForeignFilesAndClearsIncompleteSideFiles) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;  // written before recovering
    std::vector<std::string> left;                     // besides test.img and test.dir
    bool recovered;
  } cases[] = {
      {"nothing to do", {}, {}, false},
      {"a TMPI file of the user's, no journal", {{"TMPI12", "user data"}}, {"TMPI12"}, false},
      {"a journal cut short", {{kNewDir, ""}, {kJournal, "TMP"}}, {}, true},
      {"a journal naming something else",
       {{kNewDir, ""}, {kJournal, "../x\n1\n2\n"}, {"TMPI3", "keep"}},
       {"TMPI3"},
       true},
      // A TMPI file that is not the old IMG the journal names (its identity differs):
      // neither moved over the IMG nor deleted.
      {"a journal whose TMPI file is another file",
       {{kNewDir, ""}, {kJournal, "TMPI3\n1\n2\n"}, {"TMPI3", "keep"}},
       {"TMPI3"},
       true},
      {"the same after the new DIR went in", {{kJournal, "TMPI3\n1\n2\n"}, {"TMPI3", "keep"}}, {"TMPI3"}, true},
      {"a DIR replacement that was never renamed", {{kNewDir, "half a dir"}}, {}, true},
      {"a saved span without its mark", {{kUndo, Bytes(48, '\0')}}, {}, true},
      {"an add journal cut short", {{kAdd, "ad"}}, {}, true},
      {"another archive's side files",
       {{".other.dir.new-directory~", "x"}, {".other.img.undo-in-place-write", "y"}},
       {".other.dir.new-directory~", ".other.img.undo-in-place-write"},
       false},
      // Files that an extract can write (names of at most 24 characters) are never side
      // files, whatever they hold: these are the old names of side files, with the
      // contents a replace, a rebuild and a DIR replacement would have left.
      {"planted files of short names",
       {{"test.img.undo", PlantedUndo()}, {"test.img.rebuild", "TMPI3\n"}, {"TMPI3", "planted"}, {"test.dir.tmp", ""}},
       {"TMPI3", "test.dir.tmp", "test.img.rebuild", "test.img.undo"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = BuildNumbered(folder, 3);
    const ArchiveBytes before = Snapshot(archive);
    for (const auto& [name, bytes] : c.files) WriteBytes(folder / name, bytes);
    EXPECT_EQ(RecoverArchive(archive.Paths).recovered, c.recovered);
    EXPECT_EQ(Snapshot(archive), before);
    std::vector<std::string> expected = c.left;
    expected.push_back("test.dir");
    expected.push_back("test.img");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
    for (const auto& [name, bytes] : c.files)
      if (std::find(c.left.begin(), c.left.end(), name) != c.left.end()) {
        EXPECT_EQ(ReadBytes(folder / name), bytes);
      }
  }
}

}  // namespace
