// Writing bytes into a file in place so that a failure or a crash at any moment leaves
// them all old or all new. Before the write, the bytes it will overwrite are saved,
// durably, in an undo file beside the target; once the new bytes are durable the undo
// file goes. A failure writes the saved bytes back at once; after a crash, the next
// open of the file (by either program: Pictorn's import and Coffrane's replace share
// this) writes them back.
//
// The undo file names the target it belongs to twice: by its own name (the target's
// name, see SideFilePath) and by the target's identity on disk and length recorded
// inside it. An undo file whose record does not match the target is never acted on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/archive/side_files.h"

namespace platform {

class File;

// Every target below is a real path (its symlinks resolved, ArchivePaths::RealIMG), so
// that each path to one file finds the same undo file.

// Whether target has an undo file beside it (one lookup; nothing is read).
bool InPlaceUndoPending(const std::string& target);

// Saves, durably, the bytes of file (target, open for reading and writing) from position
// on, `length` of them or fewer where the file ends first, with the file's identity and
// its length now.
void SaveInPlaceUndo(File& file, const std::string& target, std::int64_t position, std::int64_t length);

enum class UndoOutcome {
  kNone,      // no undo file
  kRestored,  // the saved bytes are back and the undo file is gone
  kForeign,   // an undo file that does not belong to this target: left as it is
  kFailed,    // the bytes could not be written back: the undo file is kept
};

// Writes the saved bytes back into target and cuts it back to its length before the
// write, but never below keepAtLeast (the end the archive's directory references).
// Failures are not raised: kFailed, with failureCode set to the run-time error code.
UndoOutcome RestoreInPlaceUndo(const std::string& target, std::int64_t keepAtLeast, int* failureCode = nullptr);

// Removes the undo file once the new bytes are durable. Raises when it cannot: an undo
// file left behind would be written back by the next open.
void DiscardInPlaceUndo(const std::string& target);

// Finishes an interrupted write into target on its next open: restores, raising
// io::kUnfinishedChange (with what to do about it) when the bytes cannot be written
// back. Returns whether anything was restored.
bool RecoverInPlaceWrite(const std::string& target, std::int64_t keepAtLeast);

// The whole write into file (target, open for reading and writing): saves the bytes at
// position, writes data there, makes it durable and drops the undo file; a failure puts
// the old bytes back and is raised. The caller holds whatever lock keeps other programs
// off the file.
void WriteInPlace(File& file, const std::string& target, std::int64_t position, const void* data, std::size_t size);

}  // namespace platform
