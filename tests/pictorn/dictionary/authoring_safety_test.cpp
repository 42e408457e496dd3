// A rewrite of a dictionary under faults placed at each of its file operations: a
// failure, a crash, a full disk. Afterwards (and after the next open's recovery) the
// file holds the whole old dictionary or the whole new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "coffrane/archive/open_archive.h"
#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/import_guard.h"
#include "platform/core/errors.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/support/fault_layer.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

namespace fs = std::filesystem;
using Mode = test_support::FaultMode;
using test_support::Crash;
using test_support::FaultLayer;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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
    auto build = [&](const TempFolder& folder) {
      if (!target.archive) {
        WriteAll(folder.Path("test.txd"), dictionary);
        return folder.Path("test.txd");
      }
      Bytes data(4 * 2048, 0x55);
      std::copy(dictionary.begin(), dictionary.end(), data.begin() + 2048);
      std::fill(data.begin() + 2048 + static_cast<std::ptrdiff_t>(dictionary.size()), data.begin() + 3 * 2048, 0);
      return WriteArchiveOfKind(*target.archive, folder.Path("test.img"), folder.Path("test.dir"), data,
                                {NamedRecord(0, 1, "a.dff"), NamedRecord(1, 2, "road.txd")});
    };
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

    Bytes before, after;
    std::vector<std::string> names;
    int total = 0, writes = 0;
    {
      TempFolder folder;
      const std::string file = build(folder);
      before = ReadAll(file);
      {
        FaultLayer counter(Mode::kCount, 0);
        ASSERT_TRUE(run(file));
        total = counter.counted();
      }
      after = ReadAll(file);
      ASSERT_NE(before, after);
      if (target.archive) {
        ASSERT_EQ(after.size() > before.size(), target.moves);
      }
      names = Names(folder.Path(""));
    }
    {
      TempFolder folder;
      const std::string file = build(folder);
      FaultLayer counter(Mode::kDiskFull, 1 << 30);
      run(file);
      writes = counter.counted();
    }
    for (Mode mode : {Mode::kFail, Mode::kCrash, Mode::kDiskFull}) {
      const int last = mode == Mode::kDiskFull ? writes + 1 : total + 1;
      for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE((mode == Mode::kFail    ? "fail"
                      : mode == Mode::kCrash ? "crash"
                                             : "disk full") +
                     std::string(" at operation ") + std::to_string(n));
        TempFolder folder;
        const std::string file = build(folder);
        bool failed = false, hit = false;
        {
          FaultLayer fault(mode, n);
          try {
            failed = !run(file);
          } catch (const platform::AppError&) {
            failed = true;
          } catch (const Crash&) {
            failed = true;
          }
          hit = fault.hit();
        }
        EXPECT_EQ(hit, n < last);
        // The old archive with the moved copy unreferenced after its last entry: what a
        // crash between the end of the copy's journal and the new record leaves, and a
        // failure that could not even put the old record back leaves for the recovery.
        const auto oldWithCopy = [&](const Bytes& state) {
          return target.moves && state.size() == after.size() &&
                 std::equal(before.begin(), before.end(), state.begin()) &&
                 ReadArchiveAsPictorn(file).Entries[1].Offset == 1 + HeaderSectors(*target.archive, 2);
        };
        if (mode != Mode::kCrash) {
          const Bytes state = ReadAll(file);
          EXPECT_TRUE(state == (failed ? before : after) || (failed && oldWithCopy(state)))
              << "a fault passed for success, or tore the file";
        }
        pictorn::RecoverInterruptedImport(file);
        const Bytes state = ReadAll(file);
        // Coffrane opens what is left.
        if (target.archive) {
          coffrane::TGTA3Archive archive;
          EXPECT_EQ(coffrane::LoadArchive(file, archive), coffrane::TOpenResult::kOpened);
        }
        // After the recovery only a crash may have left the unreferenced copy.
        EXPECT_TRUE(state == before || state == after || (mode == Mode::kCrash && oldWithCopy(state))) << "torn";
        if (!failed) {
          EXPECT_TRUE(state == after);
        }
        // What a crash may leave is the side file of the new content, never acted on and
        // replaced by the next rewrite; every other side file is gone.
        std::vector<std::string> now = Names(folder.Path(""));
        if (mode == Mode::kCrash)
          now.erase(std::remove_if(now.begin(), now.end(),
                                   [](const std::string& n) { return n.find(".rewrite") != std::string::npos; }),
                    now.end());
        EXPECT_EQ(now, names) << "a side file was left";
      }
    }
  }
}

}  // namespace
}  // namespace picture_test
