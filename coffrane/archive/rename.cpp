#include "coffrane/archive/rename.h"

#include "coffrane/archive/write_guard.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

CommandResult DoRenameFile(TGTA3Archive& archive, int k, const std::string& name) {
  const TWriteGuard guard(archive);
  if (!guard) return guard.Refusal();
  const platform::ArchivePaths& files = guard.Files();
  TDirEntry renamed = archive.Entries.at(static_cast<std::size_t>(k));
  const TDirEntry old = renamed;
  renamed.SetName(name);

  if (archive.Kind == TArchiveKind::kSA) {
    // The one record, in place in the IMG's header.
    platform::File img(files.RealIMG(), platform::OpenMode::kReadWrite);
    platform::CheckWritable(files.RealIMG());
    const std::int64_t position = static_cast<std::int64_t>(kVer2FixedSize) + std::int64_t{k} * kDirRecordSize;
    if (img.Size() < position + static_cast<std::int64_t>(kDirRecordSize))
      throw platform::InOutError(platform::io::kReadBeyondEnd);
    unsigned char record[kDirRecordSize];
    EncodeVer2Entry(renamed, record);
    platform::WriteInPlace(img, files.RealIMG(), position, record, sizeof record);
    archive.Entries[static_cast<std::size_t>(k)] = renamed;
    try {
      img.Close();
    } catch (...) {
    }
    return CommandResult::Done();
  }

  platform::File dir(files.RealDIR(), platform::OpenMode::kReadWrite);
  platform::CheckWritable(files.RealDIR());
  const std::int64_t position = std::int64_t{k} * static_cast<std::int64_t>(kDirRecordSize);
  // A DIR shorter than the records held in memory was changed behind our back: never
  // write a record where none was.
  if (dir.Size() < position + static_cast<std::int64_t>(kDirRecordSize))
    throw platform::InOutError(platform::io::kReadBeyondEnd);
  unsigned char record[kDirRecordSize];
  EncodeDirEntry(renamed, record);
  dir.Seek(position);
  try {
    dir.Write(record, sizeof record);
    dir.Flush();
  } catch (...) {
    try {
      EncodeDirEntry(old, record);
      dir.Seek(position);
      dir.Write(record, sizeof record);
      dir.Flush();
    } catch (...) {
    }
    throw;
  }
  // The new record is durable: the rename is in, and a failing close changes nothing
  // about that.
  archive.Entries[static_cast<std::size_t>(k)] = renamed;
  try {
    dir.Close();
  } catch (...) {
  }
  return CommandResult::Done();
}

CommandResult RenameEntry(TGTA3Archive& archive, int k, const std::string& name) {
  if (name.size() > MaxNameLength(archive.Kind))
    return CommandResult::Refused(archive.Kind == TArchiveKind::kSA ? kVer2NameTooLong : kNameTooLong);
  return DoRenameFile(archive, k, name);
}

}  // namespace coffrane
