#include "coffrane/archive/delete.h"

#include <algorithm>

#include "coffrane/archive/ver2_header.h"
#include "coffrane/archive/write_guard.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

bool DirReplaceable(const std::string& dirPath) {
  if (!platform::IsRegularFile(dirPath)) return false;
  // A read-only DIR stays as it is, also for a user whom the system would let write it.
  if (platform::IsReadOnlyFile(dirPath)) return false;
  try {
    platform::File dir(dirPath, platform::OpenMode::kReadWrite);
    dir.Close();
  } catch (const platform::InOutError&) {
    return false;
  }
  return true;
}

bool DoDeleteFile(TGTA3Archive& archive, int k) { return DeleteEntries(archive, {k}).ok; }

CommandResult DeleteEntries(TGTA3Archive& archive, std::vector<int> indexes, const Progress& progress) {
  // Another program working on the archive has the DIR in use; a DIR that cannot be
  // read is refused below, as one that cannot be replaced.
  const TWriteGuard guard(archive, {.inUseRefusal = kDirFileError, .unreadableDirLeftToCommand = true});
  if (!guard) return guard.Refusal();
  const platform::ArchivePaths& files = guard.Files();
  const int count = static_cast<int>(archive.Entries.size());
  for (int k : indexes)
    if (k < 0 || k >= count) throw platform::RangeError();
  std::sort(indexes.begin(), indexes.end(), std::greater<>());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  const int m = static_cast<int>(indexes.size());
  if (m == 0) return CommandResult::Done();

  std::vector<char> doomed(static_cast<std::size_t>(count), 0);
  for (int n = 0; n < m; ++n) {
    if (progress) progress(n + 1, m);
    // A San Andreas archive's directory is its IMG's header.
    if (n == 0 && (guard.DirUnreadable() ||
                   !DirReplaceable(archive.Kind == TArchiveKind::kSA ? files.RealIMG() : files.RealDIR())))
      return CommandResult::Refused(kDirFileError);
    doomed[static_cast<std::size_t>(indexes[static_cast<std::size_t>(n)])] = 1;
  }
  std::vector<TDirEntry> kept;
  kept.reserve(archive.Entries.size() - static_cast<std::size_t>(m));
  for (int i = 0; i < count; ++i)
    if (!doomed[static_cast<std::size_t>(i)]) kept.push_back(archive.Entries[static_cast<std::size_t>(i)]);

  if (archive.Kind == TArchiveKind::kSA) {
    // The shorter header goes over the old one in place, zeros after it up to the old
    // header's end; the data stays where it is.
    platform::File img(files.RealIMG(), platform::OpenMode::kReadWrite);
    SetStoredSizes(kept);
    WriteVer2Header(img, files, kept, Ver2HeaderLength(archive.Entries.size()));
    // The new header is durable: a failing close changes nothing about that.
    try {
      img.Close();
    } catch (...) {
    }
    archive.Entries = std::move(kept);
    archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
    archive.DIRLength = Ver2HeaderLength(archive.Entries.size());
    return CommandResult::Done();
  }
  const std::vector<unsigned char> bytes = EncodeDir(kept);
  platform::ReplaceFileAtomically(files.RealDIR(), DirReplacementPath(files), bytes.data(), bytes.size());
  archive.Entries = std::move(kept);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.DIRLength = static_cast<std::int64_t>(bytes.size());
  return CommandResult::Done();
}

}  // namespace coffrane
