// Every command under a fault-injecting layer: for every N until no fault is hit, the
// N-th file operation fails (once), or the process stops there as a crash would, or the
// disk is full from the N-th write on. Afterwards the archive must open and hold, byte
// for byte, its state before or after the command, and no temporary file may be left
// once the next command has succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/fault_layer.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;
using platform::FileOp;

namespace {

using Mode = test_support::FaultMode;
using test_support::Crash;

// Failures are raised with a code of no meaning of its own.
class FaultLayer : public test_support::FaultLayer {
 public:
  FaultLayer(Mode mode, int target) : test_support::FaultLayer(mode, target, 29) {}
};

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kCount: return "count";
    case Mode::kFail: return "fail";
    case Mode::kCrash: return "crash";
    case Mode::kDiskFull: return "disk full";
  }
  return "";
}

struct Scenario {
  std::string name;
  std::function<TGTA3Archive(const TempFolder&)> build;
  // The command, false when it refused; partial runs give further acceptable states
  // (an add of several files keeps the files it finished).
  std::function<bool(TGTA3Archive&, const TempFolder&)> run;
  std::vector<std::function<bool(TGTA3Archive&, const TempFolder&)>> partials;
  // A crash after an add's data but before its record leaves unreferenced sectors at
  // the IMG's end.
  bool tailAllowedAfterCrash = false;
  std::function<void(const TempFolder&)> checkOutputs;
};

TGTA3Archive Gapped(const TempFolder& folder) {
  // Entries with a gap, an overlap, an empty entry and offsets out of order.
  return BuildArchive(
      folder, {{"a.txd", 0, 2}, {"b.dff", 5, 3}, {"zero", 4, 0}, {"c.col", 3, 1}, {"b-copy", 5, 3}, {"d", 9, 1}}, 10);
}

void WriteInput(const TempFolder& folder, const std::string& name, std::size_t size, char fill) {
  fs::create_directories(folder.path() / "in");
  WriteBytes(folder / ("in/" + name), Bytes(size, fill));
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> list;
  list.push_back({"add",
                  [](const TempFolder& f) {
                    WriteInput(f, "new.txd", 5000, 'n');
                    WriteInput(f, "second.dff", 2048, 's');
                    return Gapped(f);
                  },
                  [](TGTA3Archive& a, const TempFolder& f) {
                    return AddFiles(a, {f / "in/new.txd", f / "in/second.dff"}).ok;
                  },
                  {[](TGTA3Archive& a, const TempFolder& f) { return AddFiles(a, {f / "in/new.txd"}).ok; }},
                  // A crash between the data and the records leaves nothing behind once
                  // the archive is opened again: the add's journal cuts the data off.
                  false,
                  {}});
  list.push_back({"rebuild",
                  Gapped,
                  [](TGTA3Archive& a, const TempFolder&) { return DoRebuildArchive(a, 4711).ok; },
                  {},
                  false,
                  {}});
  // Entry 0, whose sectors are its own: b.dff shares its sectors with b-copy, and a
  // replace of it is refused.
  list.push_back({"replace",
                  [](const TempFolder& f) {
                    WriteInput(f, "r.bin", 3000, 'r');
                    return Gapped(f);
                  },
                  [](TGTA3Archive& a, const TempFolder& f) { return ReplaceEntry(a, 0, f / "in/r.bin").ok; },
                  {},
                  false,
                  {}});
  list.push_back({"delete",
                  Gapped,
                  [](TGTA3Archive& a, const TempFolder&) {
                    return DeleteEntries(a, {1, 3, 5}).ok;
                  },
                  {},
                  false,
                  {}});
  list.push_back({"rename",
                  Gapped,
                  [](TGTA3Archive& a, const TempFolder&) { return RenameEntry(a, 3, "renamed.col").ok; },
                  {},
                  false,
                  {}});
  list.push_back({"extract",
                  [](const TempFolder& f) {
                    fs::create_directories(f.path() / "out");
                    return Gapped(f);
                  },
                  [](TGTA3Archive& a, const TempFolder& f) {
                    return ExtractEntries(a, {0, 1, 2, 3}, f / "out/").ok;
                  },
                  {},
                  false,
                  [](const TempFolder& f) {
                    // Each output is either missing or whole.
                    const std::pair<const char*, Bytes> whole[] = {
                        {"a.txd", SectorBytes(0) + SectorBytes(1)},
                        {"b.dff", SectorBytes(5) + SectorBytes(6) + SectorBytes(7)},
                        {"zero", ""},
                        {"c.col", SectorBytes(3)},
                    };
                    for (const auto& [name, bytes] : whole)
                      if (fs::exists(f / (std::string("out/") + name))) {
                        EXPECT_EQ(ReadBytes(f / (std::string("out/") + name)), bytes) << name;
                      }
                  }});
  return list;
}

bool HasUnreferencedTail(const ArchiveBytes& state, const ArchiveBytes& model) {
  return state.dir == model.dir && state.img.size() > model.img.size() &&
         state.img.compare(0, model.img.size(), model.img) == 0;
}

// Reopens the archive as the programs do, which finishes what was interrupted.
TGTA3Archive Reopen(const TGTA3Archive& archive) {
  TGTA3Archive reopened;
  EXPECT_EQ(LoadArchive(archive.IMGFile, reopened), TOpenResult::kOpened);
  return reopened;
}

TEST(FaultSweep, EveryCommandLeavesTheStateBeforeOrAfter) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    // A clean run: the states to accept and the number of operations to sweep over.
    std::vector<ArchiveBytes> accepted;
    int total = 0, writes = 0;
    std::vector<std::string> names;
    {
      TempFolder folder;
      TGTA3Archive archive = scenario.build(folder);
      accepted.push_back(Snapshot(archive));
      {
        FaultLayer counter(Mode::kCount, 0);
        ASSERT_TRUE(scenario.run(archive, folder));
        total = counter.counted();
      }
      {
        FaultLayer counter(Mode::kDiskFull, 1 << 30);
        TempFolder again;
        TGTA3Archive copy = scenario.build(again);
        scenario.run(copy, again);
        writes = counter.counted();
      }
      accepted.push_back(Snapshot(archive));
      names = folder.Names();
      ASSERT_GT(total, 0);
    }
    for (const auto& partial : scenario.partials) {
      TempFolder folder;
      TGTA3Archive archive = scenario.build(folder);
      partial(archive, folder);
      accepted.push_back(Snapshot(archive));
    }

    for (Mode mode : {Mode::kFail, Mode::kCrash, Mode::kDiskFull}) {
      const int last = mode == Mode::kDiskFull ? writes + 1 : total + 1;
      for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE(std::string(ModeName(mode)) + " at operation " + std::to_string(n));
        TempFolder folder;
        TGTA3Archive archive = scenario.build(folder);
        bool hit = false, failed = false;
        {
          FaultLayer fault(mode, n);
          try {
            failed = !scenario.run(archive, folder);
          } catch (const platform::AppError&) {
            failed = true;
          } catch (const Crash&) {
            failed = true;
          }
          hit = fault.hit();
        }
        EXPECT_EQ(hit, n < last) << "the sweep must reach every operation and end past the last";
        // The window keeps the records in memory: after a failure that it survives they
        // must still be the DIR's.
        if (mode != Mode::kCrash) {
          EXPECT_EQ(archive.Entries, ReadDirFile(archive.DIRFile));
        }

        TGTA3Archive reopened = Reopen(archive);
        const ArchiveBytes state = Snapshot(archive);
        bool ok = false;
        for (const ArchiveBytes& a : accepted)
          ok = ok || state == a ||
               (mode == Mode::kCrash && scenario.tailAllowedAfterCrash && HasUnreferencedTail(state, a));
        EXPECT_TRUE(ok) << "IMG " << state.img.size() << " bytes, DIR " << state.dir.size() << " bytes";
        // A fault that passes for success must have left the state after the command.
        if (!failed && mode != Mode::kCrash) {
          EXPECT_EQ(state, accepted[1]) << "a fault passed for success";
        }
        // Every output is whole or absent, also after a crash: an output takes its name
        // only once it is written.
        if (scenario.checkOutputs) scenario.checkOutputs(folder);
        EXPECT_EQ(folder.Names(), names) << "after reopening";

        // The next command succeeds and leaves nothing behind.
        ASSERT_FALSE(reopened.Entries.empty());
        ASSERT_TRUE(RenameEntry(reopened, 0, reopened.Entries[0].Name()));
        EXPECT_EQ(folder.Names(), names) << "after the next command";
      }
    }
  }
}

// A crash while recovering from a crash: the recovery is run again on the next open.
TEST(FaultSweep, RecoveryItselfSurvivesACrash) {
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.name != "rebuild" && scenario.name != "replace") continue;
    SCOPED_TRACE(scenario.name);
    TempFolder model;
    TGTA3Archive modelArchive = scenario.build(model);
    const ArchiveBytes before = Snapshot(modelArchive);
    int total = 0;
    {
      FaultLayer counter(Mode::kCount, 0);
      scenario.run(modelArchive, model);
      total = counter.counted();
    }
    const ArchiveBytes after = Snapshot(modelArchive);
    for (int n = 1; n <= total; ++n) {
      for (int m = 1;; ++m) {
        SCOPED_TRACE("crash at " + std::to_string(n) + ", then in recovery at " + std::to_string(m));
        TempFolder folder;
        TGTA3Archive archive = scenario.build(folder);
        {
          FaultLayer fault(Mode::kCrash, n);
          try {
            scenario.run(archive, folder);
          } catch (const Crash&) {
          } catch (const platform::AppError&) {
          }
        }
        bool hit;
        {
          FaultLayer fault(Mode::kCrash, m);
          try {
            RecoverArchive(archive.Paths);
          } catch (const Crash&) {
          } catch (const platform::AppError&) {
          }
          hit = fault.hit();
        }
        Reopen(archive);
        const ArchiveBytes state = Snapshot(archive);
        EXPECT_TRUE(state == before || state == after);
        if (!hit) break;
      }
    }
  }
}

}  // namespace
