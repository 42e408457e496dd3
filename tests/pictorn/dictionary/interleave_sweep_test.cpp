// Pictorn's import and Coffrane's commands on one archive, one stopped part-way and the
// other run after it: the import stops (or fails) at every file operation in turn and
// then each Coffrane command runs, and the other way round. Both programs had the
// archive open before. Afterwards, once Coffrane has opened the archive again, every
// entry holds its bytes from before or after the command, the texture is all old or all
// new, nothing is left beside the archive, and what reported success is in.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/archive/recovery.h"
#include "platform/core/errors.h"
#include "tests/pictorn/dictionary/archive_fixture.h"

namespace picture_test {
namespace {

using pictorn::TransferResult;
using platform::FileOp;

using Entries = std::map<std::string, Bytes>;

// Keys the entries by name, so two archives compare equal when names and bytes agree, wherever the
// entries lie and in whatever order. The models depend on this, as they are compared with archives
// that took another path to the same contents.
Entries EntryMap(const std::string& img) {
  Entries map;
  for (auto& [name, bytes] : EntryBytes(img)) map[name] = std::move(bytes);
  return map;
}

using Mode = test_support::FaultMode;
using test_support::FaultLayer;

// The 128 x 32 picture serves purely as a source of bytes: the texture takes the first 4 * 32 * 32
// = 4096 of them, four for each of its 32 x 32 pixels.
TextureSpec Wall() {
  pictorn::Picture24 noise = NoisePicture(32 * 4, 32, 3);
  return {"wall", 32, 32, k32Bit, Raster32(Bytes(noise.Pixels.begin(), noise.Pixels.begin() + 4 * 32 * 32))};
}

struct CoffraneCommand {
  const char* what;
  // False when the command refused.
  std::function<bool(coffrane::TGTA3Archive&, const TempFolder& inputs)> run;
};

// The indices follow the order in which Build lists the entries: 1 is a.dat, 2 is b.dat and 3 is
// c.dat. None is 0, the dictionary, so command and import change different entries and their
// effects can be told apart.
std::vector<CoffraneCommand> Commands() {
  return {
      {"add",
       [](coffrane::TGTA3Archive& a, const TempFolder& in) {
         // No result is looked at here, so true means just that nothing was thrown; whether the
         // file went in shows when the entries are compared with the models.
         coffrane::AddFiles(a, {in.Path("new.dff")});
         return true;
       }},
      {"rebuild", [](coffrane::TGTA3Archive& a, const TempFolder&) { return coffrane::DoRebuildArchive(a, 4711).ok; }},
      {"replace", [](coffrane::TGTA3Archive& a,
                     const TempFolder& in) { return coffrane::ReplaceEntry(a, 2, in.Path("r.bin")).ok; }},
      {"delete", [](coffrane::TGTA3Archive& a, const TempFolder&) { return coffrane::DeleteEntries(a, {3}).ok; }},
      {"rename",
       [](coffrane::TGTA3Archive& a, const TempFolder&) { return coffrane::RenameEntry(a, 1, "renamed.dat").ok; }},
  };
}

class InterleaveSweep : public testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a hook left set cannot reach the next test's
  // file operations.
  void TearDown() override { platform::SetFileFaultHook(nullptr); }

  // The archive (the dictionary first, a gap, three entries) and the inputs.
  std::string Build(const TempFolder& folder, const TempFolder& inputs) const {
    WriteAll(inputs.Path("new.dff"), Bytes(5000, 'n'));
    WriteAll(inputs.Path("r.bin"), Bytes(3000, 'r'));
    pictorn::WriteBmpFile(inputs.Path("in.bmp"), NoisePicture(32, 32, 8));
    // Positions count in sectors of 2048 bytes. With a dictionary of 3 sectors, sector 3 is the
    // gap, a.dat is at 4, b.dat at 5 and 6, and c.dat at 7.
    const auto sectors = static_cast<std::uint32_t>(dictionary_.size() / 2048);
    return WriteArchive(folder, {{"road.txd", 0, dictionary_},
                                 {"a.dat", sectors + 1, Sectors(1, 'a')},
                                 {"b.dat", sectors + 2, Sectors(2, 'b')},
                                 {"c.dat", sectors + 4, Sectors(1, 'c')}});
  }
  static coffrane::TGTA3Archive Opened(const std::string& img) {
    coffrane::TGTA3Archive archive;
    EXPECT_EQ(coffrane::LoadArchive(img, archive), coffrane::TOpenResult::kOpened);
    return archive;
  }
  // The dictionary's place comes from the info passed in, not from the archive as it is now, so a
  // caller can import with a directory read before the other program's change.
  TransferResult Import(const std::string& img, const pictorn::TArcInfo& info, const TempFolder& inputs) const {
    return ImportInto(img, FindDictionary(info, "road.txd", built_), inputs.Path("in.bmp"));
  }

  // The entries after nothing, the import alone, the command alone and both.
  struct Models {
    Entries before, imported, commanded, both;
  };
  Models ModelsOf(const CoffraneCommand& command) const {
    Models m;
    // The bits of the counter choose the steps: bit 0 the import, bit 1 the command, so 3 runs
    // both, import first. Each round builds its own archive, and because Build gives the same
    // contents each time, the results can stand for archives built later.
    for (int which = 0; which < 4; ++which) {
      TempFolder folder, inputs;
      const std::string img = Build(folder, inputs);
      if (which & 1) {
        EXPECT_EQ(Import(img, ReadAsPictorn(img), inputs), TransferResult::kDone);
      }
      if (which & 2) {
        coffrane::TGTA3Archive archive = Opened(img);
        EXPECT_TRUE(command.run(archive, inputs));
      }
      (which == 0 ? m.before : which == 1 ? m.imported : which == 2 ? m.commanded : m.both) = EntryMap(img);
    }
    return m;
  }

  // Coffrane opens the archive again: nothing may be left to finish or kept, and the
  // folder holds the archive alone.
  static void CheckReopened(const std::string& img, const TempFolder& folder) {
    coffrane::TGTA3Archive reopened;
    platform::RecoveryOutcome recovery;
    ASSERT_EQ(coffrane::LoadArchive(img, reopened, &recovery), coffrane::TOpenResult::kOpened);
    EXPECT_TRUE(recovery.kept.empty()) << recovery.KeptText();
    // The exact list works because the inputs are kept in a folder of their own.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"gta3.dir", "gta3.img"})) << "a side file is left";
  }

  BuiltDictionary built_ = BuildDictionary({Wall()});
  // Rounds up to whole sectors with zeros: 4300 bytes become 6144, while 4096 stay 4096. It reads
  // built_, which must therefore stay declared before it.
  Bytes dictionary_ = [this] {
    Bytes b = built_.bytes;
    b.resize((b.size() + 2047) / 2048 * 2048, 0);
    return b;
  }();
};

TEST_F(InterleaveSweep, AnImportStoppedAtEveryOperationThenEachCoffraneCommand) {
  int total = 0;
  {
    TempFolder folder, inputs;
    const std::string img = Build(folder, inputs);
    const pictorn::TArcInfo info = ReadAsPictorn(img);
    // Set up after the archive was read, so that counting starts with the import's own operations,
    // as it does for the faults below.
    FaultLayer counter(Mode::kCount, 0);
    ASSERT_EQ(Import(img, info, inputs), TransferResult::kDone);
    total = counter.counted();
  }
  // With a total of 0 the loops below would do nothing and the test would pass without checking
  // anything.
  ASSERT_GT(total, 0);
  for (const CoffraneCommand& command : Commands()) {
    SCOPED_TRACE(command.what);
    const Models m = ModelsOf(command);
    for (Mode mode : {Mode::kFail, Mode::kCrash}) {
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(std::string(mode == Mode::kFail ? "import failing" : "import stopped") + " at operation " +
                     std::to_string(n));
        TempFolder folder, inputs;
        const std::string img = Build(folder, inputs);
        // Both programs have the archive open.
        const pictorn::TArcInfo info = ReadAsPictorn(img);
        // Opened before the import on purpose: the command later runs on a directory loaded before
        // the archive changed.
        coffrane::TGTA3Archive archive = Opened(img);
        bool imported = false;
        {
          // The fault lives in this block alone, so the command after it runs undisturbed.
          FaultLayer fault(mode, n);
          try {
            imported = Import(img, info, inputs) == TransferResult::kDone;
          } catch (const platform::AppError&) {
          } catch (const Crash&) {
          }
          // Each n lies within the counted total, so a fault that was not reached means this run
          // took fewer operations than the counted one.
          EXPECT_TRUE(fault.hit());
        }
        bool done = false;
        try {
          done = command.run(archive, inputs);
        } catch (const platform::AppError& e) {
          ADD_FAILURE() << "the command failed after the import: " << e.what();
        }
        EXPECT_TRUE(done);
        // Must come before the entries are read: opening is where recovery happens, and the
        // comparison is about the state after it.
        CheckReopened(img, folder);
        const Entries state = EntryMap(img);
        if (imported) {
          EXPECT_TRUE(state == m.both) << "the import or the command is lost";
        } else {
          // An import that did not report success may still have passed the point where its change
          // holds, so both outcomes are accepted, but no mixture of them.
          EXPECT_TRUE(state == m.commanded || state == m.both) << "an entry or the texture is torn";
        }
      }
    }
  }
}

TEST_F(InterleaveSweep, EachCoffraneCommandStoppedAtEveryOperationThenAnImport) {
  for (const CoffraneCommand& command : Commands()) {
    SCOPED_TRACE(command.what);
    const Models m = ModelsOf(command);
    // Counted afresh for each command, since their numbers of file operations may differ.
    int total = 0;
    {
      TempFolder folder, inputs;
      const std::string img = Build(folder, inputs);
      coffrane::TGTA3Archive archive = Opened(img);
      FaultLayer counter(Mode::kCount, 0);
      ASSERT_TRUE(command.run(archive, inputs));
      total = counter.counted();
    }
    ASSERT_GT(total, 0);
    for (Mode mode : {Mode::kFail, Mode::kCrash}) {
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(std::string(mode == Mode::kFail ? "command failing" : "command stopped") + " at operation " +
                     std::to_string(n));
        TempFolder folder, inputs;
        const std::string img = Build(folder, inputs);
        // Read before the command, so its place for the dictionary may be out of date by the time
        // of the import.
        const pictorn::TArcInfo info = ReadAsPictorn(img);
        coffrane::TGTA3Archive archive = Opened(img);
        bool commanded = false;
        {
          FaultLayer fault(mode, n);
          try {
            commanded = command.run(archive, inputs);
          } catch (const platform::AppError&) {
          } catch (const Crash&) {
          }
          EXPECT_TRUE(fault.hit());
        }
        // The import recovers what the command left, then either goes in or finds the
        // dictionary moved since Pictorn read the archive.
        TransferResult result = TransferResult::kDictionaryChanged;
        try {
          result = Import(img, info, inputs);
        } catch (const platform::AppError& e) {
          ADD_FAILURE() << "the import failed after the command: " << e.what();
        }
        EXPECT_TRUE(result == TransferResult::kDone || result == TransferResult::kDictionaryChanged)
            << static_cast<int>(result);
        CheckReopened(img, folder);
        const Entries state = EntryMap(img);
        const bool imported = result == TransferResult::kDone;
        std::set<const Entries*> accepted;
        if (!commanded) accepted.insert(imported ? &m.imported : &m.before);
        // The command's effect is accepted even when it reported no success, as it may have been
        // stopped after its change held. For example, a stopped command and a finished import
        // allow imported or both, while a command that reported success allows one model alone.
        accepted.insert(imported ? &m.both : &m.commanded);
        bool ok = false;
        for (const Entries* a : accepted) ok = ok || state == *a;
        EXPECT_TRUE(ok) << "an entry or the texture is torn, or what reported success is lost";
      }
    }
  }
}

}  // namespace
}  // namespace picture_test
