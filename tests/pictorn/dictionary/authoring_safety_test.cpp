// A rewrite of a dictionary under faults placed at each of its file operations: a
// failure, a crash, a full disk. Afterwards (and after the next open's recovery) the
// file holds the whole old dictionary or the whole new one, and no side file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "coffrane/archive/open_archive.h"
#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/import_guard.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/side_files.h"
#include "platform/core/errors.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_layer.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

namespace fs = std::filesystem;
using Mode = test_support::FaultMode;
using test_support::FaultLayer;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes of a dictionary file, or of an archive: its IMG, then its DIR when it has one
// (a GTA3/VC archive's record moves in the DIR, not in the IMG).
Bytes ArchiveState(const std::string& file) {
  Bytes state = ReadAll(file);
  const std::string dir = fs::path(file).replace_extension(".dir").string();
  if (dir != file && fs::exists(dir)) {
    const Bytes records = ReadAll(dir);
    state.insert(state.end(), records.begin(), records.end());
  }
  return state;
}

// Writes the dictionary into folder: as test.txd, or into a test archive of the kind
// (an entry a.dff of one sector, then road.txd of two sectors that holds it); returns the
// file's path.
std::string WriteTarget(const TempFolder& folder, std::optional<TArchiveKind> archive, const Bytes& dictionary) {
  if (!archive) {
    WriteAll(folder.Path("test.txd"), dictionary);
    return folder.Path("test.txd");
  }
  Bytes data(4 * 2048, 0x55);
  std::copy(dictionary.begin(), dictionary.end(), data.begin() + 2048);
  std::fill(data.begin() + 2048 + static_cast<std::ptrdiff_t>(dictionary.size()), data.begin() + 3 * 2048, 0);
  return WriteArchiveOfKind(*archive, folder.Path("test.img"), folder.Path("test.dir"), data,
                            {NamedRecord(0, 1, "a.dff"), NamedRecord(1, 2, "road.txd")});
}

TEST(AuthoringSafety, FaultSweepLeavesTheDictionaryAllOldOrAllNew) {
  struct Target {
    const char* what;
    std::optional<TArchiveKind> archive;
    bool shrinks;  // the rewrite deletes a texture, else it adds one
    bool moves;    // the texture added passes the entry's sectors: the dictionary moves to the end
  };
  const Target targets[] = {
      {"a .txd file growing", std::nullopt, false, false},
      {"a .txd file shrinking", std::nullopt, true, false},
      {"a GTA3/VC archive growing inside its entry", TArchiveKind::akGTA3, false, false},
      {"a GTA3/VC archive growing past its entry", TArchiveKind::akGTA3, false, true},
      {"a GTA3/VC archive shrinking", TArchiveKind::akGTA3, true, false},
      {"a San Andreas archive growing inside its entry", TArchiveKind::akVER2, false, false},
      {"a San Andreas archive growing past its entry", TArchiveKind::akVER2, false, true},
      {"a San Andreas archive shrinking", TArchiveKind::akVER2, true, false},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.what);
    pictorn::TxdBuilder txd;
    txd.Add(pictorn::test::Pal8("road", 8, 8)).Add(pictorn::test::Rgba32("wall", 4, 4));
    const Bytes dictionary = txd.Build();
    const std::int64_t at = target.archive ? (HeaderSectors(*target.archive, 2) + 1) * 2048 : 0;
    auto build = [&](const TempFolder& folder) { return WriteTarget(folder, target.archive, dictionary); };
    const int side = target.moves ? 48 : 8;
    const pictorn::PictureRgba picture{NoisePicture(side, side, 2), {}};
    auto run = [&](const std::string& file) {
      pictorn::TDictionary d;
      d.FileName = file;
      d.BaseOffset = at;
      d.EndOffset = target.archive ? at + 2 * 2048 : -1;
      pictorn::TArchivePlace place;
      if (target.archive) place = pictorn::PlaceOf(ReadArchiveAsPictorn(file), 1);
      return pictorn::RewriteDictionary(d, target.archive ? &place : nullptr, [&](pictorn::TDictionaryParts& parts) {
        if (target.shrinks) return pictorn::DeleteTexture(parts, 0);
        return pictorn::AddTexture(parts, picture, {"new", pictorn::TLayout::k565});
      });
    };

    Bytes before, after, beforeImg;
    std::vector<std::string> names;
    int total = 0, writes = 0;
    {
      TempFolder folder;
      const std::string file = build(folder);
      before = ArchiveState(file);
      beforeImg = ReadAll(file);
      {
        FaultLayer counter(Mode::kCount, 0);
        ASSERT_TRUE(run(file));
        total = counter.counted();
      }
      after = ArchiveState(file);
      ASSERT_NE(before, after);
      if (target.archive) {
        ASSERT_EQ(after.size() > before.size(), target.moves);
      }
      names = Names(folder.Path(""));
    }
    {
      TempFolder folder;
      const std::string file = build(folder);
      writes = test_support::CountWrites([&] { run(file); });
    }
    for (Mode mode : {Mode::kFail, Mode::kCrash, Mode::kDiskFull}) {
      const int last = mode == Mode::kDiskFull ? writes + 1 : total + 1;
      for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE(test_support::FaultModeName(mode) + std::string(" at operation ") + std::to_string(n));
        TempFolder folder;
        const std::string file = build(folder);
        const auto [failed, hit] = test_support::RunUnderFault(mode, n, [&] { return static_cast<bool>(run(file)); });
        EXPECT_EQ(hit, n < last);
        // A failure that could not even put the old record back leaves the copy and its
        // journal for the recovery.
        const auto oldWithCopy = [&] {
          const Bytes img = ReadAll(file);
          return target.moves && img.size() > beforeImg.size() &&
                 std::equal(beforeImg.begin(), beforeImg.end(), img.begin()) &&
                 ReadArchiveAsPictorn(file).Entries[1].Offset == 1 + HeaderSectors(*target.archive, 2);
        };
        if (mode != Mode::kCrash) {
          const Bytes state = ArchiveState(file);
          EXPECT_TRUE(state == (failed ? before : after) || (failed && oldWithCopy()))
              << "a fault passed for success, or tore the file";
        }
        pictorn::RecoverInterruptedImport(file);
        const Bytes state = ArchiveState(file);
        // Coffrane opens what is left.
        if (target.archive) {
          coffrane::TGTA3Archive archive;
          EXPECT_EQ(coffrane::LoadArchive(file, archive), coffrane::TOpenResult::kOpened);
        }
        // After the recovery the archive is the old one, byte for byte (no copy of a
        // move left after its last entry), or the new one.
        EXPECT_TRUE(state == before || state == after) << "torn, or the copy of a move left behind";
        if (!failed) {
          EXPECT_TRUE(state == after);
        }
        // Every side file is gone, the leftover of a dictionary file's rewrite too.
        std::vector<std::string> now = Names(folder.Path(""));
        EXPECT_EQ(now, names) << "a side file was left";
      }
    }
  }
}

// A rewrite killed at each of its file operations (the process ends there, with no
// clean-up of any kind): after the next open's recovery the file is the old one or the
// new one byte for byte (a dictionary that moved to the end of its archive leaves no
// copy behind the old record), and nothing is left beside it.
TEST(AuthoringSafety, ARewriteKilledAnywhereLeavesTheOldFileOrTheNewOneAndNothingBeside) {
  struct Target {
    const char* what;
    std::optional<TArchiveKind> archive;
  };
  const Target targets[] = {
      {"a .txd file", std::nullopt},
      {"a GTA3/VC archive, the dictionary moving to its end", TArchiveKind::akGTA3},
      {"a San Andreas archive, the dictionary moving to its end", TArchiveKind::akVER2},
  };
  pictorn::TxdBuilder txd;
  txd.Add(pictorn::test::Pal8("road", 8, 8)).Add(pictorn::test::Rgba32("wall", 4, 4));
  const Bytes dictionary = txd.Build();
  for (const Target& target : targets) {
    SCOPED_TRACE(target.what);
    const auto build = [&](const TempFolder& folder) { return WriteTarget(folder, target.archive, dictionary); };
    const std::string index = target.archive ? "1" : "-1";
    const auto files = [&](const TempFolder& folder) {
      std::vector<std::string> names = Names(folder.Path(""));
#ifdef _WIN32
      // A killed program's folder lock file may stay (hidden and unlocked) until the
      // next lock of the folder removes it.
      std::erase(names, ".brindlecot-folder-lock~");
#endif
      return names;
    };
    Bytes before, after;
    std::vector<std::string> names;
    int total = 0;
    {
      TempFolder folder;
      const std::string file = build(folder);
      before = ArchiveState(file);
      names = files(folder);
      const test_support::ProgramRun run = test_support::RunProgram(REWRITE_KILLED, {file, index, "0"});
      ASSERT_EQ(run.code, 0) << run.err;
      total = std::stoi(run.out);
      after = ArchiveState(file);
      ASSERT_GT(after.size(), before.size());
    }
    ASSERT_GT(total, 3);
    for (int n = 1; n <= total; ++n) {
      SCOPED_TRACE("killed at operation " + std::to_string(n));
      TempFolder folder;
      const std::string file = build(folder);
      const test_support::ProgramRun run = test_support::RunProgram(REWRITE_KILLED, {file, index, std::to_string(n)});
      EXPECT_EQ(run.code, 9) << run.err;
      const platform::RecoveryOutcome recovery = pictorn::RecoverInterruptedImport(file);
      EXPECT_TRUE(recovery.kept.empty()) << recovery.KeptText();
      const Bytes state = ArchiveState(file);
      EXPECT_TRUE(state == before || state == after) << state.size() << " bytes";
      EXPECT_EQ(files(folder), names);
    }
  }
}

// The side file of a rewrite of a dictionary file that never finished (the program
// killed before its rename) goes at the next open's recovery and at the next rewrite,
// the file as it was; while another program holds the file's lock, as one does for the
// whole of its rewrite, the side file may be that program's and stays.
TEST(AuthoringSafety, ALeftoverRewriteSideFileGoesOnlyWhenNoOtherProgramHoldsTheLock) {
  TempFolder folder;
  pictorn::TxdBuilder txd;
  txd.Add(pictorn::test::Pal8("road", 8, 8));
  const Bytes dictionary = txd.Build();
  const std::string file = folder.Path("test.txd");
  WriteAll(file, dictionary);
  const std::string leftover = platform::DictionaryRewritePath(platform::ArchivePaths(file, {}).RealIMG());
  const Bytes half(dictionary.begin(), dictionary.begin() + static_cast<std::ptrdiff_t>(dictionary.size() / 2));
  const auto rename = [&] {
    pictorn::TDictionary d;
    d.FileName = file;
    return pictorn::RewriteDictionary(
        d, nullptr, [](pictorn::TDictionaryParts& parts) { return pictorn::RenameTexture(parts, 0, "lane"); });
  };
  WriteAll(leftover, half);
  {
    test_support::ChildProcess other(LOCK_HOLDER, {platform::ExtractFilePath(file), "exclusive"});
    ASSERT_EQ(other.ReadLine(), "1");
    EXPECT_FALSE(pictorn::RecoverInterruptedImport(file));
    EXPECT_TRUE(fs::exists(fs::path(leftover)));
    EXPECT_THROW(rename(), platform::InOutError);
    EXPECT_TRUE(fs::exists(fs::path(leftover)));
    EXPECT_EQ(ReadAll(leftover), half);
  }
  // The other program has ended: the open's recovery removes it, and says nothing.
  EXPECT_FALSE(pictorn::RecoverInterruptedImport(file));
  EXPECT_FALSE(fs::exists(fs::path(leftover)));
  EXPECT_EQ(ReadAll(file), dictionary);
  // And so does the next rewrite.
  WriteAll(leftover, half);
  ASSERT_TRUE(rename());
  EXPECT_FALSE(fs::exists(fs::path(leftover)));
  EXPECT_EQ(Names(folder.Path("")), (std::vector<std::string>{"test.txd"}));
}

}  // namespace
}  // namespace picture_test
