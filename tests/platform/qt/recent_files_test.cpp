// The recent files of a File menu: their order and limit, and their round trip through
// the settings store with the files that no longer exist dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/qt/recent_files.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

namespace {

using List = std::vector<std::string>;

TEST(RecentFiles, TheNewestComesFirstEachFileOnceAndEightAtMost) {
  struct Case {
    const char* what;
    List before;
    std::string added;
    List after;
  } cases[] = {
      {"into an empty list", {}, "a", {"a"}},
      {"a new file goes first", {"a", "b"}, "c", {"c", "a", "b"}},
      {"a file opened again moves up", {"a", "b", "c"}, "c", {"c", "a", "b"}},
      {"the first stays first", {"a", "b"}, "a", {"a", "b"}},
      {"the oldest falls off past eight",
       {"1", "2", "3", "4", "5", "6", "7", "8"},
       "9",
       {"9", "1", "2", "3", "4", "5", "6", "7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::AddRecentFile(c.before, c.added), c.after);
  }
  EXPECT_EQ(platform::RemoveRecentFile({"a", "b", "c"}, "b"), (List{"a", "c"}));
}

TEST(RecentFiles, TheStoreKeepsTheListAndDropsFilesThatAreGone) {
  test_support::TempFolder folder;
  // A store of this test's own, so that no other window test's files come in.
  test_support::ScopedEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", folder.Path("config"));
  const std::string key = "\\SOFTWARE\\Brindlecot\\RecentTest\\";
  List files;
  for (const char* name : {"a.img", "b.img", "c.img"}) {
    files.push_back(folder.Path(name));
    test_support::WriteFileBytes(test_support::Utf8Path(files.back()), "x");
  }
  platform::SaveRecentFiles(key, files);
  EXPECT_EQ(platform::LoadRecentFiles(key), files);

  std::filesystem::remove(test_support::Utf8Path(files[1]));
  EXPECT_EQ(platform::LoadRecentFiles(key), (List{files[0], files[2]}));

  // A shorter list leaves no value of the longer one behind.
  platform::SaveRecentFiles(key, {files[2]});
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey(key, false));
  EXPECT_EQ(reg.ReadString("Recent1"), files[2]);
  EXPECT_FALSE(reg.ValueExists("Recent2"));
  EXPECT_FALSE(reg.ValueExists("Recent3"));
  EXPECT_EQ(platform::LoadRecentFiles("\\SOFTWARE\\Brindlecot\\NoSuchProgram\\"), List{});
}

}  // namespace
