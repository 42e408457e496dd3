// A command given the records of an archive that another program changed since they
// were read (a window that keeps an archive open while coffrane-cli or another window
// works on it): under the lock the command finds the DIR or the IMG's length no longer
// what it was given, refuses with kArchiveChangedText and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "coffrane/archive/write_guard.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/archive_builder.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;

namespace {

TGTA3Archive Opened(const std::string& img) {
  TGTA3Archive archive;
  EXPECT_EQ(LoadArchive(img, archive), TOpenResult::kOpened);
  return archive;
}

// What another program does to the archive between the first one's open and its
// command: another command on its own record, or a plain change of a file.
struct Change {
  const char* what;
  std::function<void(const TempFolder&, const std::string& img)> run;
};

std::vector<Change> Changes(TArchiveKind kind) {
  std::vector<Change> changes = {
      {"an add",
       [](const TempFolder& f, const std::string& img) {
         WriteBytes(f / "added.dat", Bytes(3000, 'a'));
         TGTA3Archive other = Opened(img);
         ASSERT_TRUE(AddFiles(other, {f / "added.dat"}));
       }},
      {"a delete",
       [](const TempFolder&, const std::string& img) {
         TGTA3Archive other = Opened(img);
         ASSERT_TRUE(DeleteEntries(other, {1}));
       }},
      {"a rebuild",
       [](const TempFolder&, const std::string& img) {
         TGTA3Archive other = Opened(img);
         ASSERT_TRUE(DoRebuildArchive(other, 31));
       }},
      {"a rename",
       [](const TempFolder&, const std::string& img) {
         TGTA3Archive other = Opened(img);
         ASSERT_TRUE(RenameEntry(other, 0, "renamed.dat"));
       }},
      {"a replace after a rebuild",
       [](const TempFolder& f, const std::string& img) {
         TGTA3Archive other = Opened(img);
         ASSERT_TRUE(DoRebuildArchive(other, 32));
         WriteBytes(f / "other.bin", Bytes(100, 'o'));
         ASSERT_TRUE(ReplaceEntry(other, 2, f / "other.bin"));
       }},
      {"bytes appended to the IMG",
       [](const TempFolder&, const std::string& img) { WriteBytes(img, ReadBytes(img) + Bytes(2048, 'x')); }},
  };
  if (kind == TArchiveKind::kGTA3) {
    changes.push_back({"the DIR cut short", [](const TempFolder&, const std::string& img) {
                         const std::string dir = DirPathFor(img);
                         fs::resize_file(dir, fs::file_size(dir) - 32);
                       }});
  } else {
    // Another tool's header of one record fewer, the IMG as long as it was.
    changes.push_back({"the header's count lowered", [](const TempFolder&, const std::string& img) {
                         Bytes bytes = ReadBytes(img);
                         bytes[4] = static_cast<char>(bytes[4] - 1);
                         WriteBytes(img, bytes);
                       }});
  }
  return changes;
}

// Every command that reads or writes at the records it holds, on entry 0 of them; what
// it reads from or writes to lies in a folder of its own (sources).
struct Command {
  const char* what;
  std::function<CommandResult(TGTA3Archive&, const TempFolder&)> run;
};

std::vector<Command> Commands() {
  return {
      {"delete", [](TGTA3Archive& a, const TempFolder&) { return DeleteEntries(a, {0}); }},
      {"rebuild", [](TGTA3Archive& a, const TempFolder&) { return DoRebuildArchive(a, 77); }},
      {"replace",
       [](TGTA3Archive& a, const TempFolder& sources) {
         WriteBytes(sources / "mine.bin", Bytes(200, 'm'));
         return ReplaceEntry(a, 0, sources / "mine.bin");
       }},
      {"rename", [](TGTA3Archive& a, const TempFolder&) { return RenameEntry(a, 0, "mine.dat"); }},
      {"add",
       [](TGTA3Archive& a, const TempFolder& sources) {
         WriteBytes(sources / "mine.dat", Bytes(5000, 'm'));
         return AddFiles(a, {sources / "mine.dat"});
       }},
      {"extract", [](TGTA3Archive& a, const TempFolder& out) { return ExtractEntries(a, {0}, out.Folder()); }},
  };
}

TEST(ChangedArchive, EveryCommandOnRecordsReadBeforeAnotherProgramsChangeRefusesAndChangesNothing) {
  for (const TArchiveKind kind : kBothKinds)
    for (const Change& change : Changes(kind)) {
      for (const Command& command : Commands()) {
        SCOPED_TRACE(ArchiveKindName(kind) + ", " + command.what + " after " + change.what);
        TempFolder folder, sources;
        const TGTA3Archive built = BuildNumberedOf(kind, folder, 5);
        TGTA3Archive first = Opened(built.IMGFile);
        const std::vector<TDirEntry> held = first.Entries;
        change.run(folder, built.IMGFile);
        const ArchiveBytes changed = Snapshot(built);
        const std::vector<std::string> names = folder.Names();

        const CommandResult result = command.run(first, sources);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.refusal, kArchiveChangedText);
        EXPECT_TRUE(ArchiveChanged(result));
        // Nothing written: both files as the other program left them, no side file, no
        // extracted file, and the record as it was given.
        EXPECT_EQ(Snapshot(built), changed);
        EXPECT_EQ(folder.Names(), names);
        for (const std::string& name : sources.Names()) EXPECT_TRUE(name == "mine.bin" || name == "mine.dat") << name;
        EXPECT_EQ(first.Entries, held);
        // Read again, the same command works on the archive as it is now.
        TGTA3Archive again = Opened(built.IMGFile);
        EXPECT_TRUE(command.run(again, sources).ok);
      }
    }
}

// A DIR that another program removed since it was read: no command acts on the records
// it held. Delete refuses as it does for a DIR it cannot replace, the others raise
// "File not found" naming the DIR, and the IMG keeps its bytes.
TEST(ChangedArchive, ADirRemovedSinceItWasReadStopsEveryCommand) {
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.what);
    TempFolder folder, sources;
    const TGTA3Archive built = BuildNumbered(folder, 5);
    TGTA3Archive first = Opened(built.IMGFile);
    const Bytes img = ReadBytes(built.IMGFile);
    fs::remove(built.DIRFile);
    try {
      const CommandResult result = command.run(first, sources);
      EXPECT_EQ(std::string(command.what), "delete");
      EXPECT_EQ(result.refusal, kDirFileError);
    } catch (const platform::InOutError& e) {
      EXPECT_NE(std::string(command.what), "delete");
      EXPECT_EQ(e.code(), platform::io::kFileNotFound);
      EXPECT_EQ(e.path(), first.Paths.RealDIR());
    }
    EXPECT_EQ(ReadBytes(built.IMGFile), img);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"test.img"});
  }
}

// A replace by another program changes bytes inside one entry's sectors only: the
// records held are still the archive's, and the commands go on.
TEST(ChangedArchive, AReplaceByAnotherProgramLeavesTheRecordsValid) {
  for (const TArchiveKind kind : kBothKinds)
    for (const Command& command : Commands()) {
      SCOPED_TRACE(ArchiveKindName(kind) + ", " + command.what);
      TempFolder folder, sources;
      const TGTA3Archive built = BuildNumberedOf(kind, folder, 5);
      TGTA3Archive first = Opened(built.IMGFile);
      TGTA3Archive other = Opened(built.IMGFile);
      WriteBytes(sources / "other.bin", Bytes(100, 'o'));
      ASSERT_TRUE(ReplaceEntry(other, 1, sources / "other.bin"));
      EXPECT_TRUE(command.run(first, sources).ok);
      EXPECT_EQ(RecordsOf(built), first.Entries);
    }
}

// The named cases of a lost entry: nothing of what the other program did is undone.
TEST(ChangedArchive, NoCommandUndoesWhatAnotherProgramDid) {
  TempFolder folder;
  const TGTA3Archive built = BuildNumbered(folder, 4);
  TGTA3Archive window = Opened(built.IMGFile);
  // Added meanwhile: a rebuild from the old records would drop it with its data.
  WriteBytes(folder / "added.dat", Bytes(4096, 'a'));
  TGTA3Archive tool = Opened(built.IMGFile);
  ASSERT_TRUE(AddFiles(tool, {folder / "added.dat"}));
  EXPECT_TRUE(ArchiveChanged(DoRebuildArchive(window, 5)));
  ASSERT_EQ(ReadDirFile(built.DIRFile).size(), 5u);
  EXPECT_EQ(ReadDirFile(built.DIRFile).back().Name(), "added.dat");
  // Deleted meanwhile: a rebuild from the old records would bring it back.
  window = Opened(built.IMGFile);
  tool = Opened(built.IMGFile);
  ASSERT_TRUE(DeleteEntries(tool, {4}));
  EXPECT_TRUE(ArchiveChanged(DoRebuildArchive(window, 6)));
  EXPECT_EQ(ReadDirFile(built.DIRFile).size(), 4u);
  // Rebuilt meanwhile: a delete from the old records would leave records at the old
  // sectors, a replace write over other entries.
  window = Opened(built.IMGFile);
  tool = Opened(built.IMGFile);
  ASSERT_TRUE(DoRebuildArchive(tool, 7));
  const ArchiveBytes rebuilt = Snapshot(built);
  EXPECT_TRUE(ArchiveChanged(DeleteEntries(window, {0})));
  WriteBytes(folder / "r.bin", Bytes(2048, 'r'));
  EXPECT_TRUE(ArchiveChanged(ReplaceEntry(window, 3, folder / "r.bin")));
  EXPECT_EQ(Snapshot(built), rebuilt);
}

// After its own write a command's record holds what it wrote: the next command of the
// same record (the window's next one) goes on without reading the archive again.
TEST(ChangedArchive, ACommandsOwnWritesKeepItsRecordCurrent) {
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(ArchiveKindName(kind));
    TempFolder folder, sources;
    const TGTA3Archive built = BuildNumberedOf(kind, folder, 6);
    TGTA3Archive window = Opened(built.IMGFile);
    WriteBytes(sources / "a.dat", Bytes(3000, 'a'));
    WriteBytes(sources / "r.dat", Bytes(100, 'r'));
    const struct {
      const char* what;
      std::function<CommandResult()> run;
    } steps[] = {
        {"add", [&] { return AddFiles(window, {sources / "a.dat"}); }},
        {"delete",
         [&] {
           return DeleteEntries(window, {1, 3});
         }},
        {"rename", [&] { return RenameEntry(window, 0, "first"); }},
        {"replace", [&] { return ReplaceEntry(window, 0, sources / "r.dat"); }},
        {"rebuild", [&] { return DoRebuildArchive(window, 8); }},
        {"extract", [&] { return ExtractEntries(window, {0}, sources.Folder()); }},
        {"delete after the rebuild", [&] { return DeleteEntries(window, {0}); }},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      EXPECT_TRUE(step.run().ok);
      EXPECT_EQ(RecordsOf(built), window.Entries);
      EXPECT_EQ(window.DIRLength, static_cast<std::int64_t>(DirectoryBytes(built).size()));
      EXPECT_EQ(window.IMGLength, platform::FileSizeOf(built.IMGFile));
    }
  }
}

}  // namespace
