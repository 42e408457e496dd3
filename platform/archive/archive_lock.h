// The archive lock: the lock that keeps two programs (two copies of Coffrane, Coffrane
// and coffrane-cli, Pictorn importing into an archive or a dictionary file) from working
// on one archive at once. It is the lock of the IMG's real folder (its symlinks
// resolved, so that every path to one archive takes the same lock), because the IMG and
// the DIR are replaced by rename and the side files live there too; so archives that
// share a folder share the lock. Beside it the IMG file itself is locked (when it
// exists), so that two folders holding hard links of one IMG are one archive to the
// lock as well. A dictionary file outside an archive is locked the same way, by its
// folder and itself. The folder is taken first, then the file; a lock is held only with
// both.
//
// Every command that writes holds it exclusively for the whole command, and the
// recovery of an interrupted change holds it too; an extract holds it shared. Opening
// and listing an archive, and reading textures out of it, take no lock.
#pragma once

#include <string>

#include "platform/core/folder_lock.h"

namespace platform {

class ArchivePaths;

class ArchiveLock {
 public:
  using Mode = FolderLock::Mode;

  ArchiveLock() = default;
  ArchiveLock(ArchiveLock&&) noexcept = default;
  ArchiveLock& operator=(ArchiveLock&&) noexcept = default;

  // Whether the lock is held (TryLockArchive returns one that is not while another
  // program holds it).
  bool held() const { return folder_.held(); }

  // Changes the mode of the lock held (the folder's and the file's), without waiting;
  // false, holding nothing, when another program holds it in a conflicting mode.
  bool TryChangeMode(Mode mode);

  void Unlock();

 private:
  friend ArchiveLock TryLockArchive(const ArchivePaths& paths, Mode mode);
  FolderLock folder_;
  FileLock file_;
};

// TryLockArchive takes the lock without waiting; the lock returned is not held when
// another program holds it. LockArchive raises InOutError io::kArchiveInUse ("Archive in
// use by another program") then. The paths' real folder is resolved once (ArchivePaths);
// a bare IMG path is resolved here.
ArchiveLock TryLockArchive(const ArchivePaths& paths, ArchiveLock::Mode mode = ArchiveLock::Mode::kExclusive);
ArchiveLock LockArchive(const ArchivePaths& paths, ArchiveLock::Mode mode = ArchiveLock::Mode::kExclusive);
ArchiveLock TryLockArchive(const std::string& imgPath, ArchiveLock::Mode mode = ArchiveLock::Mode::kExclusive);
ArchiveLock LockArchive(const std::string& imgPath, ArchiveLock::Mode mode = ArchiveLock::Mode::kExclusive);

}  // namespace platform
