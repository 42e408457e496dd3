/*
 * Replaces files through a flushed side file and a rename, and flushes folders so that new names
 * last. ReplaceFileAtomically runs WriteDurably, then the rename, then the folder flush. The quiet
 * variants swallow errors where an earlier result or failure must stand.
 */
#include "platform/core/atomic_save.h"

#include <vector>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

void WriteDurably(const std::string& path, const void* data, std::size_t size, const std::string& modelPath) {
  File file(path, OpenMode::kCreate);
  CopyPermissions(file, modelPath);
  if (size > 0) file.Write(data, size);
  // Flushed before any rename by the caller, or the new name could reach the disk ahead of its
  // bytes.
  file.Flush();
  file.Close();
}

void ReplaceFileAtomically(const std::string& path, const std::string& tempPath, const void* data, std::size_t size) {
  try {
    WriteDurably(tempPath, data, size, path);
    RenameFile(tempPath, path);
  } catch (...) {
    RemoveQuietly(tempPath);
    throw;
  }
  // Outside the try block: the new content is already in place, so nothing is left to undo.
  FlushFolderQuietly(path);
}

bool RemoveQuietly(const std::string& path) {
  try {
    if (FileExists(path)) DeleteFile(path);
  } catch (...) {
  }
  // Looks again instead of trusting the deletion, so a file that never existed also counts as
  // gone.
  return !FileExists(path);
}

void FlushFolderQuietly(const std::string& path) {
  try {
    FlushFolder(ExtractFilePath(path));
  } catch (...) {
  }
}

namespace {

// The folders of paths, each once, in the order they are first named.
std::vector<std::string> DistinctFolders(std::initializer_list<std::string> paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    std::string folder = ExtractFilePath(path);
    bool seen = false;
    for (const std::string& f : folders) seen = seen || f == folder;
    if (!seen) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

void FlushFoldersOf(std::initializer_list<std::string> paths) {
  for (const std::string& folder : DistinctFolders(paths)) FlushFolder(folder);
}

void FlushFoldersOfQuietly(std::initializer_list<std::string> paths) {
  for (const std::string& folder : DistinctFolders(paths)) {
    // Caught inside the loop, so one failing folder does not keep the later ones from being
    // flushed.
    try {
      FlushFolder(folder);
    } catch (...) {
    }
  }
}

}  // namespace platform
