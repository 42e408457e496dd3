// The registry store on Windows, in a current-user key of the test's own: the refusals
// and the name-case rule of the file store, text outside the ANSI code page, the two
// roots where the shell looks for them, and that the test's key never reaches the
// user's.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "tests/platform/core/concurrent_writers.h"
#include "tests/support/raised.h"

namespace {

using platform::Registry;
using platform::RegistryError;
using platform::RegistryRoot;

class RegistryWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    key_ = std::string("RegistryWin32.") + info->name() + "." + std::to_string(platform::ProcessId());
    platform::IsolateCurrentUserRegistry(key_);
  }
  void TearDown() override { platform::IsolateCurrentUserRegistry({}); }

  std::string key_;  // the name of the test's key, which stands in for the user's
};

// The text of the RegistryError an action raises; empty when it raises none.
template <class Action>
std::string ErrorOf(Action&& action) {
  return test_support::RaisedText<RegistryError>(action);
}

// A value as the system holds it under HKEY_CURRENT_USER (the test's key while it runs).
bool SystemHasValue(const wchar_t* key, const wchar_t* name) {
  HKEY h = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return false;
  const bool found = ::RegQueryValueExW(h, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  ::RegCloseKey(h);
  return found;
}

TEST_F(RegistryWin32Test, RefusesWhatTheFileStoreRefuses) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindlecot\\Test", true));
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string text;
  };
  const Case cases[] = {
      {"a value name with a line break", [&] { reg.WriteString("a\nb", "x"); }, "Invalid value name 'a\nb'"},
      {"a value name with a tab", [&] { reg.WriteInteger("a\tb", 1); }, "Invalid value name 'a\tb'"},
      {"a value name with DEL", [&] { reg.WriteInteger("a\x7F", 1); }, "Invalid value name 'a\x7F'"},
      {"a key name with a control character", [&] { reg.OpenKey("bad\x01key", true); },
       "Invalid key name 'bad\x01key'"},
      {"a value name that is not UTF-8", [&] { reg.WriteString("caf\xE9", "x"); }, "Invalid value name 'caf\xE9'"},
      {"text that is not UTF-8", [&] { reg.WriteString("name", "caf\xE9"); },
       "Failed to set data for 'name': the text is not valid UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.action), c.text) << c.what;
  // Nothing was written, and nothing of such a name can be found.
  EXPECT_TRUE(reg.GetValueNames().empty());
  EXPECT_FALSE(reg.ValueExists("a\nb"));
  EXPECT_FALSE(reg.KeyExists("bad\x01key"));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Brindlecot\\Test");
}

TEST_F(RegistryWin32Test, NamesCompareWithoutCaseAndTakeTheLastSpelling) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindlecot\\Pictorn", true));
  reg.WriteInteger("bAssocTXD", 1);
  reg.WriteInteger("BASSOCTXD", 0);
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"BASSOCTXD"});
  EXPECT_EQ(reg.ReadInteger("bassoctxd"), 0);
  // Keys keep the spelling they were made with.
  EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\BRINDLECOT\\pictorn", false));
  EXPECT_EQ(reg.ReadInteger("bAssocTXD"), 0);
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindlecot", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Pictorn"});
}

TEST_F(RegistryWin32Test, TextAndTypesComeBackAsWritten) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindlecot\\Coffrane", true));
  const std::pair<const char*, std::string> texts[] = {
      {"Folder",
       "C:\\Spiele\\\xC5\x81\xC3\xB3"
       "d\xC5\xBA\\\xE6\x97\xA5\xE6\x9C\xAC"},  // Łódź, 日本
      {"Emoji", "\xF0\x9F\x98\x80"},
      {"Lines", "one\r\ntwo"},  // control characters in text are kept, as the file store keeps them
      {"", "the default value"},
      {"Empty", ""},
  };
  for (const auto& [name, text] : texts) reg.WriteString(name, text);
  for (const auto& [name, text] : texts) EXPECT_EQ(reg.ReadString(name), text) << name;
  reg.WriteInteger("Negative", -2);
  EXPECT_EQ(reg.ReadInteger("Negative"), -2);
  EXPECT_EQ(reg.GetDataType("Negative"), platform::RegistryDataType::kInteger);
  EXPECT_EQ(reg.GetDataType("Folder"), platform::RegistryDataType::kString);
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Folder"); }), "Invalid data type for 'Folder'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("Negative"); }), "Invalid data type for 'Negative'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_TRUE(reg.DeleteValue("folder"));
  EXPECT_FALSE(reg.DeleteValue("folder"));
}

TEST_F(RegistryWin32Test, TheRootsAreTheUsersKeyAndItsClasses) {
  Registry classes(RegistryRoot::kClasses);
  ASSERT_TRUE(classes.OpenKey("\\.txd", true));
  classes.WriteString("", "Pictorn.TXD");
  EXPECT_TRUE(SystemHasValue(L"Software\\Classes\\.txd", L""));
  Registry user;
  ASSERT_TRUE(user.OpenKey("\\Software\\Brindlecot", true));
  user.WriteInteger("bWarningShown", 1);
  EXPECT_TRUE(SystemHasValue(L"Software\\Brindlecot", L"bWarningShown"));
  classes.DeleteKey("\\.txd");
  EXPECT_FALSE(classes.KeyExists("\\.txd"));
  EXPECT_EQ(ErrorOf([&] { classes.DeleteKey("\\"); }), "The root key cannot be deleted");
}

TEST_F(RegistryWin32Test, TheTestsKeyNeverReachesTheUsers) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindlecot Isolation Probe", true));
  reg.WriteInteger("Seen", 1);
  platform::IsolateCurrentUserRegistry({});
  // The user's own registry again: the value was never there, and the test's key is gone.
  EXPECT_FALSE(SystemHasValue(L"Software\\Brindlecot Isolation Probe", L"Seen"));
  EXPECT_FALSE(Registry().KeyExists("\\Software\\Brindlecot Isolation Probe"));
  const std::string name = "RegistryWin32.Probe." + std::to_string(platform::ProcessId());
  platform::IsolateCurrentUserRegistry(name);
  EXPECT_FALSE(Registry().KeyExists("\\Software\\Brindlecot Isolation Probe"));
  EXPECT_TRUE(Registry().GetKeyNames().empty());  // a fresh, empty key
}

// Two other processes write to the same key at once, each in the test's key (they
// are given its name): the system's registry keeps every value of both.
TEST_F(RegistryWin32Test, ConcurrentWritersInTwoProcessesLoseNothing) {
  registry_test::ExpectConcurrentWritersLoseNothing({key_});
}

}  // namespace
