// Side files are bound to the bytes they protect, not to where the files lie on disk: a
// command stopped part-way leaves its side file, and then the archive's files are given
// new file numbers (copied away and renamed back, as a remount of some file systems
// does), copied with their folder, or restored over by a backup of the same length.
// Recovery finishes the first two as if nothing had happened, and keeps the third's
// side file, names it, writes nothing and lets no command write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/archive/rebuild_journal.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/fault_layer.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;
using platform::FileOp;

namespace {

using test_support::Crash;
using test_support::NthOn;
using test_support::StopAt;

struct Command {
  const char* what;
  std::function<TGTA3Archive(const TempFolder&)> build;
  std::function<void(TGTA3Archive&)> run;
  // Where the command stops, and where it stops before a restore over its files.
  std::function<std::function<bool(FileOp, const std::string&)>(const TGTA3Archive&)> stop, stopBeforeRestore;
  // The file a backup is restored over (by name in the archive's folder).
  std::function<std::string(const TGTA3Archive&)> restored;
};

std::vector<Command> Commands(const TempFolder& inputs) {
  WriteBytes(inputs / "r.bin", Bytes(3000, 'r'));
  auto img = [](const TGTA3Archive& a) { return a.Paths.RealIMG(); };
  std::vector<Command> list;
  // A replace stopped between its two writes into the entry: its first blocks new, the
  // rest old.
  list.push_back({"in-place undo of a replace",
                  [](const TempFolder& f) { return BuildNumbered(f, 4); },
                  [&inputs](TGTA3Archive& a) { ReplaceEntry(a, 1, inputs / "r.bin"); },
                  [](const TGTA3Archive& a) { return NthOn(FileOp::kWrite, a.Paths.RealIMG(), 2); },
                  {},
                  img});
  // A rebuild stopped with the new IMG complete and the new DIR about to go in: read
  // with the old DIR, the new IMG gives most entries other entries' bytes. Before the
  // restore it is stopped once the new DIR is in, while the old IMG is being removed.
  list.push_back(
      {"rebuild journal", [](const TempFolder& f) { return BuildNumbered(f, 6); },
       [](TGTA3Archive& a) { DoRebuildArchive(a, 4711); },
       [](const TGTA3Archive& a) { return NthOn(FileOp::kRename, platform::DirReplacementPath(a.Paths)); },
       [](const TGTA3Archive& a) { return NthOn(FileOp::kDelete, platform::RebuildTempPath(a.Paths.RealIMG(), 4711)); },
       img});
  // An add stopped with its data appended and its records not yet in the DIR.
  list.push_back({"add journal",
                  [](const TempFolder& f) { return BuildNumbered(f, 3); },
                  [&inputs](TGTA3Archive& a) { AddFiles(a, {inputs / "r.bin"}); },
                  [](const TGTA3Archive& a) { return NthOn(FileOp::kWrite, a.Paths.RealDIR()); },
                  {},
                  img});
  // A San Andreas add stopped with its data appended and its undo saved, about to write
  // its header: the undo and the add's journal both lie beside the IMG.
  const auto headerWrite = [](const TGTA3Archive& a) -> std::function<bool(FileOp, const std::string&)> {
    const std::string target = a.Paths.RealIMG(), undo = a.Paths.InPlaceUndo();
    return [target, undo](FileOp op, const std::string& path) {
      return op == FileOp::kWrite && path == target && fs::exists(undo);
    };
  };
  list.push_back({"San Andreas add journal and header undo",
                  [](const TempFolder& f) { return BuildNumberedOf(TArchiveKind::kSA, f, 3); },
                  [&inputs](TGTA3Archive& a) { AddFiles(a, {inputs / "r.bin"}); },
                  headerWrite,
                  {},
                  img});
  // A San Andreas delete stopped at the write of its shorter header.
  list.push_back({"San Andreas header undo of a delete",
                  [](const TempFolder& f) { return BuildNumberedOf(TArchiveKind::kSA, f, 4); },
                  [](TGTA3Archive& a) { DeleteEntries(a, {1}); },
                  headerWrite,
                  {},
                  img});
  return list;
}

// Gives every file of the folder a new file number, keeping its bytes: copied away and
// renamed back.
void Renumber(const TempFolder& folder) {
  for (const std::string& name : folder.Names()) {
    const fs::path file = folder.path() / name;
    const fs::path copy = folder.path() / (name + ".copy");
    fs::copy_file(file, copy);
    fs::rename(copy, file);
  }
}

// The folder's files and their bytes.
std::map<std::string, Bytes> Contents(const TempFolder& folder) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : folder.Names()) files[name] = ReadBytes(folder.path() / name);
  return files;
}

TEST(SideFileBinding, RenumberedAndCopiedFilesRecoverAndRestoredOnesKeepTheSideFile) {
  enum class Treatment { kRenumbered, kCopiedWithFolder, kRestoredOver };
  const std::pair<Treatment, const char*> treatments[] = {
      {Treatment::kRenumbered, "renumbered"},
      {Treatment::kCopiedWithFolder, "copied with its folder"},
      {Treatment::kRestoredOver, "restored over by a same-length backup"},
  };
  TempFolder inputs;
  for (const Command& command : Commands(inputs)) {
    for (const auto& [treatment, how] : treatments) {
      SCOPED_TRACE(std::string(command.what) + ", " + how);
      TempFolder folder;
      TGTA3Archive archive = command.build(folder);
      const ArchiveBytes before = Snapshot(archive);
      const std::vector<std::string> names = folder.Names();
      {
        const bool forRestore = treatment == Treatment::kRestoredOver && command.stopBeforeRestore;
        StopAt stop((forRestore ? command.stopBeforeRestore : command.stop)(archive));
        try {
          command.run(archive);
        } catch (const Crash&) {
        }
        ASSERT_TRUE(stop.stopped());
      }
      ASSERT_GT(folder.Names().size(), names.size()) << "no side file was left";

      TempFolder copy;
      const TempFolder* at = &folder;
      if (treatment == Treatment::kRenumbered) Renumber(folder);
      if (treatment == Treatment::kCopiedWithFolder) {
        for (const std::string& name : folder.Names()) fs::copy_file(folder.path() / name, copy.path() / name);
        at = &copy;
      }
      if (treatment == Treatment::kRestoredOver) {
        // The backup differs in every byte, the side files' region too.
        const std::string target = command.restored(archive);
        Bytes backup = ReadBytes(target);
        // A San Andreas backup keeps its mark and its count: it is still one.
        const std::size_t kept = backup.compare(0, 4, "VER2") == 0 ? 8 : 0;
        for (std::size_t i = kept; i < backup.size(); ++i) backup[i] = static_cast<char>(backup[i] ^ 0x5C);
        WriteBytes(target, backup);
      }
      const auto leftBehind = Contents(*at);

      TGTA3Archive opened;
      platform::RecoveryOutcome recovery;
      ASSERT_EQ(LoadArchive(at->Path("test.img"), opened, &recovery), TOpenResult::kOpened);
      if (treatment != Treatment::kRestoredOver) {
        EXPECT_TRUE(recovery.recovered);
        EXPECT_TRUE(recovery.kept.empty());
        EXPECT_EQ(Snapshot(opened), before) << "the archive is not as it was before the command";
        EXPECT_EQ(at->Names(), names) << "a side file is left";
        EXPECT_TRUE(RenameEntry(opened, 0, "renamed"));
        continue;
      }
      // Nothing written, nothing deleted; each side file named; every write refused.
      EXPECT_FALSE(recovery.recovered);
      EXPECT_EQ(Contents(*at), leftBehind);
      ASSERT_FALSE(recovery.kept.empty());
      const std::string report = RecoveryReport(opened.IMGFile, recovery);
      for (const std::string& kept : recovery.kept) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
        EXPECT_NE(report.find(kept), std::string::npos) << report;
      }
      try {
        RenameEntry(opened, 0, "renamed");
        ADD_FAILURE() << "written over kept side files";
      } catch (const platform::InOutError& e) {
        EXPECT_EQ(e.code(), platform::io::kUnfinishedChange);
        EXPECT_EQ(std::string(e.what()).find(recovery.kept.front()) != std::string::npos, true) << e.what();
      }
      EXPECT_EQ(Contents(*at), leftBehind);
    }
  }
}

}  // namespace
