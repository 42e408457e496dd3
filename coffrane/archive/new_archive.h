// Starting an archive: an empty one of either kind, created beside nothing it could
// replace.
#pragma once

#include <string>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

// Creates an empty archive at imgPath: for GTA3/VC an empty IMG and an empty DIR beside
// it (DirPathFor), for San Andreas an IMG of one sector holding the header of no
// entries (room for the records of 63 entries before the first data sector). Refused,
// with nothing written, when the IMG or (GTA3/VC) the DIR exists already: a new
// archive never replaces a file. The files are created as new files and made durable
// with their folder; on a failure what was created goes again and the failure is
// raised.
CommandResult CreateArchive(const std::string& imgPath, TArchiveKind kind);

// The refusal of CreateArchive for a path that exists.
std::string ArchiveExistsText(const std::string& path);

}  // namespace coffrane
