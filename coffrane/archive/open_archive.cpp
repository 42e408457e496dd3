#include "coffrane/archive/open_archive.h"

#include <limits>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

void CloseArchiveRecord(TGTA3Archive& archive) {
  archive.Loaded = false;
  archive.IMGFile.clear();
  archive.DIRFile.clear();
  archive.EntryCount = 0;
  archive.Entries.clear();
  archive.Entries.shrink_to_fit();
}

TOpenResult LoadArchive(const std::string& imgPath, TGTA3Archive& archive) {
  CloseArchiveRecord(archive);
  archive.IMGFile = imgPath;
  archive.DIRFile = DirPathFor(imgPath);
  if (!platform::FileExists(archive.DIRFile)) return TOpenResult::kDirMissing;
  const std::int64_t length = platform::FileSizeOf(archive.DIRFile);
  if (length / static_cast<std::int64_t>(kDirRecordSize) > std::numeric_limits<std::int32_t>::max())
    throw platform::RangeError();
  std::vector<TDirEntry> entries = ReadDirFile(archive.DIRFile);
  if (entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw platform::RangeError();
  archive.Entries = std::move(entries);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  return TOpenResult::kOpened;
}

std::string DirMissingText(const std::string& dirPath) {
  return "Unable to find DIR file!\n\n[" + dirPath + "]";
}

}  // namespace coffrane
