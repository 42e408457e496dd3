// Rebuilding (compacting) an archive: a new IMG holds every entry's sectors back to
// back in directory order from sector 0, and the DIR gets the new positions.
//
// While it runs, the old IMG lies next to the new one as "TMPI" + a number, and a
// journal (RebuildJournalPath, naming that file and its identity on disk) and the
// DIR's replacement exist. The new DIR replacing the old one is the moment the rebuild takes effect;
// before it, any failure puts the old IMG back, and RecoverArchive does the same after
// a crash. The old data is removed only once the new IMG and DIR are durable.
#pragma once

#include <string>
#include <vector>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"
#include "platform/archive/rebuild_journal.h"

namespace coffrane {

inline constexpr const char* kImgFileError = "IMG file error! It might be in use.. exiting...";

// The records of the rebuilt archive: same order, names and sizes, offsets packed from
// sector 0. Raises "Read beyond end of file" when an entry's sectors reach past
// imgLength, so nothing is started that could not finish.
// The offsets start at firstSector (a San Andreas archive's room for its header).
std::vector<TDirEntry> RebuiltEntries(const std::vector<TDirEntry>& entries, std::int64_t imgLength,
                                      std::int64_t firstSector = 0);

// Rebuilds the archive through the temporary file numbered tempNumber (0 to 9998),
// calling progress(i, n) before the i-th entry is copied. Refuses with kImgFileError
// when the IMG cannot be moved aside (in use, or the temporary name taken), and with
// kArchiveChangedText when the archive changed on disk since it was read; nothing is
// changed then. On success archive.Entries holds the new records.
//
// A San Andreas archive is rebuilt into one new file beside it (its header, the room it
// had before its first data sector, or as much as the header needs when that is more,
// then the data), which is renamed over the old IMG once it is durable: old or new
// after a kill. Either kind's result tells, in its notice, when the data still reaches
// past 4 GiB.
CommandResult DoRebuildArchive(TGTA3Archive& archive, int tempNumber, const Progress& progress = {});

// The number of a temporary file, 0 to 9998, from the C library's generator (the
// programs seed it from the clock once at start-up).
int RandomTempNumber();

}  // namespace coffrane
