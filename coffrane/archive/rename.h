// Renaming an entry: its 32-byte record is rewritten in place in the DIR.
#pragma once

#include <string>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

inline constexpr const char* kNameTooLong = "Names have a max length of 24";
// San Andreas names keep a NUL after them in their 24 bytes.
inline constexpr const char* kVer2NameTooLong = "Names in a San Andreas archive have a max length of 23";

// Stores name (at most 24 characters; NUL-filled) as entry k's name, in archive.Entries
// and in record k of the DIR. A failure before the new record is durable puts the
// record's old bytes back; once it is durable the rename is done, and a failing close of
// the DIR after it is not reported. Refused with kArchiveChangedText when the archive
// changed on disk since it was read.
CommandResult DoRenameFile(TGTA3Archive& archive, int k, const std::string& name);

// Refuses a name of more than 24 characters with kNameTooLong; else DoRenameFile.
CommandResult RenameEntry(TGTA3Archive& archive, int k, const std::string& name);

}  // namespace coffrane
