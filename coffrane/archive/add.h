// Adding files: each file's data is appended to the IMG at a sector boundary, and only
// once the data is durable do the records that point at it go into the DIR.
#pragma once

#include <string>
#include <vector>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

// The entry name an add gives a file: its file name converted from the user's locale
// to the archive's encoding (Windows-1252), at most the kind's longest name kept (24
// characters for GTA3/VC, 23 for San Andreas, whose names keep a NUL).
std::string AddedEntryName(const std::string& path, TArchiveKind kind = TArchiveKind::kGTA3);

// The name an add gives one file, and how it differs from the file's name.
struct TAddedName {
  std::string file;               // the file's name, in the user's locale
  std::string name;               // the entry's name, in the archive's encoding
  bool cut = false;               // longer than the kind's longest name: its length is kept
  std::size_t limit = kNameSize;  // the longest name of the archive's kind
  bool replaced = false;          // characters Windows-1252 lacks became '?'
  std::string lostExtension;      // the extension (".txd") that the cut took off; "" when none
  // Cut or replaced, and now equal (a to z without case) to the name of an entry of the
  // archive or of another file of the same add: an extract would write one over the other.
  bool sameAsAnother = false;
  bool changed() const { return cut || replaced; }
};
// The names an add of these files gives them, in order.
std::vector<TAddedName> AddedNames(const TGTA3Archive& archive, const std::vector<std::string>& paths);
// One line, in the user's locale, that says what became of a changed name.
std::string NameChangeText(const TAddedName& name);

// Adds the files in order as new entries at the end of the DIR (and of
// archive.Entries), calling progress(i, n) before the i-th.
//
// A San Andreas archive gets its new records in its header, written in place once the
// data is durable. When they no longer fit before the first data sector, the data of
// the leading entries is copied to the end first (in data order, back to back, durable
// before the header points at it) and their records follow the others, so that the
// records stay in data order; the result's notice says so. A file over 65,535 sectors
// is refused before anything is written. Either kind's result tells, in its notice,
// when the data now reaches past 4 GiB. The data of all of them is
// written and flushed first, then their records are appended with one write and
// flushed; a journal beside the archive lets the next open cut off what a crash left
// appended without its records. A read-only IMG or DIR is refused. A file that
// fails (cannot be opened or read, disk full) stops the add there: the files before it
// are added, the failing file's data is cut off again, and the failure is raised.
// Refused with kArchiveChangedText, adding nothing, when the archive changed on disk
// since it was read.
CommandResult AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress = {});

// Adds one file: on success its entry is the last of archive.Entries.
CommandResult DoAddFile(TGTA3Archive& archive, const std::string& path);

}  // namespace coffrane
