/*
 * Resolves an archive's two paths once, at construction, and derives the folder and the side file
 * names from the resolved ones.
 */
#include "platform/archive/archive_paths.h"

#include "platform/archive/side_files.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

// RealPath reads the members, not the moved-from parameters, which works because img_ and dir_ are
// declared before realImg_ and realDir_.
ArchivePaths::ArchivePaths(std::string img, std::string dir)
    : img_(std::move(img)), dir_(std::move(dir)), realImg_(RealPath(img_)), realDir_(RealPath(dir_)) {
  folder_ = ExtractFilePath(realImg_);
}

void ArchivePaths::CheckDistinct() const {
  // The files are compared under both names, as a link may have changed since it was resolved.
  if (realImg_ == realDir_ || SameFile(img_, dir_) || SameFile(realImg_, realDir_))
    throw InOutError(io::kSameFile, dir_);
}

std::string ArchivePaths::ImgSideFile(const std::string& role) const { return SideFilePath(realImg_, role); }
std::string ArchivePaths::DirSideFile(const std::string& role) const { return SideFilePath(realDir_, role); }
std::string ArchivePaths::InPlaceUndo() const { return InPlaceUndoPath(realImg_); }

}  // namespace platform
