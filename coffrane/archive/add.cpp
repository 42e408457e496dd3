#include "coffrane/archive/add.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "coffrane/archive/archive_lock.h"
#include "coffrane/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// Appends the records at the end of the DIR and makes them durable. Bytes after the
// last whole record belong to no record: the new records go where the next whole record
// starts, over them. On failure the DIR is put back as it was; recordsMayRemain is set
// when even that failed.
void AppendRecords(const std::string& dirPath, const std::vector<TDirEntry>& added, bool& recordsMayRemain) {
  recordsMayRemain = false;
  platform::File dir(dirPath, platform::OpenMode::kReadWrite);
  const std::int64_t dirLength = dir.Size();
  const std::int64_t recordPos = dirLength / static_cast<std::int64_t>(kDirRecordSize) * kDirRecordSize;
  std::string tail(static_cast<std::size_t>(dirLength - recordPos), '\0');
  if (!tail.empty()) {
    dir.Seek(recordPos);
    dir.Read(tail.data(), tail.size());
  }
  const std::vector<unsigned char> records = EncodeDir(added);
  bool written = false;
  try {
    dir.Seek(recordPos);
    written = true;
    dir.Write(records.data(), records.size());
    dir.Flush();
  } catch (...) {
    if (written) {
      try {
        dir.Truncate(dirLength);
        if (!tail.empty()) {
          dir.Seek(recordPos);
          dir.Write(tail.data(), tail.size());
        }
        dir.Flush();
      } catch (...) {
        // The records may still be in the DIR: nothing that they point at may go.
        recordsMayRemain = true;
      }
    }
    throw;
  }
  // The records are durable: a failing close changes nothing about that.
  try {
    dir.Close();
  } catch (...) {
  }
}

}  // namespace

std::string AddedEntryName(const std::string& path) {
  std::string name = platform::ExtractFileName(path);
  if (name.size() > kNameSize) name.resize(kNameSize);
  return name;
}

void AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress) {
  if (paths.empty()) return;
  const platform::FolderLock lock = LockArchive(archive.IMGFile);
  RecoverLockedArchive(archive.IMGFile, lock);
  platform::File img(archive.IMGFile, platform::OpenMode::kReadWrite);
  const std::int64_t oldLength = img.Size();
  CopyBuffer buffer;

  std::vector<TDirEntry> added;
  std::exception_ptr failure;
  // An IMG written by another tool may not end on a sector boundary: the data starts at
  // the next boundary, so each record points at its data itself.
  std::int64_t goodEnd = SectorsFor(oldLength) * kSectorSize;
  try {
    img.Seek(oldLength);
    WriteZeros(img, goodEnd - oldLength, buffer);
    const int n = static_cast<int>(paths.size());
    for (int i = 0; i < n; ++i) {
      if (progress) progress(i + 1, n);
      const std::string& path = paths[static_cast<std::size_t>(i)];
      platform::File source(path, platform::OpenMode::kRead);
      TDirEntry entry;
      if (goodEnd / kSectorSize > INT32_MAX) throw platform::RangeError();
      entry.Offset = static_cast<std::int32_t>(goodEnd / kSectorSize);
      entry.SetName(AddedEntryName(path));
      // At most the bytes the file holds now: a file that grows while it is read (the
      // IMG itself, added to its own archive) would otherwise never end.
      const std::int64_t available = source.Size();
      std::int64_t total = 0;
      while (total < available) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(available - total, buffer.size()));
        const std::size_t got = source.ReadSome(buffer.data(), want);
        if (got == 0) break;
        img.Write(buffer.data(), got);
        total += static_cast<std::int64_t>(got);
      }
      const std::int64_t sectors = SectorsFor(total);
      if (sectors > INT32_MAX) throw platform::RangeError();
      // The zero fill ends the IMG on a sector boundary.
      WriteZeros(img, sectors * kSectorSize - total, buffer);
      source.Close();
      entry.Size = static_cast<std::int32_t>(sectors);
      added.push_back(entry);
      goodEnd = img.Position();
    }
  } catch (...) {
    failure = std::current_exception();
  }

  // Cuts the IMG back to `length`, best effort: what lies past the last record is
  // unreferenced space in any case.
  auto cutTo = [&img](std::int64_t length) {
    try {
      img.Truncate(length);
    } catch (...) {
    }
  };
  if (added.empty()) {
    cutTo(oldLength);
    std::rethrow_exception(failure);
  }
  try {
    if (failure) img.Truncate(goodEnd);
    // The data is durable before any record points at it.
    img.Flush();
  } catch (...) {
    cutTo(oldLength);
    throw;
  }
  bool recordsMayRemain = false;
  try {
    AppendRecords(archive.DIRFile, added, recordsMayRemain);
  } catch (...) {
    if (!recordsMayRemain) cutTo(oldLength);
    throw;
  }
  archive.Entries.insert(archive.Entries.end(), added.begin(), added.end());
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  try {
    img.Close();
  } catch (...) {
  }
  if (failure) std::rethrow_exception(failure);
}

TDirEntry DoAddFile(TGTA3Archive& archive, const std::string& path) {
  AddFiles(archive, {path});
  return archive.Entries.back();
}

}  // namespace coffrane
