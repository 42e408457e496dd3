#include "platform/core/folder_lock.h"

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

FolderLock TryLockArchive(const std::string& imgPath, FolderLock::Mode mode) {
  FolderLock lock;
  lock.TryLock(ExtractFilePath(RealPath(imgPath)), mode);
  return lock;
}

FolderLock LockArchive(const std::string& imgPath, FolderLock::Mode mode) {
  FolderLock lock = TryLockArchive(imgPath, mode);
  if (!lock.held()) throw InOutError(io::kArchiveInUse);
  return lock;
}

}  // namespace platform
