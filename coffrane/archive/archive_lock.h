// The lock that keeps two programs (two copies of Coffrane, Coffrane and coffrane-cli)
// from working on one archive at once: every command that writes an archive, and the
// recovery, holds it exclusively for the whole command; an extract holds it shared. It
// is the lock of the IMG's folder, because the IMG and the DIR are replaced by rename
// and the side files live there too; so archives that share a folder share the lock.
// Opening and listing an archive, and reading textures out of it, take no lock.
#pragma once

#include <string>

#include "platform/core/folder_lock.h"

namespace coffrane {

// Takes the archive's lock without waiting. The lock returned is not held
// (held() is false) when another program holds it.
platform::FolderLock TryLockArchive(const std::string& imgPath,
                                    platform::FolderLock::Mode mode = platform::FolderLock::Mode::kExclusive);

// The same, raising InOutError io::kArchiveInUse ("Archive in use by another program")
// when another program holds it.
platform::FolderLock LockArchive(const std::string& imgPath,
                                 platform::FolderLock::Mode mode = platform::FolderLock::Mode::kExclusive);

}  // namespace coffrane
