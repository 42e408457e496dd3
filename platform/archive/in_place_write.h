// Writing bytes into a file in place so that a failure or a crash at any moment leaves
// them all old or all new. Before the write, the bytes it will overwrite are saved,
// durably, in an undo file beside the target; once the new bytes are durable the undo
// file goes. A failure writes the saved bytes back at once; after a crash, the next
// open of the file (by either program: Pictorn's import and Coffrane's replace share
// this) writes them back.
//
// The undo file names the target it belongs to by its own name (the target's name, see
// SideFilePath) and is bound to the target's content: it records the target's length
// before the write, the region written and a checksum of each block of the new bytes
// (kUndoBlock bytes, aligned to file positions, cut at the region's ends). A recovery
// writes the saved bytes back only while the target's length is one the write can have
// left and every block of the region holds its old bytes or its new ones; a target
// restored from a backup, copied over or written by another tool since keeps its bytes,
// and the undo file is kept (and reported) rather than acted on or deleted. Nothing in
// the binding depends on where the file lies on disk, so a file copied with its folder,
// moved away and back, or found on a file system that numbers its files anew at every
// mount is recovered all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/checksum.h"
#include "platform/archive/side_files.h"

namespace platform {

class File;

// Every target below is a real path (its symlinks resolved, ArchivePaths::RealIMG), so
// that each path to one file finds the same undo file.

// The block of the undo's checksums.
inline constexpr std::int64_t kUndoBlock = 512;

// The checksums of the new bytes of a write at position, fed in order (the bytes of a
// file being copied, then the zeros that fill the region): one per block.
class InPlaceChecksums {
 public:
  explicit InPlaceChecksums(std::int64_t position) : position_(position), end_(position) {}
  void Add(const void* data, std::size_t size);
  void AddZeros(std::int64_t count);
  std::int64_t position() const { return position_; }
  std::int64_t length() const { return end_ - position_; }
  // Every block's checksum, the last one too when it is cut short by the region's end.
  std::vector<std::uint64_t> Blocks() const;

 private:
  std::int64_t position_, end_;
  Checksum current_;
  std::vector<std::uint64_t> blocks_;
};

// Whether target has an undo file beside it (one lookup; nothing is read).
bool InPlaceUndoPending(const std::string& target);

// Saves, durably, the bytes of file (target, open for reading and writing) that the
// write of newBytes will overwrite (fewer where the file ends first), with the file's
// length now and the new bytes' checksums. The undo file is created as a new file: one
// that exists already (an earlier change not finished, or kept by a recovery) is never
// overwritten, and io::kUnfinishedChange naming it is raised.
void SaveInPlaceUndo(File& file, const std::string& target, const InPlaceChecksums& newBytes);

enum class UndoOutcome {
  kNone,      // no undo file
  kRestored,  // the saved bytes are back and the undo file is gone
  kForeign,   // an undo file not bound to the target as it is now: kept as it is
  kFailed,    // the bytes could not be written back: the undo file is kept
};

// Whose write an undo file is restored after.
enum class UndoCheck {
  kByContent,  // a crash's, found later: only while the target holds old or new bytes
  kOwnWrite,   // the writer's own, failing under the lock it still holds
};

// Writes the saved bytes back into target and cuts it back to its length before the
// write, but never below keepAtLeast (the end the archive's directory references).
// Failures are not raised: kFailed, with failureCode set to the run-time error code.
UndoOutcome RestoreInPlaceUndo(const std::string& target, std::int64_t keepAtLeast, int* failureCode = nullptr,
                               UndoCheck check = UndoCheck::kOwnWrite);

// Removes the undo file once the new bytes are durable. Raises when it cannot: an undo
// file left behind would be written back by the next open.
void DiscardInPlaceUndo(const std::string& target);

// Finishes an interrupted write into target on its next open: restores when the undo
// file is bound to the target as it is now (kRestored), keeps it otherwise (kForeign),
// raising io::kUnfinishedChange (with what to do about it) when the bytes cannot be
// written back.
UndoOutcome RecoverInPlaceWrite(const std::string& target, std::int64_t keepAtLeast);

// The writer's own undo after a failure it survived (the region holds what it wrote):
// restores, raising io::kUnfinishedChange when the bytes cannot be written back.
void RollBackInPlaceWrite(const std::string& target, std::int64_t keepAtLeast);

// The whole write into file (target, open for reading and writing): saves the bytes at
// position, writes data there, makes it durable and drops the undo file; a failure puts
// the old bytes back and is raised. The caller holds whatever lock keeps other programs
// off the file.
void WriteInPlace(File& file, const std::string& target, std::int64_t position, const void* data, std::size_t size);

}  // namespace platform
