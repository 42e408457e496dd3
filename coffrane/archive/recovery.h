// Finishing what an interrupted command left behind. Every command that writes an
// archive runs this first, under the archive's lock, and opening an archive runs it
// when there is something to finish: a rebuild that stopped part-way gets its old IMG
// back (or, when its new DIR was already in place, loses its leftover copy of the old
// data), a replace that stopped part-way gets the entry's old bytes back, and a DIR
// replacement that never got renamed is removed. It never changes the DIR's records.
#pragma once

#include <string>

namespace platform {
class FolderLock;
}

namespace coffrane {

// Whether any side file of an interrupted command lies beside the archive (a few
// lookups: no lock is taken and nothing is written).
bool RecoveryPending(const std::string& imgPath);

// Takes the archive's lock (raising io::kArchiveInUse when another program holds it)
// and finishes; returns true when something had to be finished.
bool RecoverArchive(const std::string& imgPath);

// The same for a caller that already holds the archive's exclusive lock.
bool RecoverLockedArchive(const std::string& imgPath, const platform::FolderLock& held);

}  // namespace coffrane
