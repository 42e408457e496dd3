// Extracting entries: each entry's sectors, as they stand in the IMG, become a file of
// the entry's name in the chosen folder.
#pragma once

#include <string>
#include <vector>

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/img_format.h"
#include "platform/core/file.h"

namespace platform {
class InOutError;
}

namespace coffrane {

// Whether an entry's name can be used as one file name inside a folder: not empty, no
// path separator (slash or backslash), no drive colon, and not "." or "..". On Windows
// also a name that Windows can give a file (IsSafeWindowsFileName).
bool IsSafeFileName(const std::string& name);

// Whether a name (in the UTF-8 of the programs' paths) names a file on Windows and not
// a device or nothing: none of the characters a Windows name cannot hold (<>:"/\|?* and
// the control characters), no dot or space at its end, and no device name (CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9, and COM and LPT with a
// superscript 1, 2 or 3) in any case, also with an extension (nul.txd), which Windows
// opens as the device.
bool IsSafeWindowsFileName(const std::string& name);

// The file name an entry is extracted to: its name in the user's locale.
std::string ExtractedFileName(const TDirEntry& entry);

// The files an extract never writes over, the archive's own IMG and DIR, looked up once
// for the whole extract (the archive lock keeps them in place meanwhile).
class ArchiveFilesGuard {
 public:
  ArchiveFilesGuard(const TGTA3Archive& archive, const platform::File& img);
  // Whether writing path would write the IMG or the DIR: the same path, or a path that
  // reaches one of them (through a link). One look-up of path.
  bool Reaches(const std::string& path) const;
  // The same for a path already looked at.
  bool Reaches(const std::string& path, const platform::PathStatus& status) const;

 private:
  std::string imgPath_, dirPath_;
  platform::FileIdentity img_, dir_;
  bool dirFound_ = false;
};

// What an extract holds for all its entries: the archive's IMG open for reading and its
// length (looked at once: the archive lock keeps the IMG as it is), the guard of the
// archive's own files and the one copy buffer.
struct TExtractRun {
  explicit TExtractRun(const TGTA3Archive& archive);
  platform::File img;
  std::int64_t imgLength;
  ArchiveFilesGuard guard;
  CopyBuffer buffer;
};

// Writes entry index of the archive into folder (a path that ends in a separator),
// through the extract's open IMG. A name that could reach outside the folder raises
// "Invalid filename" and sectors past the IMG's end "Read beyond end of file", both
// before anything is created, as does an output path that is the archive's own IMG or
// DIR, a folder or a read-only file ("File access denied") or a device or a FIFO ("Not
// a regular file"). The entry is written to a temporary file beside
// the output and renamed over it: what was at the output name stays whole until the
// entry replaces it, a link there is replaced and never written through, and a failure
// removes the temporary file again.
void DoExtractFile(const TGTA3Archive& archive, int index, const std::string& folder, TExtractRun& run);

// Extracts the entries in the order given, calling progress(n, m) before the n-th. The
// names of all of them are checked first (IsSafeFileName): one that this system cannot
// give a file raises "Invalid filename" with RefusedNameText, before any file is made. A
// failure is raised with its code and a text that names the entry it stopped at and
// says how many entries were extracted before it and which were not. Refused with
// kArchiveChangedText, extracting nothing, when the archive changed on disk since it
// was read. Where the system has files without a name, the data of the entries after
// the one in turn is written ahead into such files on a few threads; each entry is
// still checked and given its name in turn, so that a failure ends the extract as it
// would one entry after another, with nothing of the entries after it left behind.
CommandResult ExtractEntries(const TGTA3Archive& archive, const std::vector<int>& indexes, const std::string& folder,
                             const Progress& progress = {});

// The text of a name refused before anything was extracted, e.g.
// Invalid filename while extracting entry #3 'con.txd'. No entry was extracted
std::string RefusedNameText(const TGTA3Archive& archive, int index);

// The text of a failure part-way: the failure's own, then the entry (index and name) and what was done, e.g.
// Invalid filename while extracting entry #3 'a\b'. 2 entries were extracted before
// it; it and the 1 after it were not
std::string StoppedExtractText(const platform::InOutError& e, const TGTA3Archive& archive, int index, int done,
                               int total);

}  // namespace coffrane
