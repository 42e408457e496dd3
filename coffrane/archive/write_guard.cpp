#include "coffrane/archive/write_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "coffrane/archive/archive_lock.h"
#include "platform/archive/recovery.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// Whether a DIR record as stored is entry: its offset, its size and all 24 bytes of its
// name field.
inline bool SameRecord(const unsigned char* record, const TDirEntry& entry) {
  platform::ByteReader in(record, kDirRecordSize);
  return in.I32() == entry.Offset && in.I32() == entry.Size &&
         std::memcmp(record + 8, entry.NameField.data(), kNameSize) == 0;
}

// The same for a San Andreas archive: the IMG's length, the header's count and every
// record as stored, each compared with what writing the entry back would store.
bool HeaderAsRead(const TGTA3Archive& archive, const platform::ArchivePaths& files) {
  const std::int64_t imgLength = platform::FileSizeOf(files.RealIMG());
  if (imgLength >= 0 && imgLength != archive.IMGLength) return false;
  platform::File img(files.RealIMG(), platform::OpenMode::kRead);
  if (img.Size() < archive.DIRLength) return false;
  const std::vector<unsigned char> expected = EncodeVer2Header(archive.Entries);
  if (static_cast<std::int64_t>(expected.size()) != archive.DIRLength) return false;
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunk]);
  for (std::size_t at = 0; at < expected.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, expected.size() - at);
    img.Read(chunk.get(), n);
    if (std::memcmp(chunk.get(), expected.data() + at, n) != 0) return false;
  }
  img.Close();
  return true;
}

// Whether the files are what the archive record was read from: the IMG's length, the
// DIR's length and every record. One read of the DIR; its failures are raised.
bool FilesAsRead(const TGTA3Archive& archive, const platform::ArchivePaths& files) {
  if (archive.Kind == TArchiveKind::kSA) return HeaderAsRead(archive, files);
  // An IMG that is gone is left to the command: none writes a missing IMG, and each
  // fails on it in its own words.
  const std::int64_t imgLength = platform::FileSizeOf(files.RealIMG());
  if (imgLength >= 0 && imgLength != archive.IMGLength) return false;
  platform::File dir(files.RealDIR(), platform::OpenMode::kRead);
  if (dir.Size() != archive.DIRLength) return false;
  const std::size_t count = static_cast<std::size_t>(archive.DIRLength) / kDirRecordSize;
  if (count != archive.Entries.size()) return false;
  // Read in chunks that stay in the cache while they are compared.
  constexpr std::size_t kChunkRecords = 2048;
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkRecords * kDirRecordSize]);
  for (std::size_t first = 0; first < count; first += kChunkRecords) {
    const std::size_t n = std::min(kChunkRecords, count - first);
    dir.Read(chunk.get(), n * kDirRecordSize);
    for (std::size_t i = 0; i < n; ++i)
      if (!SameRecord(chunk.get() + i * kDirRecordSize, archive.Entries[first + i])) return false;
  }
  dir.Close();
  return true;
}

}  // namespace

bool ArchiveChanged(const CommandResult& result) { return !result.ok && result.refusal == kArchiveChangedText; }

TWriteGuard::TWriteGuard(const TGTA3Archive& archive, const TRules& rules) {
  lock_ = platform::TryLockArchive(archive.Paths, rules.mode);
  if (!lock_.held()) {
    if (rules.inUseRefusal == nullptr) throw platform::InOutError(platform::io::kArchiveInUse);
    refusal_ = CommandResult::Refused(rules.inUseRefusal);
    return;
  }
  // Written through symlinks: the files a link points at change, the links stay.
  files_ = &ArchiveFilesOf(archive);
  if (rules.mode == Mode::kExclusive) {
    platform::RecoverLockedArchive(*files_, lock_).RefuseWritesIfKept();
  } else if (platform::RecoveryPending(*files_)) {
    // Finishing an interrupted command needs the lock to itself; a reader only reads
    // what a kept side file leaves, so it is not refused for one.
    if (!lock_.TryChangeMode(Mode::kExclusive)) throw platform::InOutError(platform::io::kArchiveInUse);
    platform::RecoverLockedArchive(*files_, lock_);
  }
  bool asRead = false;
  try {
    asRead = FilesAsRead(archive, *files_);
  } catch (const platform::InOutError&) {
    if (!rules.unreadableDirLeftToCommand) throw;
    dirUnreadable_ = true;
    return;
  }
  if (!asRead) refusal_ = CommandResult::Refused(kArchiveChangedText);
}

}  // namespace coffrane
