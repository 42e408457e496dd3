// Adding files: each file's data is appended to the IMG at a sector boundary, and only
// once the data is durable do the records that point at it go into the DIR.
#pragma once

#include <string>
#include <vector>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

// The entry name an add gives a file: its file name, at most 24 characters kept.
std::string AddedEntryName(const std::string& path);

// Adds the files in order as new entries at the end of the DIR (and of
// archive.Entries), calling progress(i, n) before the i-th. The data of all of them is
// written and flushed first, then their records are appended with one write and
// flushed; a journal beside the archive lets the next open cut off what a crash left
// appended without its records. A read-only IMG or DIR is refused. A file that
// fails (cannot be opened or read, disk full) stops the add there: the files before it
// are added, the failing file's data is cut off again, and the failure is raised.
void AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress = {});

// Undoes an add that stopped before its records reached the DIR (of the archive's real
// files): the data it appended is cut off again. True when there was an add to finish.
bool RecoverAdd(const std::string& imgPath, const std::string& dirPath);

// Adds one file; returns its entry.
TDirEntry DoAddFile(TGTA3Archive& archive, const std::string& path);

}  // namespace coffrane
