/*
 * Takes and releases the folder's lock and the IMG's file lock as a pair, folder first, so that a
 * refusal of either leaves neither held.
 */
#include "platform/archive/archive_lock.h"

#include "platform/archive/archive_paths.h"
#include "platform/core/errors.h"

namespace platform {

bool ArchiveLock::TryChangeMode(Mode mode) {
  if (!folder_.held()) return false;
  // A refusal of either gives up both, so the caller loses the mode it had as well.
  if (folder_.TryLock({}, mode) && file_.TryLock({}, mode)) return true;
  Unlock();
  return false;
}

void ArchiveLock::Unlock() {
  file_.Unlock();
  folder_.Unlock();
}

ArchiveLock TryLockArchive(const ArchivePaths& paths, ArchiveLock::Mode mode) {
  ArchiveLock lock;
  // held() looks at the folder alone, so a refused file must release the folder too, or the lock
  // would pass for held.
  if (lock.folder_.TryLock(paths.Folder(), mode) && !lock.file_.TryLock(paths.RealIMG(), mode)) lock.Unlock();
  return lock;
}

ArchiveLock LockArchive(const ArchivePaths& paths, ArchiveLock::Mode mode) {
  ArchiveLock lock = TryLockArchive(paths, mode);
  if (!lock.held()) throw InOutError(io::kArchiveInUse);
  return lock;
}

ArchiveLock TryLockArchive(const std::string& imgPath, ArchiveLock::Mode mode) {
  return TryLockArchive(ArchivePaths(imgPath, {}), mode);
}

ArchiveLock LockArchive(const std::string& imgPath, ArchiveLock::Mode mode) {
  return LockArchive(ArchivePaths(imgPath, {}), mode);
}

}  // namespace platform
