// What every command that writes an archive holds for the whole write, and an extract
// for the whole of its reads: the archive lock (the IMG's real folder and the IMG file
// itself), the check that the IMG and the DIR are two files, the one recovery of what
// an interrupted change left behind, and then, under the lock, the re-read of the DIR
// and of the IMG's length. A command acts on the records it was given (the archive as
// it was opened or as the command before left it); when another program has changed
// the archive since, those records may point at another entry's sectors, so the command
// is refused with kArchiveChangedText and nothing is written.
#pragma once

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"
#include "platform/archive/archive_lock.h"

namespace coffrane {

inline constexpr char kArchiveChangedText[] =
    "The archive has changed on disk since it was opened.\n\nOpen it again before changing or extracting from it.";

// Whether a command was refused because the archive changed on disk since it was read
// (the window then reads it again).
bool ArchiveChanged(const CommandResult& result);

class TWriteGuard {
 public:
  using Mode = platform::ArchiveLock::Mode;

  struct TRules {
    // The text the command refuses with while another program holds the lock; nullptr
    // raises io::kArchiveInUse ("Archive in use by another program") instead.
    const char* inUseRefusal = nullptr;
    // kShared for an extract: other extracts go on beside it. When something is left to
    // recover, the lock is changed to exclusive for the recovery (raising
    // io::kArchiveInUse when another program holds it), and kept so.
    Mode mode = Mode::kExclusive;
    // A DIR that cannot be opened or read now is left to the command, which refuses it
    // with its own text (delete's "Dir file error!"); else its failure is raised.
    bool unreadableDirLeftToCommand = false;
  };

  // Takes the lock without waiting, refuses (or raises, see TRules) while another
  // program holds it, raises io::kSameFile for an IMG and DIR that are one file,
  // finishes an interrupted change (a command that writes raises io::kUnfinishedChange
  // while the recovery keeps a side file it cannot bind), then compares the files with
  // what the archive record was read from: Entries, DIRLength and IMGLength. Inode
  // numbers are not compared (some file systems change them at every mount).
  TWriteGuard(const TGTA3Archive& archive, const TRules& rules);
  explicit TWriteGuard(const TGTA3Archive& archive) : TWriteGuard(archive, TRules{}) {}

  TWriteGuard(const TWriteGuard&) = delete;
  TWriteGuard& operator=(const TWriteGuard&) = delete;

  // Whether the command may go on: the lock is held and the files are as they were read.
  explicit operator bool() const { return refusal_.ok; }
  // The refusal otherwise: the in-use text, or kArchiveChangedText.
  const CommandResult& Refusal() const { return refusal_; }
  // The DIR could not be read (only with unreadableDirLeftToCommand): the command must
  // refuse before it writes.
  bool DirUnreadable() const { return dirUnreadable_; }
  // The files the command writes (ArchiveFilesOf).
  const platform::ArchivePaths& Files() const { return *files_; }
  const platform::ArchiveLock& Lock() const { return lock_; }

 private:
  platform::ArchiveLock lock_;
  const platform::ArchivePaths* files_ = nullptr;
  CommandResult refusal_;
  bool dirUnreadable_ = false;
};

}  // namespace coffrane
