// Opening and closing the one archive record: the DIR file beside the IMG is read
// whole into Entries. The IMG itself is not read here; only the recovery of an
// interrupted command writes it.
#pragma once

#include <string>

#include "coffrane/archive/img_format.h"
#include "platform/archive/recovery.h"
#include "platform/core/outcome.h"

namespace coffrane {

// Empties the record: not loaded, no entries, no paths.
void CloseArchiveRecord(TGTA3Archive& archive);

enum class TOpenResult { kOpened, kDirMissing, kHeaderDamaged };

// How an open ended: opened, or refused with DirMissingText, or (a San Andreas archive
// whose header cannot hold its records) with what is wrong with the header. It compares as its result.
struct TOpenOutcome : platform::Outcome {
  TOpenResult Result = TOpenResult::kOpened;
  operator TOpenResult() const { return Result; }
};

// The kind of the archive whose IMG is at path: San Andreas when the file starts with
// "VER2", whatever its name; GTA3/VC otherwise, also when it cannot be read (the open
// then fails on it in its own words).
TArchiveKind ArchiveKindOfFile(const std::string& imgPath);

// Closes the record, finds the kind (ArchiveKindOfFile), sets IMGFile, DIRFile and Paths
// (a San Andreas archive has no DIR: DIRFile is empty and Paths name the IMG alone), finishes what an interrupted
// command left behind (when there is anything and no other program holds the archive's
// lock; while one does, the archive is read as it stands), then reads the DIR, recording
// its length and the IMG's beside Entries (what the commands compare under the lock,
// TWriteGuard). Returns kDirMissing, refused with DirMissingText (the record stays
// closed, with its paths set), when no DIR file exists; kHeaderDamaged for a San
// Andreas header whose records would pass the file's end.
// File failures, of the recovery too, raise platform::InOutError and leave the record
// closed; a DIR too long for the 32-bit entry count raises platform::RangeError. An IMG
// and DIR that are one file raise io::kSameFile, a DIR that is no regular file (a FIFO,
// a device) io::kNotRegularFile. When recovered is given it tells whether something was
// finished, so that the caller can say so (RecoveredText). The second form tells all
// the recovery did: what it finished and the side files it kept (which the caller shows,
// RecoveryReport; the archive is read as it stands then, and no command writes it).
TOpenOutcome LoadArchive(const std::string& imgPath, TGTA3Archive& archive, bool* recovered = nullptr);
TOpenOutcome LoadArchive(const std::string& imgPath, TGTA3Archive& archive, platform::RecoveryOutcome* recovery);

// What the user is told when opening finished an interrupted change.
std::string RecoveredText(const std::string& imgPath);

// What the user is told of the recovery at an opening: RecoveredText when it finished
// something, then the text that names the side files it kept; empty when it did neither.
std::string RecoveryReport(const std::string& imgPath, const platform::RecoveryOutcome& recovery);

// The refusal shown when the DIR file is missing.
std::string DirMissingText(const std::string& dirPath);

}  // namespace coffrane
