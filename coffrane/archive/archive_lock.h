// The lock that keeps two programs (two copies of Coffrane, Coffrane and coffrane-cli)
// from working on one archive at once: every command that writes an archive, and the
// recovery, holds it exclusively for the whole command; an extract holds it shared. It
// is the lock of the IMG's real folder (its symlinks resolved, so that every path to one
// archive takes the same lock), because the IMG and the DIR are replaced by rename and
// the side files live there too; so archives that share a folder share the lock.
// Opening and listing an archive, and reading textures out of it, take no lock.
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

// Takes the archive's lock without waiting. The lock returned is not held
// (held() is false) when another program holds it.
platform::FolderLock TryLockArchive(const std::string& imgPath,
                                    platform::FolderLock::Mode mode = platform::FolderLock::Mode::kExclusive);

// The same, raising InOutError io::kArchiveInUse ("Archive in use by another program")
// when another program holds it.
platform::FolderLock LockArchive(const std::string& imgPath,
                                 platform::FolderLock::Mode mode = platform::FolderLock::Mode::kExclusive);

}  // namespace coffrane
