// Finishing what an interrupted command left behind. Every command that writes an
// archive runs this first, under the archive's lock, and opening an archive runs it
// when there is something to finish: a rebuild that stopped part-way gets its old IMG
// back (or, when its new DIR was already in place, loses its leftover copy of the old
// data), a replace (or an import of Pictorn's) that stopped part-way gets the entry's
// old bytes back, an add that stopped before its records were written loses the data it
// appended, and a DIR replacement that never got renamed is removed. It never changes
// the DIR's records, never cuts the IMG below the end the DIR references, and acts only
// on side files bound to the archive's own files.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class ArchivePaths;
class FolderLock;
}

namespace coffrane {

// Whether any side file of an interrupted command lies beside the archive (a few
// lookups: no lock is taken and nothing is written).
bool RecoveryPending(const platform::ArchivePaths& paths);

// Takes the archive's lock (raising io::kArchiveInUse when another program holds it)
// and finishes; returns true when something had to be finished.
bool RecoverArchive(const platform::ArchivePaths& paths);

// The end of the data that the DIR at dirPath references; the largest value when the
// DIR cannot be read, so that nothing is cut then.
std::int64_t ReferencedEndOfDir(const std::string& dirPath);

// The same for a caller that already holds the archive's exclusive lock.
bool RecoverLockedArchive(const platform::ArchivePaths& paths, const platform::FolderLock& held);

}  // namespace coffrane
