// Adding files: each file's data is appended to the IMG at a sector boundary and made
// durable, and only then does its 32-byte record go into the DIR.
#pragma once

#include <string>
#include <vector>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

// The entry an add makes of a file: its file name (at most 24 characters kept).
std::string AddedEntryName(const std::string& path);

// Appends one file to the archive's IMG and its record to the DIR, and appends the
// record to archive.Entries. A failure before the record is durable takes the IMG and
// the DIR back to their old lengths; the archive then holds what it held before.
TDirEntry DoAddFile(TGTA3Archive& archive, const std::string& path, CopyBuffer& buffer);

// Adds the files in order, calling progress(i, n) before the i-th. A failing file stops
// the add there: the files before it stay added.
void AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress = {});

}  // namespace coffrane
