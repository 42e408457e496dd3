// Replacing an entry's data in place: the file's bytes at the entry's start, then zero
// bytes to the end of the entry's sectors. The entry keeps its offset, its sector count
// and its name; the DIR is not touched.
//
// Before the IMG is written, the entry's old sectors are saved beside it
// (platform::SaveInPlaceUndo, the same undo file as Pictorn's import, bound to the new
// bytes by their checksums, so the source is read once before it is written); a
// failure, or RecoverArchive after a crash, writes them back, so the entry holds either
// its old bytes or the new ones.
#pragma once

#include <string>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"

namespace coffrane {

// Refused when the file at path does not fit into entry index (more bytes than its
// sectors hold; exactly as many is allowed). A file that does not exist passes the test
// and fails when it is opened.
CommandResult CheckReplaceFits(const TGTA3Archive& archive, int index, const std::string& path);

// Overwrites entry index with the file. A file that grew past the entry's sectors since
// the size test is refused then, with the entry's old bytes back in place. Before
// anything is written, sectors past the IMG's end raise "Read beyond end of file" (a
// negative offset kNegativeSeekError), an entry whose sectors meet another entry's is
// refused with a text that names that entry, and so is an archive that changed on disk
// since it was read (kArchiveChangedText).
CommandResult DoReplaceFile(const TGTA3Archive& archive, int index, const std::string& path);

// The size test, then DoReplaceFile.
CommandResult ReplaceEntry(const TGTA3Archive& archive, int index, const std::string& path);

}  // namespace coffrane
