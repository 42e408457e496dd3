#include "coffrane/archive/archive_lock.h"

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

TArchiveFiles ArchiveFilesOf(const std::string& imgPath, const std::string& dirPath) {
  TArchiveFiles files{platform::RealPath(imgPath), platform::RealPath(dirPath)};
  if (files.IMG == files.DIR || platform::SameFile(files.IMG, files.DIR))
    throw platform::InOutError(platform::io::kSameFile, dirPath);
  return files;
}

platform::FolderLock TryLockArchive(const std::string& imgPath, platform::FolderLock::Mode mode) {
  platform::FolderLock lock;
  lock.TryLock(platform::ExtractFilePath(platform::RealPath(imgPath)), mode);
  return lock;
}

platform::FolderLock LockArchive(const std::string& imgPath, platform::FolderLock::Mode mode) {
  platform::FolderLock lock = TryLockArchive(imgPath, mode);
  if (!lock.held()) throw platform::InOutError(platform::io::kArchiveInUse);
  return lock;
}

}  // namespace coffrane
