// The side files of a change in progress: the files a command writes beside an archive
// (or a dictionary file) so that a failure or a crash at any moment can be finished or
// undone by the next program that opens it. They lie beside the real files (symlinks
// resolved) and are named after them with names longer than any entry's, so that no
// extract can ever plant one: the DIR's replacement while it is written, the journal of
// a rebuild, the saved span of an in-place write (a replace of Coffrane's, an import of
// Pictorn's) and the journal of an add.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class ArchivePaths;

// The longest name an archive entry can have, and so the longest file name that an
// extract (or any other archive command) can create.
inline constexpr std::size_t kLongestEntryName = 24;

// The path of a side file of a change in progress on target: in the target's folder,
// "." + the target's name + "." + role, with '~' added until the name is longer than
// any entry name, so that no extracted entry can ever take its place.
std::string SideFilePath(const std::string& target, const std::string& role);

// The undo file of an in-place write into target (a real path, so that each path to one
// file finds the same undo file).
std::string InPlaceUndoPath(const std::string& target);

std::string DirReplacementPath(const ArchivePaths& paths);
std::string RebuildJournalPath(const ArchivePaths& paths);
std::string ReplaceUndoPath(const ArchivePaths& paths);
std::string AddJournalPath(const ArchivePaths& paths);

}  // namespace platform
