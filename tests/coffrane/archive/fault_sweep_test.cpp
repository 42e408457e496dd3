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
  std::string kind = {};  // the archive's kind, set by Scenarios
};

// The first data sector of the kind's Gapped archive: after a San Andreas header's room.
std::int32_t Shift(TArchiveKind kind) { return kind == TArchiveKind::kSA ? 1 : 0; }

TGTA3Archive Gapped(TArchiveKind kind, const TempFolder& folder) {
  // Entries with a gap, an overlap, an empty entry and offsets out of order.
  const std::int32_t s = Shift(kind);
  const std::vector<EntrySpec> specs = {{"a.txd", s + 0, 2}, {"b.dff", s + 5, 3},  {"zero", s + 4, 0},
                                        {"c.col", s + 3, 1}, {"b-copy", s + 5, 3}, {"d", s + 9, 1}};
  if (kind == TArchiveKind::kSA) return BuildVer2Archive(folder, specs, s + 10);
  return BuildArchive(folder, specs, 10);
}

// A San Andreas archive whose header's room (one sector) is full: 63 entries of one
// sector each, so that one more record moves the first entry's data to the end.
TGTA3Archive FullRoom(const TempFolder& folder) {
  std::vector<EntrySpec> specs;
  for (int i = 0; i < 63; ++i) specs.push_back({"f" + std::to_string(i), 1 + i, 1});
  return BuildVer2Archive(folder, specs, 64);
}

// The records as the files hold them now.
std::vector<TDirEntry> RecordsOnDisk(const TGTA3Archive& archive) {
  if (archive.Kind == TArchiveKind::kGTA3) return ReadDirFile(archive.DIRFile);
  std::vector<TDirEntry> entries;
  std::string why;
  EXPECT_TRUE(ReadVer2File(archive.IMGFile, entries, why)) << why;
  return entries;
}

void WriteInput(const TempFolder& folder, const std::string& name, std::size_t size, char fill) {
  fs::create_directories(folder.path() / "in");
  WriteBytes(folder / ("in/" + name), Bytes(size, fill));
}

std::vector<Scenario> Scenarios(TArchiveKind kind) {
  std::vector<Scenario> list;
  const auto Gapped = [kind](const TempFolder& f) { return ::Gapped(kind, f); };
  const std::int32_t s = Shift(kind);
  list.push_back({"add",
                  [Gapped](const TempFolder& f) {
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
                  [Gapped](const TempFolder& f) {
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
                  [Gapped](const TempFolder& f) {
                    fs::create_directories(f.path() / "out");
                    return Gapped(f);
                  },
                  [](TGTA3Archive& a, const TempFolder& f) {
                    return ExtractEntries(a, {0, 1, 2, 3}, f / "out/").ok;
                  },
                  {},
                  false,
                  [s](const TempFolder& f) {
                    // Each output is either missing or whole.
                    const std::pair<const char*, Bytes> whole[] = {
                        {"a.txd", SectorBytes(s + 0) + SectorBytes(s + 1)},
                        {"b.dff", SectorBytes(s + 5) + SectorBytes(s + 6) + SectorBytes(s + 7)},
                        {"zero", ""},
                        {"c.col", SectorBytes(s + 3)},
                    };
                    for (const auto& [name, bytes] : whole)
                      if (fs::exists(f / (std::string("out/") + name))) {
                        EXPECT_EQ(ReadBytes(f / (std::string("out/") + name)), bytes) << name;
                      }
                  }});
  if (kind == TArchiveKind::kSA) {
    // The header's room grows: the first entry's data is copied to the end, then the
    // new header goes over its old sectors.
    list.push_back({"add that moves data",
                    [](const TempFolder& f) {
                      WriteInput(f, "grow.txd", 3000, 'g');
                      return FullRoom(f);
                    },
                    [](TGTA3Archive& a, const TempFolder& f) { return AddFiles(a, {f / "in/grow.txd"}).ok; },
                    {},
                    false,
                    {}});
  }
  for (Scenario& scenario : list) scenario.kind = ArchiveKindName(kind);
  return list;
}

std::vector<Scenario> AllScenarios() {
  std::vector<Scenario> all = Scenarios(TArchiveKind::kGTA3);
  for (Scenario& s : Scenarios(TArchiveKind::kSA)) all.push_back(std::move(s));
  return all;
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
  for (const Scenario& scenario : AllScenarios()) {
    SCOPED_TRACE(scenario.kind + " " + scenario.name);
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
          EXPECT_EQ(archive.Entries, RecordsOnDisk(archive));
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
  for (const Scenario& scenario : AllScenarios()) {
    const std::string& name = scenario.name;
    if (name != "rebuild" && name != "replace" && name != "add that moves data") continue;
    SCOPED_TRACE(scenario.kind + " " + scenario.name);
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
