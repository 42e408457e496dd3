// The desktop's side of the file associations, in a data and configuration folder of
// the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/desktop_integration.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using platform::DesktopFileType;
using platform::DesktopProgram;

namespace {

// A square PNG header is all the icon code reads; the rest of the bytes are kept as given.
std::string FakePng(unsigned size, char fill) {
  // The length 16 must be given: the literal holds NUL bytes, and a constructor that takes a plain
  // C string would stop at the first, after the 8-byte signature. The 16 bytes are that signature,
  // the 4-byte chunk length and the name IHDR.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores width and then height as big-endian 32-bit numbers, so 48 gives 00 00 00 30,
  // written twice for a square picture.
  for (int shift : {24, 16, 8, 0}) png += static_cast<char>((size >> shift) & 0xFF);
  for (int shift : {24, 16, 8, 0}) png += static_cast<char>((size >> shift) & 0xFF);
  // The fill byte makes pictures of the same size differ, so a test can tell which program's or
  // type's icon a file holds.
  return png + std::string(40, fill);
}

// GoogleTest makes a new fixture object for each test, so a test may change the programs and types
// here without touching the next one. The descriptions are only data: nothing is registered until
// a test calls RegisterFileType.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::OwnTestFolder("desktop");
    // Both variables must be set before the first registration. They send what would go to the
    // user's real data and configuration folders into root_, where Data() and MimeApps() look for
    // it.
    environment_.Set("XDG_DATA_HOME", (root_ / "data").string());
    environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());

    // The space in "games tools" is deliberate, because the Exec line then needs its quotes. No
    // installed id is given here; the tests of installed programs set one on a copy.
    pictorn_ = {"brindlecot-pictorn", "Pictorn", "GTA3 texture dictionaries", "/opt/games tools/pictorn",
                FakePng(48, 'p')};
    coffrane_ = {"brindlecot-coffrane", "Coffrane", "GTA3 image archives", "/opt/coffrane/coffrane",
                 FakePng(48, 'c')};
    txd_ = {"application/x-gta3-texture-dictionary", "GTA3 texture dictionary", "*.txd", FakePng(48, 'p')};
    img_ = {"application/x-gta3-image-archive", "GTA3 image archive", "*.img", FakePng(48, 'p')};
  }

  std::string Read(const fs::path& p) const { return test_support::ReadFileBytes(p); }
  fs::path Data(const std::string& rel) const { return root_ / "data" / rel; }

  // A program file (an empty one, executable) and a desktop entry in a folder of the test.
  fs::path MakeProgram(const std::string& rel) const {
    const fs::path path = root_ / rel;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file exists, complete,
    // before its permissions are set. owner_all then replaces the mode with read, write and
    // execute for the owner alone.
    std::ofstream(path).put('#');
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // The exec text goes into the file as given, so a caller whose path needs quoting or escaping
  // must do that first. An empty one leaves a bare "Exec=" line. An entry with the same id in the
  // same folder is overwritten.
  void MakeEntry(const std::string& dataFolder, const std::string& id, const std::string& exec) const {
    const fs::path folder = root_ / dataFolder / "applications";
    fs::create_directories(folder);
    std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=Pictorn\nExec=" << exec
                                              << "\nMimeType=application/x-gta3-texture-dictionary;\n";
  }
  // The system's data folders and $PATH, as folders of the test.
  void UseSystemFolders(const std::string& dataFolders, const std::string& path) {
    // Both values are colon-separated lists in which an earlier folder takes precedence, so the
    // order the caller gives decides which entry or program is found first.
    environment_.Set("XDG_DATA_DIRS", dataFolders);
    environment_.Set("PATH", path);
  }
  fs::path MimeApps() const { return root_ / "config" / "mimeapps.list"; }

  fs::path root_;
  test_support::ScopedEnvironment environment_;
  DesktopProgram pictorn_, coffrane_;
  DesktopFileType txd_, img_;
};

TEST(DesktopExec, QuotesThePathAsOneArgument) {
  // Two layers of escaping meet in the last case. Inside the quoted argument, a double quote,
  // backquote, dollar sign or backslash gets a backslash before it; the desktop file's string
  // format then doubles each backslash. A quote thus ends up behind two backslashes, and a single
  // backslash becomes four. A percent sign is doubled so that it isn't read as a field code, while
  // the real code %f stays outside the quotes.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/pictorn", "\"/usr/bin/pictorn\" %f"},
      {"/home/me/My Tools/pictorn", "\"/home/me/My Tools/pictorn\" %f"},
      {"/tmp/100%/a\"b`c$d\\e", "\"/tmp/100%%/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e\" %f"},
  };
  for (const auto& [path, line] : cases) EXPECT_EQ(platform::DesktopExecLine(path), line) << path;
}

TEST_F(DesktopTest, RegisteringWritesTypeEntryIconsAndDefault) {
  // The user's own defaults must survive.
  fs::create_directories(root_ / "config");
  // The stream does not create folders, hence the call before it. The file has both groups the
  // registration adds to, each with a foreign line, so the comparison below shows where new lines
  // go.
  std::ofstream(MimeApps()) << "[Default Applications]\ntext/plain=org.example.Editor.desktop\n\n"
                               "[Added Associations]\nimage/png=org.example.Viewer.desktop;\n";

  // The result tells whether anything was changed: true here, and false for the repeated call
  // further down.
  EXPECT_TRUE(platform::RegisterFileType(pictorn_, txd_));

  // The file name is the type's name with its slash turned into a hyphen, after a common prefix;
  // the icon name is formed the same way without the prefix.
  std::string xml = Read(Data("mime/packages/brindlecot-application-x-gta3-texture-dictionary.xml"));
  EXPECT_NE(xml.find("<mime-type type=\"application/x-gta3-texture-dictionary\">"), std::string::npos);
  // The shared MIME database gives a pattern the weight 50 when none is stated, so 80 lets this
  // type win over another one that claims *.txd with the default.
  EXPECT_NE(xml.find("<glob pattern=\"*.txd\" weight=\"80\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<icon name=\"application-x-gta3-texture-dictionary\"/>"), std::string::npos);

  // The whole text is compared, so the order of the keys and the final line end count too.
  // NoDisplay keeps the entry out of menus while it can still open files.
  EXPECT_EQ(Read(Data("applications/brindlecot-pictorn.desktop")),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Pictorn\nComment=GTA3 texture dictionaries\n"
            "Exec=\"/opt/games tools/pictorn\" %f\nIcon=brindlecot-pictorn\nTerminal=false\nNoDisplay=true\n"
            "MimeType=application/x-gta3-texture-dictionary;\n");
  // The 48x48 in the folder name comes from the size in the PNG header, which is why FakePng has
  // to write a real one.
  EXPECT_EQ(Read(Data("icons/hicolor/48x48/apps/brindlecot-pictorn.png")), pictorn_.iconPng);
  EXPECT_EQ(Read(Data("icons/hicolor/48x48/mimetypes/application-x-gta3-texture-dictionary.png")), txd_.iconPng);

  // New lines go to the end of their own group, before the blank line that parts the groups. A
  // default names one entry without a semicolon; an added association is a list in which each id
  // ends with one.
  EXPECT_EQ(Read(MimeApps()),
            "[Default Applications]\ntext/plain=org.example.Editor.desktop\n"
            "application/x-gta3-texture-dictionary=brindlecot-pictorn.desktop\n\n"
            "[Added Associations]\nimage/png=org.example.Viewer.desktop;\n"
            "application/x-gta3-texture-dictionary=brindlecot-pictorn.desktop;\n");

  // A second registration finds everything in place and writes nothing.
  auto stamp = fs::last_write_time(MimeApps());
  EXPECT_FALSE(platform::RegisterFileType(pictorn_, txd_));
  EXPECT_EQ(fs::last_write_time(MimeApps()), stamp);

  // A moved program rewrites its entry.
  pictorn_.programPath = "/elsewhere/pictorn";
  EXPECT_TRUE(platform::RegisterFileType(pictorn_, txd_));
  EXPECT_NE(Read(Data("applications/brindlecot-pictorn.desktop")).find("Exec=\"/elsewhere/pictorn\" %f\n"),
            std::string::npos);
}

TEST_F(DesktopTest, TheLastProgramToRegisterATypeOwnsIt) {
  platform::RegisterFileType(pictorn_, txd_);
  platform::RegisterFileType(pictorn_, img_);
  // A copy with its own picture is used so that the icon check below can tell Coffrane's
  // registration from Pictorn's earlier one, which wrote img_ with the 'p' picture.
  DesktopFileType coffraneImg = img_;
  coffraneImg.iconPng = FakePng(48, 'z');
  platform::RegisterFileType(coffrane_, coffraneImg);

  std::string list = Read(MimeApps());
  EXPECT_NE(list.find("application/x-gta3-image-archive=brindlecot-coffrane.desktop\n"), std::string::npos) << list;
  // The newest program goes to the front of the list and the former one stays behind it. Pictorn
  // loses the default but remains a program that can open the type, so its own entry still names
  // both types below.
  EXPECT_NE(list.find("application/x-gta3-image-archive=brindlecot-coffrane.desktop;brindlecot-pictorn.desktop;\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(Read(Data("icons/hicolor/48x48/mimetypes/application-x-gta3-image-archive.png")), coffraneImg.iconPng);
  EXPECT_NE(Read(Data("applications/brindlecot-pictorn.desktop"))
                .find("MimeType=application/x-gta3-texture-dictionary;application/x-gta3-image-archive;\n"),
            std::string::npos);
}

TEST_F(DesktopTest, UnregisteringRemovesTheTypeWhicheverProgramHadIt) {
  fs::create_directories(root_ / "config");
  std::ofstream(MimeApps()) << "[Default Applications]\ntext/plain=org.example.Editor.desktop\n";
  platform::RegisterFileType(pictorn_, txd_);
  platform::RegisterFileType(pictorn_, img_);
  platform::RegisterFileType(coffrane_, img_);

  // Only the type is passed, no program. Both Pictorn and Coffrane registered it, and the checks
  // below expect it gone from the entries of both.
  EXPECT_TRUE(platform::UnregisterFileType(img_.mimeType));
  EXPECT_FALSE(fs::exists(Data("mime/packages/brindlecot-application-x-gta3-image-archive.xml")));
  EXPECT_FALSE(fs::exists(Data("icons/hicolor/48x48/mimetypes/application-x-gta3-image-archive.png")));
  // Coffrane's entry had no other type: it goes with its icon. Pictorn keeps .txd.
  EXPECT_FALSE(fs::exists(Data("applications/brindlecot-coffrane.desktop")));
  EXPECT_FALSE(fs::exists(Data("icons/hicolor/48x48/apps/brindlecot-coffrane.png")));
  EXPECT_NE(Read(Data("applications/brindlecot-pictorn.desktop"))
                .find("MimeType=application/x-gta3-texture-dictionary;\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(Data("icons/hicolor/48x48/apps/brindlecot-pictorn.png")));
  std::string list = Read(MimeApps());
  // The search is for the bare type name, so a leftover in either group, default or added, would
  // make it fail.
  EXPECT_EQ(list.find("x-gta3-image-archive"), std::string::npos) << list;
  EXPECT_NE(list.find("text/plain=org.example.Editor.desktop\n"), std::string::npos);
  EXPECT_NE(list.find("application/x-gta3-texture-dictionary=brindlecot-pictorn.desktop\n"), std::string::npos);

  // Removing what is not there changes nothing.
  EXPECT_FALSE(platform::UnregisterFileType(img_.mimeType));
  EXPECT_TRUE(platform::UnregisterFileType(txd_.mimeType));
  EXPECT_FALSE(fs::exists(Data("applications/brindlecot-pictorn.desktop")));
  // The file is back to its first text byte for byte: the added associations group, which
  // registration had created, goes with its last line, and so does the blank line before it.
  EXPECT_EQ(Read(MimeApps()), "[Default Applications]\ntext/plain=org.example.Editor.desktop\n");
}

// The program counts as installed only when the entry the desktop would take for its
// installed id (the first in the system's data folders) starts this very program file.
TEST_F(DesktopTest, OnlyTheEntryThatStartsThisProgramMakesItInstalled) {
  const std::string id = "example.brindlecot.Pictorn";
  const std::string usr = (root_ / "usr").string(), other = (root_ / "other").string();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;  // data folder, Exec line
    std::string path;                                          // $PATH
    bool installed;
  };
  // The data folders are searched as other/share, then usr/share. In the case with two entries the
  // one in usr/share would match, but the one in other/share comes first and starts another file,
  // so the answer is false. The user's own data folder is not searched: an entry there that would
  // start the right program still gives false.
  const Case cases[] = {
      {"a bare name found in $PATH", {{"usr/share", "pictorn %f"}}, usr + "/bin", true},
      {"the program's full path, quoted", {{"usr/share", "\"" + usr + "/bin/pictorn\" %f"}}, "/nowhere", true},
      {"a link to the program", {{"usr/share", other + "/link/pictorn %f"}}, "/nowhere", true},
      {"another program file", {{"usr/share", other + "/bin/pictorn %f"}}, "/nowhere", false},
      {"$PATH finds another program first", {{"usr/share", "pictorn"}}, other + "/bin:" + usr + "/bin", false},
      {"the first data folder's entry starts another",
       {{"other/share", other + "/bin/pictorn %f"}, {"usr/share", "pictorn %f"}}, usr + "/bin", false},
      {"only the user's own folder has the entry", {{"data", "pictorn %f"}}, usr + "/bin", false},
      {"no entry", {}, usr + "/bin", false},
      {"an entry without Exec", {{"usr/share", ""}}, usr + "/bin", false},
  };
  DesktopProgram program = pictorn_;
  program.installedId = id;
  program.programPath = MakeProgram("usr/bin/pictorn").string();
  MakeProgram("other/bin/pictorn");
  fs::create_directories(root_ / "other/link");
  // The link's path differs from programPath though it leads to the same file, so comparing the
  // paths as text would fail the link case.
  fs::create_symlink(program.programPath, root_ / "other/link/pictorn");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entries of the previous case have to go first, or a case such as "no entry" would find
    // them. The program files and the link lie in other folders and stay for the whole loop.
    fs::remove_all(root_ / "usr/share");
    fs::remove_all(root_ / "other/share");
    fs::remove_all(root_ / "data/applications");
    for (const auto& [folder, exec] : c.entries) MakeEntry(folder, id, exec);
    UseSystemFolders((root_ / "other/share").string() + ":" + usr + "/share", c.path);
    EXPECT_EQ(platform::IsInstalledProgram(program), c.installed);
  }
  // An Exec line as our own entries write it (quoted, escaped, % doubled) names its
  // program as well.
  DesktopProgram odd = program;
  // The path has a space, quotes, a percent sign and a dollar sign, so reading it back must undo
  // both layers of escaping that DesktopExecLine applies. The search folders are still those of
  // the last case.
  odd.programPath = MakeProgram("odd \"dir\" 100%/$x/pictorn").string();
  fs::remove_all(root_ / "usr/share");
  MakeEntry("usr/share", id, platform::DesktopExecLine(odd.programPath));
  EXPECT_TRUE(platform::IsInstalledProgram(odd));
  // The same entry and the same id give false for the ordinary program, since the entry now starts
  // the odd one.
  EXPECT_FALSE(platform::IsInstalledProgram(program));

  program.installedId.clear();
  EXPECT_FALSE(platform::IsInstalledProgram(program)) << "a program without an installed id";
}

// An installed program's package defines its types: the association only makes it the
// default, and what a copy run from elsewhere wrote for the type goes.
TEST_F(DesktopTest, AnInstalledProgramOnlyBecomesTheDefault) {
  const std::string id = "example.brindlecot.Pictorn";
  MakeEntry("usr/share", id, "pictorn %f");
  DesktopProgram installed = pictorn_;
  installed.installedId = id;
  installed.programPath = MakeProgram("usr/bin/pictorn").string();
  UseSystemFolders((root_ / "usr/share").string(), (root_ / "usr/bin").string());
  // A copy in a build tree registered both types before.
  DesktopProgram buildTree = installed;
  // The copy shares the installed id, but the system's entry starts usr/bin/pictorn and not this
  // file. It therefore counts as not installed, and its registrations write their own type files
  // and an entry under the id brindlecot-pictorn.
  buildTree.programPath = MakeProgram("build/bin/pictorn").string();
  platform::RegisterFileType(buildTree, txd_);
  platform::RegisterFileType(buildTree, img_);
  const std::string systemEntry = Read(root_ / "usr/share/applications" / (id + ".desktop"));

  EXPECT_TRUE(platform::RegisterFileType(installed, txd_));
  EXPECT_FALSE(fs::exists(Data("mime/packages/brindlecot-application-x-gta3-texture-dictionary.xml")));
  EXPECT_FALSE(fs::exists(Data("icons/hicolor/48x48/mimetypes/application-x-gta3-texture-dictionary.png")));
  // The build tree's entry still exists at this point because it holds the image type; only the
  // texture type has been taken out of it.
  EXPECT_EQ(Read(Data("applications/brindlecot-pictorn.desktop")).find("x-gta3-texture-dictionary"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(Data("applications") / (id + ".desktop"))) << "no second entry";
  // The other type stays the build tree's until it is registered again.
  EXPECT_TRUE(fs::exists(Data("mime/packages/brindlecot-application-x-gta3-image-archive.xml")));
  // The installed id takes the place of the build tree's in both groups, and the line keeps its
  // position. Unlike a change between two different programs, the former id is not kept behind the
  // new one.
  EXPECT_EQ(Read(MimeApps()),
            "[Default Applications]\n"
            "application/x-gta3-texture-dictionary=example.brindlecot.Pictorn.desktop\n"
            "application/x-gta3-image-archive=brindlecot-pictorn.desktop\n\n"
            "[Added Associations]\n"
            "application/x-gta3-texture-dictionary=example.brindlecot.Pictorn.desktop;\n"
            "application/x-gta3-image-archive=brindlecot-pictorn.desktop;\n");
  EXPECT_FALSE(platform::RegisterFileType(installed, txd_)) << "everything was in place";

  // The last type of the build tree's entry goes with the entry and its icon.
  EXPECT_TRUE(platform::RegisterFileType(installed, img_));
  EXPECT_FALSE(fs::exists(Data("applications/brindlecot-pictorn.desktop")));
  EXPECT_FALSE(fs::exists(Data("icons/hicolor/48x48/apps/brindlecot-pictorn.png")));
  EXPECT_FALSE(fs::exists(Data("mime/packages/brindlecot-application-x-gta3-image-archive.xml")));

  // Switching the association off removes the default; the package's entry stays.
  EXPECT_TRUE(platform::UnregisterFileType(txd_.mimeType));
  EXPECT_EQ(Read(MimeApps()),
            "[Default Applications]\n"
            "application/x-gta3-image-archive=example.brindlecot.Pictorn.desktop\n\n"
            "[Added Associations]\n"
            "application/x-gta3-image-archive=example.brindlecot.Pictorn.desktop;\n");
  // The package's entry is compared with the text saved before the installed program registered
  // anything, so a rewrite with other contents would show, not just a removal.
  EXPECT_EQ(Read(root_ / "usr/share/applications" / (id + ".desktop")), systemEntry);
}

TEST_F(DesktopTest, OnlyTheUsersOwnFoldersAreWritten) {
  platform::RegisterFileType(pictorn_, txd_);
  platform::RegisterFileType(coffrane_, img_);
  std::set<std::string> tops;
  // Listing the top of the test's folder shows stray files and folders as well as the expected
  // ones; anything written beside config and data would add a name to the set.
  for (const auto& entry : fs::directory_iterator(root_)) tops.insert(entry.path().filename().string());
  // The lock shared with the registry store lies in the configuration folder.
  EXPECT_EQ(tops, (std::set<std::string>{"config", "data"}));
  if (fs::exists("/usr/bin/update-mime-database")) {
    // The desktop's own tool accepted the type: its database maps the pattern.
    std::string globs = Read(Data("mime/globs2"));
    // A line of globs2 reads weight:type:pattern, so the text searched for leaves out the weight
    // at its start. The test never runs the tool itself: the database has to come from the
    // registrations above.
    EXPECT_NE(globs.find("application/x-gta3-image-archive:*.img"), std::string::npos) << globs;
  }
}

}  // namespace
