// The journal of an add, which Coffrane writes before the first byte is appended to the
// IMG and the one recovery of both programs reads: until the add's records are in the
// DIR, a recovery cuts off what the add appended. It is bound to the archive by content:
// the IMG's length before the add and a checksum of its last bytes before that length,
// the DIR's length and a checksum of its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ArchivePaths;
class File;

// Writes the journal durably for an add to the archive whose IMG is open as img (before
// anything is appended; its position is moved), and flushes its folder. On failure
// nothing is left and the failure is raised.
//
// An archive without a DIR holds its directory in the IMG's header ("VER2", a count,
// the records): the journal binds that header then, and the IMG's last bytes from
// keptFrom on, the bytes before keptFrom being the ones the add may write its new
// header over.
void BeginAddJournal(const ArchivePaths& paths, File& img, std::int64_t keptFrom = 0);

// The journal of a move of one entry's data to the end of the archive (a dictionary
// that grew past its sectors): an add's journal, and the checksum of the directory (the
// whole DIR, or for an archive that holds it the IMG's header) as the move leaves it,
// one record pointing at the copy. It stays until the directory is written, so that a
// recovery cuts the copy off while the directory is the old one and only drops the
// journal once it is the new one; a directory of any other bytes is nobody's move.
void BeginMoveJournal(const ArchivePaths& paths, File& img, std::int64_t keptFrom, std::uint64_t movedDirectory);

// Removes the journal once the records are in the DIR or the data is cut off again, best
// effort: a journal left behind makes the next recovery find the records in, or nothing
// to cut.
void DropAddJournal(const ArchivePaths& paths);

// What an add or a move appends to the IMG, covered by its journal from before the first
// byte: unless it commits (its directory is durable), the IMG is cut back to its length
// before and the journal goes, on every way out. Where even the cut fails, the journal
// stays and the next recovery cuts.
class AppendedData {
 public:
  // An add's (BeginAddJournal).
  AppendedData(const ArchivePaths& paths, File& img, std::int64_t keptFrom = 0);
  // A move's (BeginMoveJournal).
  AppendedData(const ArchivePaths& paths, File& img, std::int64_t keptFrom, std::uint64_t movedDirectory);
  ~AppendedData();
  AppendedData(const AppendedData&) = delete;
  AppendedData& operator=(const AppendedData&) = delete;

  // The IMG's length before anything was appended.
  std::int64_t OldLength() const { return oldLength_; }
  // The directory is durable: the data is the archive's now, and the journal goes.
  void Commit();
  // The directory may hold the new records although the change failed, or an undo of it
  // is bound to the IMG as it is: nothing may be cut now. The journal stays for the next
  // recovery.
  void KeepForRecovery() { done_ = true; }

 private:
  const ArchivePaths& paths_;
  File& img_;
  const std::int64_t oldLength_;
  bool done_ = false;
};

// Undoes an add that stopped before its records reached the DIR (or the header): while
// the DIR (or the header) holds
// its bytes from before the add and the IMG its bytes before its old length, the data
// the add appended is cut off again; a DIR that holds those bytes followed by whole
// records took the add in, and the journal just goes; for a move, the directory as the
// move leaves it took the move in. True when there was an add to
// finish. In any other state (the archive restored from a backup, another archive's
// copy of the journal) nothing is cut: the journal is kept and its path added to kept.
// The caller holds the archive's lock.
bool RecoverAdd(const ArchivePaths& paths, std::vector<std::string>& kept);

}  // namespace platform
