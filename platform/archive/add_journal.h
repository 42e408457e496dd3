// The journal of an add, which Coffrane writes before the first byte is appended to the
// IMG and the one recovery of both programs reads: until the add's records are in the
// DIR, a recovery cuts off what the add appended.
#pragma once

namespace platform {

class ArchivePaths;
class File;

// Writes the journal durably for an add to the archive whose IMG is open as img (before
// anything is appended), and flushes its folder. On failure nothing is left and the
// failure is raised.
void BeginAddJournal(const ArchivePaths& paths, const File& img);

// Removes the journal once the records are in the DIR or the data is cut off again, best
// effort: a journal left behind makes the next recovery find nothing to cut.
void DropAddJournal(const ArchivePaths& paths);

// Undoes an add that stopped before its records reached the DIR: the data it appended
// is cut off again. True when there was an add to finish. The caller holds the archive's
// lock.
bool RecoverAdd(const ArchivePaths& paths);

}  // namespace platform
