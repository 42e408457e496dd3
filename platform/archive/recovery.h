// The one recovery of both programs: finishing what an interrupted change left behind.
// Every command that writes an archive or a dictionary file runs it first, under the
// archive's lock, and opening one runs it when there is something to finish: a rebuild
// that stopped part-way gets its old IMG back (or, when its new DIR was already in
// place, loses its leftover copy of the old data), an in-place write (a replace of
// Coffrane's, an import of Pictorn's) that stopped part-way gets its old bytes back, an
// add that stopped before its records were written loses the data it appended (a move of
// an entry to the end, the copy that its record never pointed at), and a DIR replacement
// or a dictionary file's rewrite that never got renamed is removed. It never changes the DIR's records,
// never cuts the IMG below the end the DIR references, and acts only on side files whose
// binding (the lengths and checksums of the bytes they protect) matches the files as
// they are now; any other side file is kept, untouched, and named in the outcome, and
// no command writes the archive while one is kept.
//
// The DIR is read here only for the end its records reference (each record starts with
// its first sector and its length in 2048-byte sectors); the programs keep their own
// readers of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ArchivePaths;
class ArchiveLock;

// Whether any side file of an interrupted change lies beside the archive (a few
// lookups: no lock is taken and nothing is written).
bool RecoveryPending(const ArchivePaths& paths);

// What a recovery did: whether it finished or undid something, and the side files it
// found but kept because they are not bound to the files as they are now (copied,
// restored or changed by another tool since): those are never acted on nor deleted.
struct RecoveryOutcome {
  bool recovered = false;
  std::vector<std::string> kept;
  // A dictionary file outside an archive: the texts speak of the file.
  bool singleFile = false;
  explicit operator bool() const { return recovered; }
  // The message that names the kept side files; empty when none was kept.
  std::string KeptText() const;
  // Raises io::kUnfinishedChange with KeptText when a side file was kept: no command
  // may write the archive then.
  void RefuseWritesIfKept() const;
  // What the user is told at the opening: recoveredText when something was finished,
  // then KeptText; empty when there is nothing to tell.
  std::string Report(const std::string& recoveredText) const;
};

// Takes the archive's lock (raising io::kArchiveInUse when another program holds it)
// and finishes.
RecoveryOutcome RecoverArchive(const ArchivePaths& paths);

// The same for a caller that already holds the archive's exclusive lock.
RecoveryOutcome RecoverLockedArchive(const ArchivePaths& paths, const ArchiveLock& held);

// The recovery at the opening of an archive or a dictionary file: when something is left
// to finish and no other program holds the lock. While one does, the side files are its
// own and the file is read as it stands; a folder that cannot be locked cannot have its
// files renamed either.
RecoveryOutcome RecoverIfFree(const ArchivePaths& paths);

// The end of the data that the DIR at dirPath references; the largest value when the
// DIR cannot be read, so that nothing is cut then; 0 for no DIR (a dictionary file
// outside an archive).
std::int64_t ReferencedEndOfDir(const std::string& dirPath);

// Whether the file at path starts with "VER2": a San Andreas archive, whose directory is
// the file's own header. False when it cannot be read.
bool HoldsItsDirectory(const std::string& path);

// The end the header of the San Andreas archive at imgPath references: its own records
// and the data of each; the largest value when it cannot be read whole.
std::int64_t ReferencedEndOfHeader(const std::string& imgPath);

// The end nothing may cut the archive's IMG below: the DIR's (ReferencedEndOfDir) or,
// for an IMG without a DIR that holds its directory, its header's; 0 for a dictionary
// file outside an archive.
std::int64_t ReferencedEndOfArchive(const ArchivePaths& paths);

}  // namespace platform
