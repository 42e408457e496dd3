// What recovery does with side files it did not write, or that were cut short: it
// never touches a file that is not one of the archive's own, and never changes the DIR.
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "coffrane/archive/recovery.h"

using namespace coffrane;
using namespace coffrane::testing;

namespace {

TEST(Recovery, LeavesForeignFilesAndClearsIncompleteSideFiles) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;  // written before recovering
    std::vector<std::string> left;                     // besides test.img and test.dir
    bool recovered;
  } cases[] = {
      {"nothing to do", {}, {}, false},
      {"a TMPI file of the user's, no journal", {{"TMPI12", "user data"}}, {"TMPI12"}, false},
      {"a journal cut short", {{"test.dir.tmp", ""}, {"test.img.rebuild", "TMP"}}, {}, true},
      {"a journal naming something else", {{"test.dir.tmp", ""}, {"test.img.rebuild", "../x\n"}, {"TMPI3", "keep"}},
       {"TMPI3"}, true},
      {"a DIR replacement that was never renamed", {{"test.dir.tmp", "half a dir"}}, {}, true},
      {"a saved span without its mark", {{"test.img.undo", Bytes(40, '\0')}}, {}, true},
      {"another archive's side files", {{"other.dir.tmp", "x"}, {"other.img.undo", "y"}},
       {"other.dir.tmp", "other.img.undo"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = BuildNumbered(folder, 3);
    const ArchiveBytes before = Snapshot(archive);
    for (const auto& [name, bytes] : c.files) WriteBytes(folder / name, bytes);
    EXPECT_EQ(RecoverArchive(archive.IMGFile), c.recovered);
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
