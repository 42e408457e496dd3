// Finishing what an interrupted command left behind. Every command that writes an
// archive runs this first, and opening an archive should too: a rebuild that stopped
// part-way gets its old IMG back (or, when its new DIR was already in place, loses
// its leftover copy of the old data), a replace that stopped part-way gets the
// entry's old bytes back, and a DIR replacement that never got renamed is removed.
// It never changes the DIR's records.
#pragma once

#include <string>

namespace coffrane {

// Returns true when something had to be finished.
bool RecoverArchive(const std::string& imgPath);

}  // namespace coffrane
