#include "coffrane/archive/atomic_file.h"

#include <sys/stat.h>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

void CopyPermissions(int fd, const std::string& modelPath) {
  // Only a regular file's bits: a DIR that was a link to a device must not hand its
  // 0666 on.
  struct stat model {};
  if (!modelPath.empty() && ::stat(modelPath.c_str(), &model) == 0 && S_ISREG(model.st_mode))
    ::fchmod(fd, model.st_mode & 07777);
}

void WriteDurably(const std::string& path, const void* data, std::size_t size, const std::string& modelPath) {
  platform::File file(path, platform::OpenMode::kCreate);
  CopyPermissions(file.fd(), modelPath);
  if (size > 0) file.Write(data, size);
  file.Flush();
  file.Close();
}

void ReplaceFileAtomically(const std::string& path, const std::string& tempPath, const void* data,
                           std::size_t size) {
  try {
    WriteDurably(tempPath, data, size, path);
    platform::RenameFile(tempPath, path);
  } catch (...) {
    RemoveQuietly(tempPath);
    throw;
  }
  // The new content is in place. Should the folder not flush, the rename may still be
  // lost to a power failure, which leaves the old content: either way one of the two.
  FlushFolderQuietly(path);
}

bool RemoveQuietly(const std::string& path) {
  try {
    if (platform::FileExists(path)) platform::DeleteFile(path);
  } catch (...) {
  }
  return !platform::FileExists(path);
}

void FlushFolderQuietly(const std::string& path) {
  try {
    platform::FlushFolder(platform::ExtractFilePath(path));
  } catch (...) {
  }
}

}  // namespace coffrane
