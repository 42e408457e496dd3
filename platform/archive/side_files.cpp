#include "platform/archive/side_files.h"

#include "platform/archive/archive_paths.h"
#include "platform/core/file.h"

namespace platform {

std::string SideFilePath(const std::string& target, const std::string& role) {
  std::string name = "." + ExtractFileName(target) + "." + role;
  while (name.size() <= kLongestEntryName) name += '~';
  return ExtractFilePath(target) + name;
}

std::string InPlaceUndoPath(const std::string& target) { return SideFilePath(target, "undo-in-place-write"); }

std::string DirReplacementPath(const ArchivePaths& paths) { return paths.DirSideFile("new-directory"); }
std::string RebuildJournalPath(const ArchivePaths& paths) { return paths.ImgSideFile("rebuild-journal"); }
std::string ReplaceUndoPath(const ArchivePaths& paths) { return paths.InPlaceUndo(); }
std::string AddJournalPath(const ArchivePaths& paths) { return paths.ImgSideFile("add-journal"); }

}  // namespace platform
