// The archive lock (platform::LockArchive, in platform/archive/archive_lock.h): every
// command that writes an archive, and the recovery, holds it exclusively for the whole
// command; an extract holds it shared. The commands take it through TWriteGuard
// (write_guard.h). Opening and listing an archive, and reading textures out of it, take
// no lock.
#pragma once

#include <string>

#include "coffrane/archive/img_format.h"
#include "platform/archive/archive_lock.h"

namespace coffrane {

// The files a command writes: the archive's paths as resolved when it was opened
// (RealIMG and RealDIR, so that a command that writes through a link changes the file the
// link points at and keeps the link). Raises io::kSameFile when the IMG and the DIR are
// one file (the same path, or two paths to one file), which no command may write.
const platform::ArchivePaths& ArchiveFilesOf(const TGTA3Archive& archive);

}  // namespace coffrane
