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
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (int shift : {24, 16, 8, 0}) png += static_cast<char>((size >> shift) & 0xFF);
  for (int shift : {24, 16, 8, 0}) png += static_cast<char>((size >> shift) & 0xFF);
  return png + std::string(40, fill);
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::OwnTestFolder("desktop");
    environment_.Set("XDG_DATA_HOME", (root_ / "data").string());
    environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());

    pictorn_ = {"brindlecot-pictorn", "Pictorn", "GTA3 texture dictionaries", "/opt/games tools/pictorn",
                FakePng(48, 'p')};
    coffrane_ = {"brindlecot-coffrane", "Coffrane", "GTA3 image archives", "/opt/coffrane/coffrane",
                 FakePng(48, 'c')};
    txd_ = {"application/x-gta3-texture-dictionary", "GTA3 texture dictionary", "*.txd", FakePng(48, 'p')};
    img_ = {"application/x-gta3-image-archive", "GTA3 image archive", "*.img", FakePng(48, 'p')};
  }

  std::string Read(const fs::path& p) const { return test_support::ReadFileBytes(p); }
  fs::path Data(const std::string& rel) const { return root_ / "data" / rel; }
  fs::path MimeApps() const { return root_ / "config" / "mimeapps.list"; }

  fs::path root_;
  test_support::ScopedEnvironment environment_;
  DesktopProgram pictorn_, coffrane_;
  DesktopFileType txd_, img_;
};

TEST(DesktopExec, QuotesThePathAsOneArgument) {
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
  std::ofstream(MimeApps()) << "[Default Applications]\ntext/plain=org.example.Editor.desktop\n\n"
                               "[Added Associations]\nimage/png=org.example.Viewer.desktop;\n";

  EXPECT_TRUE(platform::RegisterFileType(pictorn_, txd_));

  std::string xml = Read(Data("mime/packages/brindlecot-application-x-gta3-texture-dictionary.xml"));
  EXPECT_NE(xml.find("<mime-type type=\"application/x-gta3-texture-dictionary\">"), std::string::npos);
  EXPECT_NE(xml.find("<glob pattern=\"*.txd\" weight=\"80\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<icon name=\"application-x-gta3-texture-dictionary\"/>"), std::string::npos);

  EXPECT_EQ(Read(Data("applications/brindlecot-pictorn.desktop")),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Pictorn\nComment=GTA3 texture dictionaries\n"
            "Exec=\"/opt/games tools/pictorn\" %f\nIcon=brindlecot-pictorn\nTerminal=false\nNoDisplay=true\n"
            "MimeType=application/x-gta3-texture-dictionary;\n");
  EXPECT_EQ(Read(Data("icons/hicolor/48x48/apps/brindlecot-pictorn.png")), pictorn_.iconPng);
  EXPECT_EQ(Read(Data("icons/hicolor/48x48/mimetypes/application-x-gta3-texture-dictionary.png")), txd_.iconPng);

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
  DesktopFileType coffraneImg = img_;
  coffraneImg.iconPng = FakePng(48, 'z');
  platform::RegisterFileType(coffrane_, coffraneImg);

  std::string list = Read(MimeApps());
  EXPECT_NE(list.find("application/x-gta3-image-archive=brindlecot-coffrane.desktop\n"), std::string::npos) << list;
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
  EXPECT_EQ(list.find("x-gta3-image-archive"), std::string::npos) << list;
  EXPECT_NE(list.find("text/plain=org.example.Editor.desktop\n"), std::string::npos);
  EXPECT_NE(list.find("application/x-gta3-texture-dictionary=brindlecot-pictorn.desktop\n"), std::string::npos);

  // Removing what is not there changes nothing.
  EXPECT_FALSE(platform::UnregisterFileType(img_.mimeType));
  EXPECT_TRUE(platform::UnregisterFileType(txd_.mimeType));
  EXPECT_FALSE(fs::exists(Data("applications/brindlecot-pictorn.desktop")));
  EXPECT_EQ(Read(MimeApps()), "[Default Applications]\ntext/plain=org.example.Editor.desktop\n");
}

TEST_F(DesktopTest, OnlyTheUsersOwnFoldersAreWritten) {
  platform::RegisterFileType(pictorn_, txd_);
  platform::RegisterFileType(coffrane_, img_);
  std::set<std::string> tops;
  for (const auto& entry : fs::directory_iterator(root_)) tops.insert(entry.path().filename().string());
  // The lock shared with the registry store lies in the configuration folder.
  EXPECT_EQ(tops, (std::set<std::string>{"config", "data"}));
  if (fs::exists("/usr/bin/update-mime-database")) {
    // The desktop's own tool accepted the type: its database maps the pattern.
    std::string globs = Read(Data("mime/globs2"));
    EXPECT_NE(globs.find("application/x-gta3-image-archive:*.img"), std::string::npos) << globs;
  }
}

}  // namespace
