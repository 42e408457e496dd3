#include "coffrane/archive/add.h"

#include <climits>
#include <cstring>

#include "coffrane/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

std::string AddedEntryName(const std::string& path) {
  std::string name = platform::ExtractFileName(path);
  if (name.size() > kNameSize) name.resize(kNameSize);
  return name;
}

TDirEntry DoAddFile(TGTA3Archive& archive, const std::string& path, CopyBuffer& buffer) {
  platform::File img(archive.IMGFile, platform::OpenMode::kReadWrite);
  platform::File source(path, platform::OpenMode::kRead);

  const std::int64_t oldLength = img.Size();
  // An IMG written by another tool may not end on a sector boundary: the new data
  // starts at the next boundary, so the record points at the data itself.
  const std::int64_t start = SectorsFor(oldLength) * kSectorSize;
  if (start / kSectorSize > INT32_MAX) throw platform::RangeError();

  TDirEntry entry;
  entry.Offset = static_cast<std::int32_t>(start / kSectorSize);
  entry.SetName(AddedEntryName(path));

  enum class Stage { kData, kRecordWritten, kDurable } stage = Stage::kData;
  platform::File dir;
  std::int64_t dirLength = 0;
  std::string dirTail;
  try {
    img.Seek(oldLength);
    WriteZeros(img, start - oldLength, buffer);
    std::int64_t total = 0;
    for (;;) {
      const std::size_t n = source.ReadSome(buffer.data(), buffer.size());
      if (n == 0) break;
      img.Write(buffer.data(), n);
      total += static_cast<std::int64_t>(n);
    }
    const std::int64_t sectors = SectorsFor(total);
    if (sectors > INT32_MAX) throw platform::RangeError();
    WriteZeros(img, sectors * kSectorSize - total, buffer);
    entry.Size = static_cast<std::int32_t>(sectors);
    // The data is durable before the record that points at it exists.
    img.Flush();
    source.Close();

    dir.Open(archive.DIRFile, platform::OpenMode::kReadWrite);
    dirLength = dir.Size();
    // Bytes after the last whole record are not part of any record: the new record
    // goes where the next whole record starts, over them.
    const std::int64_t recordPos = dirLength / static_cast<std::int64_t>(kDirRecordSize) * kDirRecordSize;
    if (recordPos < dirLength) {
      dirTail.resize(static_cast<std::size_t>(dirLength - recordPos));
      dir.Seek(recordPos);
      dir.Read(dirTail.data(), dirTail.size());
    }
    unsigned char record[kDirRecordSize];
    EncodeDirEntry(entry, record);
    dir.Seek(recordPos);
    stage = Stage::kRecordWritten;
    dir.Write(record, sizeof record);
    dir.Flush();
    stage = Stage::kDurable;
    dir.Close();
    img.Close();
  } catch (...) {
    if (stage == Stage::kDurable) {
      // The record is in the DIR: the entry is added, whatever failed after.
      archive.Entries.push_back(entry);
      archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
    } else {
      // Take the DIR back first: the IMG's new data may only go when no record can
      // point at it any more.
      bool dirRestored = stage == Stage::kData;
      if (!dirRestored && dir.IsOpen()) {
        try {
          dir.Truncate(dirLength);
          if (!dirTail.empty()) {
            dir.Seek(dirLength - static_cast<std::int64_t>(dirTail.size()));
            dir.Write(dirTail.data(), dirTail.size());
          }
          dir.Flush();
          dirRestored = true;
        } catch (...) {
        }
      }
      if (dirRestored) {
        try {
          img.Truncate(oldLength);
        } catch (...) {
        }
      }
    }
    throw;
  }
  archive.Entries.push_back(entry);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  return entry;
}

void AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress) {
  RecoverArchive(archive.IMGFile);
  CopyBuffer buffer;
  const int n = static_cast<int>(paths.size());
  for (int i = 0; i < n; ++i) {
    if (progress) progress(i + 1, n);
    DoAddFile(archive, paths[static_cast<std::size_t>(i)], buffer);
  }
}

}  // namespace coffrane
