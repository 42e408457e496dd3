// The journal of a move of one entry's data to the end of an archive, read by the one
// recovery: while the directory is the old one the copy is cut off, once it is the one
// the move names the journal just goes, and a directory of any other bytes keeps the
// journal (and the copy) for the user to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive/add_journal.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/checksum.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/file.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using Bytes = std::string;

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A record of 32 bytes: its first sector and its size in sectors, then its name.
Bytes Record(std::uint32_t offset, std::uint32_t size, const char* name) {
  Bytes r(32, '\0');
  PutU32(r, 0, offset);
  PutU32(r, 4, size);
  std::copy(name, name + std::strlen(name), r.begin() + 8);
  return r;
}

TEST(MoveJournal, TheRecoveryCutsTheCopyOnlyWhileTheDirectoryIsTheOldOne) {
  enum class Directory { kOld, kMoved, kOther };
  struct Case {
    const char* what;
    bool header;  // the archive holds its directory in the IMG
    Directory directory;
    bool cut;          // the copy is cut off
    bool journalKept;  // and named by the recovery
  };
  const Case cases[] = {
      {"a DIR as before the move", false, Directory::kOld, true, false},
      {"a DIR as the move leaves it", false, Directory::kMoved, false, false},
      {"a DIR another tool changed", false, Directory::kOther, false, true},
      {"a header as before the move", true, Directory::kOld, true, false},
      {"a header as the move leaves it", true, Directory::kMoved, false, false},
      {"a header another tool changed", true, Directory::kOther, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder;
    // Two entries of a sector each after the directory's sector; the second one moves to
    // sector 3, after the archive's last.
    const auto directoryOf = [&](std::uint32_t second, const char* name) {
      Bytes records = Record(1, 1, "a.dff") + Record(second, 1, name);
      if (!c.header) return records;
      Bytes header = "VER2" + Bytes(4, '\0');
      PutU32(header, 4, 2);
      return header + records;
    };
    const Bytes oldDirectory = directoryOf(2, "b.txd");
    const Bytes moved = directoryOf(3, "b.txd");
    Bytes img(3 * 2048, 'x');
    if (c.header) std::copy(oldDirectory.begin(), oldDirectory.end(), img.begin());
    const std::string imgPath = folder.Path("test.img"), dirPath = c.header ? "" : folder.Path("test.dir");
    test_support::WriteFileBytes(imgPath, img);
    if (!c.header) test_support::WriteFileBytes(dirPath, oldDirectory);
    const ArchivePaths paths(imgPath, dirPath);
    {
      File file(imgPath, OpenMode::kReadWrite);
      BeginMoveJournal(paths, file, c.header ? static_cast<std::int64_t>(oldDirectory.size()) : 0,
                       ChecksumOf(moved.data(), moved.size()));
      const Bytes copy(2048, 'c');
      file.Seek(3 * 2048);
      file.Write(copy.data(), copy.size());
      file.Flush();
      // The directory as the crash left it.
      const Bytes now = c.directory == Directory::kOld     ? oldDirectory
                        : c.directory == Directory::kMoved ? moved
                                                           : directoryOf(2, "c.txd");
      if (c.header) {
        file.Seek(0);
        file.Write(now.data(), now.size());
        file.Flush();
      }
      file.Close();
      if (!c.header) test_support::WriteFileBytes(dirPath, now);
    }
    const RecoveryOutcome outcome = RecoverArchive(paths);
    EXPECT_EQ(FileSizeOf(imgPath), c.cut ? 3 * 2048 : 4 * 2048);
    EXPECT_EQ(FileExists(AddJournalPath(paths)), c.journalKept);
    EXPECT_EQ(outcome.kept.size(), c.journalKept ? 1u : 0u);
    EXPECT_EQ(outcome.recovered, !c.journalKept);
  }
}

}  // namespace
}  // namespace platform
