/*
 * Locks an archive's folder without waiting and either reports a conflict through held() or raises
 * it; the path overloads build an ArchivePaths first.
 */
#include "platform/core/folder_lock.h"

#include "platform/core/archive_paths.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

FolderLock TryLockArchive(const ArchivePaths& paths, FolderLock::Mode mode) {
  FolderLock lock;
  // The result can be dropped, since held() tells the caller the same.
  lock.TryLock(paths.Folder(), mode);
  return lock;
}

FolderLock LockArchive(const ArchivePaths& paths, FolderLock::Mode mode) {
  FolderLock lock = TryLockArchive(paths, mode);
  // Reached on a conflicting lock; a folder that cannot be opened has already raised in TryLock.
  if (!lock.held()) throw InOutError(io::kArchiveInUse);
  return lock;
}

FolderLock TryLockArchive(const std::string& imgPath, FolderLock::Mode mode) {
  return TryLockArchive(ArchivePaths(imgPath, {}), mode);
}

FolderLock LockArchive(const std::string& imgPath, FolderLock::Mode mode) {
  return LockArchive(ArchivePaths(imgPath, {}), mode);
}

}  // namespace platform
