// The list of recently opened files that a File menu offers: the newest first, each
// file once, at most kRecentFileCount of them, kept in the settings store as the values
// Recent1, Recent2... of the program's key.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::size_t kRecentFileCount = 8;

// list with path put first: an earlier place of path is dropped, and so are the files
// past limit.
std::vector<std::string> AddRecentFile(std::vector<std::string> list, const std::string& path,
                                       std::size_t limit = kRecentFileCount);

// list without path.
std::vector<std::string> RemoveRecentFile(std::vector<std::string> list, const std::string& path);

// The list stored under key (a key of the current user's settings), without the files
// that no longer exist.
std::vector<std::string> LoadRecentFiles(const std::string& key);

// Stores list under key, replacing what was stored; values past the list are deleted.
void SaveRecentFiles(const std::string& key, const std::vector<std::string>& list);

}  // namespace platform
