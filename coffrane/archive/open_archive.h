// Opening and closing the one archive record: the DIR file beside the IMG is read
// whole into Entries. The IMG itself is neither opened nor tested here.
#pragma once

#include <string>

#include "coffrane/archive/img_format.h"

namespace coffrane {

// Empties the record: not loaded, no entries, no paths.
void CloseArchiveRecord(TGTA3Archive& archive);

enum class TOpenResult { kOpened, kDirMissing };

// Closes the record, sets IMGFile and DIRFile, then reads the DIR. Returns kDirMissing
// (the record stays closed, with both paths set) when no DIR file exists. File failures
// raise platform::InOutError and leave the record closed; a DIR too long for the 32-bit
// entry count raises platform::RangeError.
TOpenResult LoadArchive(const std::string& imgPath, TGTA3Archive& archive);

// The refusal shown when the DIR file is missing.
std::string DirMissingText(const std::string& dirPath);

}  // namespace coffrane
