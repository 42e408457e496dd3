// The archive lock (platform::LockArchive, in platform/core/folder_lock.h): every
// command that writes an archive, and the recovery, holds it exclusively for the whole
// command; an extract holds it shared. Opening and listing an archive, and reading
// textures out of it, take no lock.
#pragma once

#include <string>

#include "coffrane/archive/img_format.h"
#include "platform/core/folder_lock.h"

namespace coffrane {

// The files a command writes: the archive's IMG and DIR with their symlinks resolved,
// so that a command that writes through a link changes the file the link points at and
// keeps the link. Raises io::kSameFile when the IMG and the DIR are one file (the same
// path, or two paths to one file), which no command may write.
struct TArchiveFiles {
  std::string IMG;
  std::string DIR;
};
TArchiveFiles ArchiveFilesOf(const std::string& imgPath, const std::string& dirPath);
inline TArchiveFiles ArchiveFilesOf(const TGTA3Archive& archive) {
  return ArchiveFilesOf(archive.IMGFile, archive.DIRFile);
}

}  // namespace coffrane
