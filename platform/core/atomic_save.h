// Replacing a file's whole content so that a failure or a crash at any moment leaves
// either the old content or the new one: the new bytes go to a side file in the same
// folder, are flushed, and the side file is renamed over the old one; then the folder
// is flushed so that the rename itself is durable. The archive commands, the registry
// store and the desktop integration all save through here.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

namespace platform {

// Writes size bytes as the new content of path through the side file tempPath (which
// is created or truncated, and is gone again when this returns, on success or
// failure). The new file keeps the permission bits of the file it replaces. A folder
// that does not flush after the rename is not a failure: the rename may then be lost
// to a power failure, which leaves the old content, so either way one of the two.
void ReplaceFileAtomically(const std::string& path, const std::string& tempPath, const void* data, std::size_t size);

// Creates (or truncates) path, writes the bytes, makes them durable and closes it.
// When modelPath names a file, the new file takes its permission bits.
void WriteDurably(const std::string& path, const void* data, std::size_t size, const std::string& modelPath = {});

// Removes a file when it exists; failures are ignored (clean-up on a path that is
// already failing). Returns whether the file is gone.
bool RemoveQuietly(const std::string& path);

// Flushes the folder of path; failures are ignored.
void FlushFolderQuietly(const std::string& path);

// Flushes the folder of each path, each folder once however many of the paths lie in
// it, in the order they are first named: a change that renamed or created names in
// several folders (a DIR kept in another folder than its IMG) is durable only once all
// of them are. Folders are told apart by their paths, so callers give real paths. The
// first failure is raised, after the folders before it were flushed.
void FlushFoldersOf(std::initializer_list<std::string> paths);
// The same, failures ignored: every folder is tried.
void FlushFoldersOfQuietly(std::initializer_list<std::string> paths);

}  // namespace platform
