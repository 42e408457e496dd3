#include "platform/core/atomic_save.h"

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

void WriteDurably(const std::string& path, const void* data, std::size_t size, const std::string& modelPath) {
  File file(path, OpenMode::kCreate);
  CopyPermissions(file, modelPath);
  if (size > 0) file.Write(data, size);
  file.Flush();
  file.Close();
}

void ReplaceFileAtomically(const std::string& path, const std::string& tempPath, const void* data,
                           std::size_t size) {
  try {
    WriteDurably(tempPath, data, size, path);
    RenameFile(tempPath, path);
  } catch (...) {
    RemoveQuietly(tempPath);
    throw;
  }
  FlushFolderQuietly(path);
}

bool RemoveQuietly(const std::string& path) {
  try {
    if (FileExists(path)) DeleteFile(path);
  } catch (...) {
  }
  return !FileExists(path);
}

void FlushFolderQuietly(const std::string& path) {
  try {
    FlushFolder(ExtractFilePath(path));
  } catch (...) {
  }
}

}  // namespace platform
