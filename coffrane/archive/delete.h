// Deleting entries: only their DIR records go; their sectors stay in the IMG as
// unreferenced space until a rebuild. The new DIR is written beside the old one and
// renamed over it, so the DIR is at every moment either the old one or the new one.
#pragma once

#include <vector>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

inline constexpr const char* kDirFileError = "Dir file error! It might be in use.. exiting...";

// Whether the DIR can be replaced: it exists, has a write permission bit and opens for
// writing (a read-only or locked DIR does not).
bool DirReplaceable(const std::string& dirPath);

// Removes entry k from the DIR and from archive.Entries; false, with nothing changed,
// when DeleteEntries refuses.
bool DoDeleteFile(TGTA3Archive& archive, int k);

// Removes the given entries (in any order; each once) from the highest index down,
// calling progress(n, m) before the n-th. The DIR is replaced once, with the result of
// all the deletions. Refuses with kDirFileError, deleting nothing, when the DIR cannot
// be read or replaced or another program holds the archive's lock, and with
// kArchiveChangedText when the archive changed on disk since it was read.
CommandResult DeleteEntries(TGTA3Archive& archive, std::vector<int> indexes, const Progress& progress = {});

}  // namespace coffrane
