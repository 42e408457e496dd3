#include "coffrane/archive/archive_lock.h"

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

platform::FolderLock TryLockArchive(const std::string& imgPath, platform::FolderLock::Mode mode) {
  platform::FolderLock lock;
  lock.TryLock(platform::ExtractFilePath(imgPath), mode);
  return lock;
}

platform::FolderLock LockArchive(const std::string& imgPath, platform::FolderLock::Mode mode) {
  platform::FolderLock lock = TryLockArchive(imgPath, mode);
  if (!lock.held()) throw platform::InOutError(platform::io::kArchiveInUse);
  return lock;
}

}  // namespace coffrane
