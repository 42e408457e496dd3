// What an extract does to what already stands at an output's name: a file is replaced
// whole or not at all (also when the extract fails or is killed while writing), a link
// is replaced and never written through, and what cannot be replaced is refused. And the
// names Windows cannot give a file, which an extract refuses there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "coffrane/archive/extract.h"
#include "platform/archive/side_files.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/posix_only.h"
#include "tests/support/raised.h"
#include "tests/support/windows_only.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

int ErrorCodeOf(const std::function<void()>& action) { return test_support::RaisedCode(action); }

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The archive every test extracts from: one entry of three sectors, "model.dff".
TGTA3Archive ModelArchive(const TempFolder& folder) { return BuildArchive(folder, {{"model.dff", 0, 3}}, 3); }
Bytes ModelBytes() { return SectorBytes(0) + SectorBytes(1) + SectorBytes(2); }

TEST(ExtractSafety, NamesWindowsCannotGiveAFileAreInvalidThere) {
  const struct {
    std::string name;
    bool file;  // whether Windows can give a file the name
  } cases[] = {
      {"generic.txd", true},
      {".hidden", true},
      {"a b.txd", true},
      {"caf\xC3\xA9.txd", true},
      {"COM10", true},
      {"LPT", true},
      {"console.txd", true},
      {"xnul.txd", true},
      {"com1a", true},
      {"nul_.txd", true},
      {"COM\xC2\xB4", true},  // an acute accent is no superscript digit
      {"CON", false},
      {"con", false},
      {"Prn", false},
      {"AUX.dff", false},
      {"nul.txd", false},
      {"NUL.tar.gz", false},
      {"nul .txd", false},
      {"conin$", false},
      {"CONOUT$.txt", false},
      {"com1", false},
      {"COM0", false},
      {"com9.col", false},
      {"LPT1", false},
      {"lpt0.ifp", false},
      {"com\xC2\xB9", false},
      {"COM\xC2\xB2.txd", false},
      {"lpt\xC2\xB3", false},
      {"name.", false},
      {"name ", false},
      {"...", false},
      {"a<b", false},
      {"a>b", false},
      {"a:b", false},
      {"a\"b", false},
      {"a/b", false},
      {"a\\b", false},
      {"a|b", false},
      {"a?b", false},
      {"a*b", false},
      {"tab\there", false},
      {"\x01start", false},
      {"end\x1F", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeWindowsFileName(c.name), c.file);
    // Windows applies the rule; elsewhere only the names that could leave the folder
    // are refused.
    const bool leaves = c.name.empty() || c.name.find_first_of("/\\:") != std::string::npos;
    EXPECT_EQ(IsSafeFileName(c.name), kWindows ? c.file : !leaves);
  }

  // An extract of such names: "Invalid filename" on Windows before anything is made,
  // plain files elsewhere. The archive holds its names in the ANSI code page.
  for (const std::string ansi : {"nul.txd", "com\xB9", "Aux", "name."}) {
    SCOPED_TRACE(ansi);
    TempFolder folder;
    TGTA3Archive archive = BuildArchive(folder, {{ansi, 0, 1}}, 1);
    fs::create_directory(folder.path() / "out");
    EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0}, folder / "out/"); }),
              kWindows ? platform::io::kPathNotFound : 0);
    EXPECT_EQ(NamesIn(folder.path() / "out").size(), kWindows ? 0u : 1u);
  }
}

// A refused name anywhere among the entries stops the extract before its first file:
// the text names the entry, and the folder stays empty. A name only Windows refuses is
// extracted elsewhere with the others.
TEST(ExtractSafety, ARefusedNameAnywhereExtractsNothing) {
  const struct {
    std::string ansi;   // the name as the archive holds it
    std::string local;  // as the text shows it
    bool windowsOnly;   // whether only Windows refuses it
  } cases[] = {
      {"a?b.txd", "a?b.txd", true}, {"con.dff", "con.dff", true}, {"com\xB9.col", "com\xC2\xB9.col", true},
      {"last. ", "last. ", true},   {"tab\tin", "tab\tin", true}, {"..\\up", "..\\up", false},
      {"a/b", "a/b", false},
  };
  for (const auto& c : cases) {
    for (const int at : {0, 1, 2}) {
      SCOPED_TRACE(c.local + " at " + std::to_string(at));
      std::vector<EntrySpec> entries = {{"first.dat", 0, 1}, {"second.dat", 1, 1}};
      entries.insert(entries.begin() + at, {c.ansi, 0, 1});
      TempFolder folder;
      TGTA3Archive archive = BuildArchive(folder, entries, 2);
      fs::create_directory(folder.path() / "out");
      std::string text;
      int code = 0;
      try {
        ExtractEntries(archive, {0, 1, 2}, folder / "out/");
      } catch (const platform::InOutError& e) {
        code = e.code();
        text = e.what();
      }
      if (c.windowsOnly && !kWindows) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(NamesIn(folder.path() / "out").size(), 3u);
        continue;
      }
      EXPECT_EQ(code, platform::io::kPathNotFound);
      EXPECT_EQ(text, "Invalid filename while extracting entry #" + std::to_string(at) + " '" + c.local +
                          "'. No entry was extracted");
      EXPECT_TRUE(NamesIn(folder.path() / "out").empty());
    }
  }
}

// What stands at the output name on every system: a file is replaced and keeps what the
// user set on it; a read-only file and a folder are refused and stay as they are.
TEST(ExtractSafety, AFileAtTheOutputNameIsReplacedAReadOnlyFileOrAFolderIsRefused) {
  enum class What { kFile, kReadOnlyFile, kFolder };
  const struct {
    const char* what;
    What kind;
    int code;
  } cases[] = {
      {"file", What::kFile, 0},
      {"read-only file", What::kReadOnlyFile, platform::io::kAccessDenied},
      {"folder", What::kFolder, platform::io::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = ModelArchive(folder);
    fs::create_directory(folder.path() / "out");
    const std::string out = folder / "out/model.dff";
    const Bytes users = "the user's own model";
    if (c.kind == What::kFolder) {
      fs::create_directory(out);
      WriteBytes(out + "/inside", users);
    } else {
      WriteBytes(out, users);
#ifdef _WIN32
      test_support::windows::AddAttributes(out, test_support::windows::kHidden);
#else
      test_support::posix::SetPermissionBits(out, 0640);
#endif
      if (c.kind == What::kReadOnlyFile) fs::permissions(out, fs::perms::owner_read, fs::perm_options::replace);
    }

    EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0}, folder / "out/"); }), c.code);

    EXPECT_EQ(NamesIn(folder.path() / "out"), std::vector<std::string>{"model.dff"}) << "nothing else is left";
    if (c.kind == What::kFolder) {
      EXPECT_EQ(ReadBytes(out + "/inside"), users);
      continue;
    }
    EXPECT_EQ(ReadBytes(out), c.code == 0 ? ModelBytes() : users);
#ifdef _WIN32
    EXPECT_TRUE(test_support::windows::Attributes(out) & test_support::windows::kHidden);
#else
    EXPECT_EQ(test_support::posix::PermissionBits(out), c.kind == What::kReadOnlyFile ? 0400u : 0640u);
#endif
    fs::permissions(out, fs::perms::owner_write, fs::perm_options::add);  // Windows removes no read-only file
  }
}

// Thrown where the process is killed; after it every file operation throws it too, since
// a killed process does nothing more.
struct Killed {};

// For every n, the n-th file operation in the output folder fails, or the process is
// killed there, with the user's file at the output name or with the name free: the
// user's file is whole until the entry replaces it, the output is whole or absent, and
// a failure leaves nothing else behind and names the output. What a kill leaves is
// hidden, named unlike any entry, and stops no later extract.
TEST(ExtractSafety, AFailureOrAKillWhileWritingLeavesTheUsersFileWhole) {
  const Bytes users = "the user's own model, which must not be cut short";
  for (const bool usersFile : {true, false}) {
    for (const bool kill : {false, true}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(usersFile ? "over the user's file, " : "under a free name, ") +
                     (kill ? "killed" : "failed") + " at operation " + std::to_string(n));
        TempFolder folder;
        TGTA3Archive archive = ModelArchive(folder);
        fs::create_directory(folder.path() / "out");
        const std::string outFolder = folder / "out/";
        const std::string out = outFolder + "model.dff";
        if (usersFile) WriteBytes(out, users);
        int seen = 0;
        bool hit = false, killed = false;
        platform::SetFileFaultHook([&](platform::FileOp, const std::string& path) {
          if (killed) throw Killed{};
          if (path.compare(0, outFolder.size(), outFolder) != 0 || ++seen != n) return;
          hit = true;
          if (!kill) throw platform::InOutError(platform::io::kDeviceError, path);
          killed = true;
          throw Killed{};
        });
        std::string failedOn;
        try {
          ExtractEntries(archive, {0}, outFolder);
        } catch (const platform::InOutError& e) {
          failedOn = e.path();
        } catch (const Killed&) {
        }
        platform::SetFileFaultHook(nullptr);

        const std::vector<std::string> names = NamesIn(folder.path() / "out");
        if (!hit) {
          // Past the last operation: the entry is the output.
          EXPECT_EQ(ReadBytes(out), ModelBytes());
          EXPECT_EQ(names, std::vector<std::string>{"model.dff"});
          ASSERT_GT(n, 2) << "the sweep reached the output's operations";
          break;
        }
        if (usersFile) {
          EXPECT_EQ(ReadBytes(out), users);
        } else if (fs::exists(out)) {
          EXPECT_EQ(ReadBytes(out), ModelBytes());
        }
        if (!kill) {
          EXPECT_EQ(failedOn, out);
          EXPECT_EQ(names, usersFile ? std::vector<std::string>{"model.dff"} : std::vector<std::string>{})
              << "the temporary file is removed";
          continue;
        }
        for (const std::string& name : names) {
          if (name == "model.dff") continue;
          EXPECT_EQ(name[0], '.') << name;
          EXPECT_GT(name.size(), platform::kLongestEntryName) << name;
        }
        ExtractEntries(archive, {0}, outFolder);
        EXPECT_EQ(ReadBytes(out), ModelBytes()) << "the next extract writes the entry";
      }
    }
  }
}

// POSIX only (symbolic links need a privilege on Windows, and it has no FIFOs): a link
// at the output name is replaced, never followed, so the file it pointed at outside the
// folder is untouched, and a dangling link creates nothing outside; a name that reaches
// a folder or a FIFO is refused as before.
TEST(ExtractSafety, ALinkAtTheOutputNameIsReplacedNeverFollowed) {
  enum class What { kLinkToFile, kDanglingLink, kLinkToFolder, kFifo, kLinkToFifo };
  const struct {
    const char* what;
    What kind;
    int code;
  } cases[] = {
      {"link to a file outside", What::kLinkToFile, 0},
      {"link to nothing outside", What::kDanglingLink, 0},
      {"link to a folder outside", What::kLinkToFolder, platform::io::kAccessDenied},
      {"FIFO", What::kFifo, platform::io::kNotRegularFile},
      {"link to a FIFO outside", What::kLinkToFifo, platform::io::kNotRegularFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TGTA3Archive archive = ModelArchive(folder);
    fs::create_directory(folder.path() / "out");
    fs::create_directory(folder.path() / "outside");
    const std::string out = folder / "out/model.dff";
    const std::string victim = folder / "outside/victim.dff";
    const Bytes victimBytes = "a file outside the folder";
    switch (c.kind) {
      case What::kLinkToFile:
        WriteBytes(victim, victimBytes);
        fs::create_symlink(victim, out);
        break;
      case What::kDanglingLink: fs::create_symlink(victim, out); break;
      case What::kLinkToFolder: fs::create_symlink(folder.path() / "outside", out); break;
      case What::kFifo: ASSERT_TRUE(test_support::posix::MakeFifo(out)); break;
      case What::kLinkToFifo:
        ASSERT_TRUE(test_support::posix::MakeFifo(victim));
        fs::create_symlink(victim, out);
        break;
    }
    const std::vector<std::string> outside = NamesIn(folder.path() / "outside");

    EXPECT_EQ(ErrorCodeOf([&] { ExtractEntries(archive, {0}, folder / "out/"); }), c.code);

    EXPECT_EQ(NamesIn(folder.path() / "outside"), outside) << "nothing was made outside";
    if (c.kind == What::kLinkToFile) {
      EXPECT_EQ(ReadBytes(victim), victimBytes);
    }
    EXPECT_EQ(NamesIn(folder.path() / "out"), std::vector<std::string>{"model.dff"}) << "nothing else is left";
    const fs::file_status status = fs::symlink_status(out);
    if (c.code == 0) {
      EXPECT_EQ(status.type(), fs::file_type::regular);
      EXPECT_EQ(ReadBytes(out), ModelBytes());
    } else {
      EXPECT_EQ(status.type(), c.kind == What::kFifo ? fs::file_type::fifo : fs::file_type::symlink);
    }
  }
}

}  // namespace
