// The registry store on its text files: typed values, keys and their trees, the two
// roots, the file form, damaged files, failed saves and concurrent writers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "tests/platform/core/concurrent_writers.h"
#include "tests/support/environment.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_folder.h"
#include "tests/support/raised.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::Registry;
using platform::RegistryDataType;
using platform::RegistryError;
using platform::RegistryRoot;

namespace {

// Points the configuration folder at a fresh folder inside the test's own home.
class RegistryTest : public ::testing::Test {
 protected:
  // The configuration folder must be set before a test asks for a path or makes a Registry, since
  // both store files are looked for below XDG_CONFIG_HOME.
  void SetUp() override {
    dir_ = test_support::OwnTestFolder("registry");
    environment_.Set("XDG_CONFIG_HOME", dir_.string());
  }
  // The fault hook is set for the whole program, and a test's hook may refer to its local
  // variables, so it must not outlive the test, even one that ends early.
  void TearDown() override { platform::SetFileFaultHook(nullptr); }

  static std::string ReadText(const std::string& path) { return test_support::ReadFileBytes(path); }
  // The store's folder does not exist before the first save, so a test that plants a file has to
  // make it. Binary mode keeps CRLF and zero bytes as given, and the temporary stream closes at
  // the end of the statement, so the text is in the file before a Registry reads it.
  static void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string UserFile() { return platform::RegistryFilePath(RegistryRoot::kCurrentUser); }
  static std::string ClassesFile() { return platform::RegistryFilePath(RegistryRoot::kClasses); }

  fs::path dir_;
  test_support::ScopedEnvironment environment_;
};

// Gives the text of the RegistryError the action raises, or an empty string when it raises none.
// Comparing with "" is therefore how the tests below ask only whether something was refused.
template <class Action>
std::string ErrorOf(Action&& action) {
  return test_support::RaisedText<RegistryError>(action);
}

// Both paths follow from XDG_CONFIG_HOME alone. The last check asks for the folder, not just the
// files, because a lookup must not even prepare a place to save.
TEST_F(RegistryTest, StoresAreFilesInTheConfigurationFolder) {
  EXPECT_EQ(UserFile(), dir_.string() + "/brindlecot/current-user.reg");
  EXPECT_EQ(ClassesFile(), dir_.string() + "/brindlecot/classes.reg");
  // Reading creates nothing.
  Registry reg;
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Brindlecot\\Pictorn\\", false));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  EXPECT_FALSE(fs::exists(dir_ / "brindlecot"));
}

// The values are written through one object and read through another made after the first is gone,
// so whatever comes back has passed through the file and not through memory.
TEST_F(RegistryTest, ValuesKeepTheirTypeAndContent) {
  struct Case {
    std::string name;
    bool isString;
    std::string text;
    std::int32_t number;
  };
  // Covers both ends of the 32-bit range and the characters the file form must escape or encode.
  // The value named "" is the key's default value, while the one named "empty" has a name but no
  // text. The utf8 literal is split before the "e" because that letter would otherwise be read as
  // a further digit of the \x9F escape.
  const Case cases[] = {
      {"zero", false, "", 0},
      {"one", false, "", 1},
      {"two", false, "", 2},
      {"minus one", false, "", -1},
      {"lowest", false, "", INT32_MIN},
      {"highest", false, "", INT32_MAX},
      {"", true, "Open", 0},  // the key's default value
      {"empty", true, "", 0},
      {"Location", true, "/home/user/Games/GTA 3/", 0},
      {"command", true, "C:\\Tools\\pictorn.exe \"%1\"", 0},
      {"quotes \"and\" \\slashes\\", true, "\\\\server\\share\\", 0},
      {"utf8", true, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80", 0},
      {"LastFindStr", true, "line one\nline two\r\ttabbed", 0},
  };
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brindlecot\\Test\\", true));
    for (const Case& c : cases) {
      if (c.isString)
        reg.WriteString(c.name, c.text);
      else
        reg.WriteInteger(c.name, c.number);
    }
  }
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brindlecot\\Test", false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(reg.ValueExists(c.name));
    if (c.isString) {
      EXPECT_EQ(reg.GetDataType(c.name), RegistryDataType::kString);
      EXPECT_EQ(reg.ReadString(c.name), c.text);
    } else {
      EXPECT_EQ(reg.GetDataType(c.name), RegistryDataType::kInteger);
      EXPECT_EQ(reg.ReadInteger(c.name), c.number);
    }
  }
  // The count shows that no two names fell together and that the default value is listed with the
  // others.
  EXPECT_EQ(reg.GetValueNames().size(), std::size(cases));
}

// Compares whole files, so section order, blank lines and the order of values, which is the order
// of writing and not the alphabet, are all part of what is fixed here.
TEST_F(RegistryTest, FileIsATypedRegistryExport) {
  {
    Registry reg;
    reg.OpenKey("\\SOFTWARE\\Brindlecot\\Pictorn\\", true);
    reg.WriteString("Location", "C:\\Games\\");
    reg.WriteString("Version", "1.0b");
    reg.WriteInteger("bWarningShown", 1);
    // Negative numbers are stored as 32-bit two's complement: -2 is 0x100000000 - 2, which gives
    // dword:fffffffe.
    reg.WriteInteger("xAutoViewType", -2);
    // A line break cannot stand inside a quoted value, so this text is saved as hex(1), the bytes
    // of its UTF-16 little-endian form with a closing zero: a is 61,00, the break 0a,00, b 62,00
    // and the end 00,00.
    reg.WriteString("LastFindStr", "a\nb");
    Registry classes(RegistryRoot::kClasses);
    classes.OpenKey("\\GTA3.TextureDictionary\\shell\\", true);
    classes.WriteString("", "Open");
  }
  // Opening the deepest key with creation gives each parent a section of its own, written before
  // its children although it holds no values.
  EXPECT_EQ(ReadText(UserFile()),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Brindlecot]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Brindlecot\\Pictorn]\n"
            "\"Location\"=\"C:\\\\Games\\\\\"\n"
            "\"Version\"=\"1.0b\"\n"
            "\"bWarningShown\"=dword:00000001\n"
            "\"xAutoViewType\"=dword:fffffffe\n"
            "\"LastFindStr\"=hex(1):61,00,0a,00,62,00,00,00\n\n");
  // The classes have their own file, yet their sections carry the full path under
  // HKEY_CURRENT_USER\Software\Classes. The default value is written as @ instead of a quoted
  // name.
  EXPECT_EQ(ReadText(ClassesFile()),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Classes\\GTA3.TextureDictionary]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Classes\\GTA3.TextureDictionary\\shell]\n"
            "@=\"Open\"\n\n");
}

TEST_F(RegistryTest, KeyPathsFromTheRootOrTheOpenKey) {
  Registry reg;
  // A leading backslash makes the path start at the root; without one, as in the next call, it
  // continues from the open key.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brindlecot\\", true));
  ASSERT_TRUE(reg.OpenKey("Coffrane", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Brindlecot\\Coffrane");
  reg.WriteInteger("bShowSplash", 1);
  // Parents were created, names are found in any letter case and keep their own.
  EXPECT_TRUE(reg.KeyExists("\\software\\BRINDLECOT"));
  EXPECT_TRUE(reg.ValueExists("BSHOWSPLASH"));
  EXPECT_EQ(reg.ReadInteger("bshowsplash"), 1);
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Brindlecot"});
  // With no key open, the calls work on the root itself, so the listing now shows the top-level
  // key.
  reg.CloseKey();
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"SOFTWARE"});
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Nobody", false));
  EXPECT_EQ(reg.CurrentPath(), "") << "a failed open leaves the open key as it was";
  // Writing a value with the same name in another case replaces it.
  reg.OpenKey("\\SOFTWARE\\Brindlecot\\Coffrane", false);
  reg.WriteInteger("BSHOWSPLASH", 0);
  // One name remains, in the spelling of the last write; a second entry here would mean the two
  // spellings were stored side by side.
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"BSHOWSPLASH"});
  EXPECT_EQ(reg.ReadInteger("bShowSplash"), 0);
}

// A missing value and a value of another type give different messages, and nothing is converted:
// the string "1" is not readable as an integer, nor the number 13 as a string.
TEST_F(RegistryTest, MissingValuesAndWrongTypesRaiseTheRegistryError) {
  Registry reg;
  reg.OpenKey("\\SOFTWARE\\Brindlecot\\Pictorn\\", true);
  reg.WriteString("xAutoViewType", "1");
  reg.WriteInteger("Version", 13);
  EXPECT_FALSE(reg.ValueExists("bAssocTXD"));
  EXPECT_EQ(reg.GetDataType("bAssocTXD"), RegistryDataType::kNone);
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("bAssocTXD"); }), "Failed to get data for 'bAssocTXD'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("bAssocTXD"); }), "Failed to get data for 'bAssocTXD'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("xAutoViewType"); }), "Invalid data type for 'xAutoViewType'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("Version"); }), "Invalid data type for 'Version'");
  // The error is a failure the default error report shows.
  try {
    reg.ReadInteger("xAutoViewType");
  } catch (const platform::AppError& e) {
    // Catching it as AppError shows that RegistryError belongs to that family; the report text is
    // the message with a full stop added.
    EXPECT_EQ(platform::ErrorReportText(e.what()), "Invalid data type for 'xAutoViewType'.");
  }
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeAndNothingElse) {
  Registry reg(RegistryRoot::kClasses);
  // The keys ending in Old and .bak only begin with the name of the deleted tree. They would be
  // lost if the tree were matched by text prefix instead of by whole key names.
  for (const char* key : {"\\GTA3.ImageArchive\\DefaultIcon\\", "\\GTA3.ImageArchive\\shell\\",
                          "\\GTA3.ImageArchive\\shell\\Open\\command\\", "\\GTA3.ImageArchiveOld\\",
                          "\\GTA3.ImageArchive.bak\\", "\\.img\\"}) {
    reg.OpenKey(key, true);
    reg.WriteString("", key);
  }
  reg.OpenKey("\\GTA3.ImageArchive\\", true);
  reg.WriteString("", "archive");
  reg.OpenKey("shell", false);  // open a key inside the tree, then delete the tree by path

  reg.DeleteKey("\\GTA3.ImageArchive\\");
  reg.DeleteKey("\\.img\\");
  for (const char* gone : {"\\GTA3.ImageArchive", "\\GTA3.ImageArchive\\shell\\Open\\command", "\\.img"})
    EXPECT_FALSE(reg.KeyExists(gone)) << gone;
  for (const char* kept : {"\\GTA3.ImageArchiveOld", "\\GTA3.ImageArchive.bak"})
    EXPECT_TRUE(reg.KeyExists(kept)) << kept;
  // The closing bracket ties the search to the section of the key itself; without it the kept
  // siblings, whose names begin the same way, would match too.
  EXPECT_FALSE(ReadText(ClassesFile()).find("GTA3.ImageArchive]") != std::string::npos);

  // Deleting what is not there is no error; the root cannot be deleted.
  reg.DeleteKey("\\GTA3.TextureDictionary\\");
  reg.DeleteKey("\\.img\\");
  EXPECT_NE(ErrorOf([&] { reg.DeleteKey("\\"); }), "");
}

TEST_F(RegistryTest, TheTwoRootsAreSeparate) {
  Registry user, classes(RegistryRoot::kClasses);
  user.OpenKey("\\.img\\", true);
  user.WriteString("", "user");
  classes.OpenKey("\\.img\\", true);
  classes.WriteString("", "classes");
  EXPECT_EQ(user.ReadString(""), "user");
  EXPECT_EQ(classes.ReadString(""), "classes");
  classes.DeleteKey("\\.img\\");
  EXPECT_TRUE(user.KeyExists("\\.img"));
  EXPECT_FALSE(classes.KeyExists("\\.img"));
}

TEST_F(RegistryTest, EveryChangeStartsFromTheStoredContent) {
  // Two objects, as two programs: neither overwrites what the other wrote meanwhile,
  // also when the file was edited by hand between the changes.
  Registry a, b;
  // Both objects open the key before either writes, so b would lose fromA if it saved what it knew
  // when it opened the key.
  a.OpenKey("\\SOFTWARE\\Brindlecot\\Shared", true);
  b.OpenKey("\\SOFTWARE\\Brindlecot\\Shared", true);
  a.WriteInteger("fromA", 1);
  b.WriteInteger("fromB", 2);
  std::string text = ReadText(UserFile());
  // The added section follows the saved text directly, as an edit in a text editor would, and a's
  // next write has to carry it over.
  WriteText(UserFile(), text + "[HKEY_CURRENT_USER\\SOFTWARE\\ByHand]\n\"edited\"=\"yes\"\n");
  a.WriteString("later", "x");
  EXPECT_EQ(b.ReadInteger("fromA"), 1);
  EXPECT_EQ(a.ReadInteger("fromB"), 2);
  EXPECT_EQ(a.ReadString("later"), "x");
  Registry c;
  ASSERT_TRUE(c.OpenKey("\\SOFTWARE\\ByHand", false));
  EXPECT_EQ(c.ReadString("edited"), "yes");

  // A write of what is already stored leaves the file alone.
  platform::FileIdentity before{}, after{};
  // The identity is taken around a repeated write and an open with creation of an existing key.
  // Neither changes the content, so the file must remain the very same one and not be replaced by
  // an equal copy.
  ASSERT_TRUE(platform::IdentityOf(UserFile(), before));
  a.WriteString("later", "x");
  a.OpenKey("\\SOFTWARE\\Brindlecot\\Shared", true);
  ASSERT_TRUE(platform::IdentityOf(UserFile(), after));
  EXPECT_EQ(before, after);
}

TEST_F(RegistryTest, ReadsExportsWrittenByOtherTools) {
  // A byte-order mark, CRLF line ends, comments, a continued hexadecimal string, a
  // binary value the store does not interpret, and a duplicate key section.
  WriteText(UserFile(),
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; exported by hand\r\n"
            "[HKEY_CURRENT_USER\\Software\\Brindlecot\\Coffrane]\r\n"
            "\"LastOpenDir\"=\"C:\\\\GTA3\\\\models\\\\\"\r\n"
            "\"bAssocIMG\"=dword:1\r\n"
            "\"Multi\"=hex(1):41,00,\\\r\n"
            "  0a,00,42,00,00,00\r\n"
            "\"Blob\"=hex:01,02,\\\r\n"
            "  03\r\n"
            "\"Tabbed\"=\"a\tb\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Brindlecot\\Coffrane]\r\n"
            "\"bShowSplash\"=dword:00000000\r\n");
  Registry reg;
  // The file spells the key Software and the test SOFTWARE. The values read below come from both
  // sections of that key, so a repeated section adds to the first instead of replacing it.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brindlecot\\Coffrane\\", false));
  EXPECT_EQ(reg.ReadString("LastOpenDir"), "C:\\GTA3\\models\\");
  EXPECT_EQ(reg.ReadInteger("bAssocIMG"), 1);
  EXPECT_EQ(reg.ReadInteger("bShowSplash"), 0);
  // The continued lines join to 41,00,0a,00,42,00,00,00, which is "A", a line break, "B" and the
  // closing zero, which is not part of the text.
  EXPECT_EQ(reg.ReadString("Multi"), "A\nB");
  EXPECT_EQ(reg.ReadString("Tabbed"), "a\tb");
  EXPECT_EQ(reg.GetDataType("Blob"), RegistryDataType::kOther);
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Blob"); }), "Invalid data type for 'Blob'");
  // A change keeps the values it does not touch, the binary one too.
  reg.WriteInteger("bShowSplash", 1);
  // The bytes of the binary value survive, but its layout does not: the two continued lines become
  // one, with a plain LF at the end.
  EXPECT_NE(ReadText(UserFile()).find("\"Blob\"=hex:01,02,03\n"), std::string::npos);
  EXPECT_EQ(reg.ReadString("Multi"), "A\nB");
  EXPECT_EQ(reg.ReadString("Tabbed"), "a\tb");
  EXPECT_EQ(reg.ReadInteger("bShowSplash"), 1);
}

TEST_F(RegistryTest, DamagedFilesAreReportedAndNeverRewritten) {
  // Each text breaks one rule of the file form. For example, 12345678a has nine digits where a
  // dword holds at most eight, and \G is no escape, since a backslash in a string must be doubled.
  // The zero-byte case needs the s suffix, because a plain literal would end at the zero and lose
  // the rest.
  const std::pair<const char*, std::string> cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\SOFTWARE]\n"},
      {"other text", "Windows Registry Editor Version 5.00\n\nthis is not a registry line\n"},
      {"value first", "Windows Registry Editor Version 5.00\n\"a\"=dword:00000001\n"},
      {"open quote", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"text\n"},
      {"bad dword", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:12345678a\n"},
      {"bad escape", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"C:\\Games\"\n"},
      {"bad key line", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n"},
      {"other root", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"},
      {"bad hex", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:0g\n"},
      {"zero byte", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\0\n"s},
      {"cut short", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Location\"=\"/ho"},
      // A string with a control character is saved as UTF-16, which this one is not.
      {"unsaveable string", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"\t\xE9t\xE9\"\n"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    WriteText(UserFile(), text);
    Registry reg;
    // Opening with creation is the call that would want to save, so it shows that reading fails
    // before anything is written.
    std::string error = ErrorOf([&] { reg.OpenKey("\\A", true); });
    EXPECT_NE(error.find("The registry file " + UserFile() + " is damaged (line "), std::string::npos) << error;
    EXPECT_NE(error.find("it was left unchanged"), std::string::npos) << error;
    // The open failed, so the following calls work from the root; each must refuse by itself,
    // because any change made from a half-read store would drop the part that could not be read.
    reg.CloseKey();
    EXPECT_NE(ErrorOf([&] { reg.WriteInteger("x", 1); }), "");
    EXPECT_NE(ErrorOf([&] { reg.DeleteKey("\\A"); }), "");
    EXPECT_NE(ErrorOf([&] { reg.KeyExists("\\A"); }), "");
    EXPECT_EQ(ReadText(UserFile()), text);
  }
  // The other root is a file of its own and still works.
  Registry classes(RegistryRoot::kClasses);
  classes.OpenKey("\\.txd", true);
  classes.WriteString("", "GTA3.TextureDictionary");
  EXPECT_EQ(classes.ReadString(""), "GTA3.TextureDictionary");
}

TEST_F(RegistryTest, LargeHandEditedFilesLoadInTimeAndMemoryOfTheirSize) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  {
    // One key of many values: each line finds its name among those read before it.
    constexpr int kValues = 300000;
    std::string text = header + "[HKEY_CURRENT_USER\\Many]\n";
    // Each value is the last digit of its number, so v299999 holds 9.
    for (int i = 0; i < kValues; ++i) text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    // Names ignore case, so V7 is the same value as v7: the count stays at 300000, index 7 takes
    // the new spelling, and its number becomes ff, which is 255.
    text += "\"V7\"=dword:ff\n";  // a later line of the same name replaces the value in its place
    WriteText(UserFile(), text);
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Many", false));
    std::vector<std::string> names = reg.GetValueNames();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kValues));
    EXPECT_EQ(names[7], "V7");
    EXPECT_EQ(reg.ReadInteger("v7"), 0xff);
    EXPECT_EQ(reg.ReadInteger("v299999"), 9);
  }
  {
    // A long value name whose hexadecimal data goes on over a great many lines.
    constexpr std::size_t kLines = 1000000;
    // With a name of a million bytes and a million continuation lines, any work on the whole entry
    // for each line would touch about 10^12 bytes. The load has to grow with the size of the file
    // instead.
    const std::string name(1000000, 'n');
    std::string text = header + "[HKEY_CURRENT_USER\\Long]\n\"" + name + "\"=hex:01,\\\n";
    for (std::size_t i = 0; i < kLines; ++i) text += "\\\n";
    text += "02\n";
    WriteText(UserFile(), text);
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Long", false));
    EXPECT_EQ(reg.GetDataType(name), RegistryDataType::kOther);
  }
  {
    // A key nested a hundred thousand levels deep: its parents are keys too, without a
    // section of their own, in the file or in memory.
    std::string path;
    // Each level adds two characters, so the path is 200,000 long. Storing every parent under its
    // own full path would take 2 + 4 + ... + 200,000 characters, about 10 GB, far beyond the 1 GiB
    // allowed below.
    for (int i = 0; i < 100000; ++i) path += "\\k";
    WriteText(UserFile(), header + "[HKEY_CURRENT_USER" + path + "]\n\"deep\"=dword:1\n");
    test_support::posix::AddressSpaceLimit limit(std::size_t{1} << 30);
    Registry reg;
    EXPECT_TRUE(reg.KeyExists(path));
    EXPECT_TRUE(reg.KeyExists("\\k\\k\\k"));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"k"});
    ASSERT_TRUE(reg.OpenKey(path, false));
    EXPECT_EQ(reg.ReadInteger("deep"), 1);
    reg.CloseKey();
    reg.WriteInteger("top", 2);
    // The root gets a section only now that it holds a value. The levels between it and the deep
    // key still have none, unlike parents made by OpenKey, and the short dword:1 comes back with
    // eight digits.
    EXPECT_EQ(ReadText(UserFile()), header + "[HKEY_CURRENT_USER]\n\"top\"=dword:00000002\n\n" +
                                        "[HKEY_CURRENT_USER" + path + "]\n\"deep\"=dword:00000001\n\n");
  }
}

// A file of no bytes is accepted as a store without keys, although a file with content but no
// header counts as damaged. The open with creation then has to save over it.
TEST_F(RegistryTest, AnEmptyFileIsAnEmptyStore) {
  WriteText(UserFile(), "");
  Registry reg;
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  reg.OpenKey("\\SOFTWARE", true);
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE"));
}

TEST_F(RegistryTest, AFailedSaveLeavesTheStoredFile) {
  Registry reg;
  reg.OpenKey("\\SOFTWARE\\Brindlecot\\Coffrane", true);
  reg.WriteString("LastOpenDir", "/games/");
  const std::string before = ReadText(UserFile());
  // The save is made to fail at each of three steps: writing, flushing and renaming. Whichever one
  // fails, the stored file must keep its old bytes and no .tmp file may stay behind.
  for (platform::FileOp failing : {platform::FileOp::kWrite, platform::FileOp::kFlush, platform::FileOp::kRename}) {
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string&) {
      if (op == failing) throw platform::InOutError(platform::io::kDiskFull);
    });
    std::string error = ErrorOf([&] { reg.WriteString("LastOpenDir", "/elsewhere/"); });
    // The hook holds a reference to this round's loop variable, so it is removed before the round
    // ends.
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(error, "Cannot save the registry file " + UserFile() + ": Disk full");
    EXPECT_EQ(ReadText(UserFile()), before);
    EXPECT_FALSE(fs::exists(UserFile() + ".tmp"));
  }
  // The failed text must not linger in the object either: reading gives what the file holds.
  EXPECT_EQ(reg.ReadString("LastOpenDir"), "/games/");
}

TEST_F(RegistryTest, AStoreFolderThatCannotBeMadeIsReported) {
  // A plain file now has the name of the store's folder, so the folder cannot be created and the
  // first save has nowhere to go. The caller must still get a RegistryError and not an error of
  // the file system library.
  WriteText((dir_ / "brindlecot").string(), "a file where the folder should be");
  Registry reg;
  std::string error = ErrorOf([&] { reg.OpenKey("\\SOFTWARE", true); });
  EXPECT_NE(error.find("registry"), std::string::npos) << error;
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  registry_test::ExpectConcurrentWritersLoseNothing();
  // A leftover temporary file would mean that one of the savers did not finish or clean up its
  // replacement of the store.
  EXPECT_FALSE(fs::exists(UserFile() + ".tmp"));
}

TEST_F(RegistryTest, NamesThatCannotBeStoredAreRefused) {
  Registry reg;
  EXPECT_NE(ErrorOf([&] { reg.OpenKey("\\SOFTWARE\\bad\nname", true); }), "");
  // The parent is missing too, so the whole path is checked before any part of it is created.
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  reg.OpenKey("\\SOFTWARE", true);
  EXPECT_NE(ErrorOf([&] { reg.WriteInteger("bad\nname", 1); }), "");
  // The line break forces the UTF-16 form, and the byte FF is not valid UTF-8, so there is nothing
  // to convert it to. The refusal has to come before the save, as the empty list of names below
  // confirms.
  EXPECT_NE(ErrorOf([&] { reg.WriteString("invalid", std::string("\xFF\n", 2)); }), "");
  EXPECT_TRUE(reg.GetValueNames().empty());
}

}  // namespace
