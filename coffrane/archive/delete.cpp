#include "coffrane/archive/delete.h"

#include <algorithm>

#include "coffrane/archive/archive_lock.h"
#include "platform/archive/recovery.h"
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
  // Another program working on the archive has the DIR in use.
  const platform::ArchiveLock lock = platform::TryLockArchive(archive.Paths);
  if (!lock.held()) return CommandResult::Refused(kDirFileError);
  // Written through symlinks: the DIR a link points at is replaced, the link stays.
  const platform::ArchivePaths& files = ArchiveFilesOf(archive);
  RecoverLockedArchive(files, lock).RefuseWritesIfKept();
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
    if (n == 0 && !DirReplaceable(files.RealDIR())) return CommandResult::Refused(kDirFileError);
    doomed[static_cast<std::size_t>(indexes[static_cast<std::size_t>(n)])] = 1;
  }
  std::vector<TDirEntry> kept;
  kept.reserve(archive.Entries.size() - static_cast<std::size_t>(m));
  for (int i = 0; i < count; ++i)
    if (!doomed[static_cast<std::size_t>(i)]) kept.push_back(archive.Entries[static_cast<std::size_t>(i)]);

  const std::vector<unsigned char> bytes = EncodeDir(kept);
  platform::ReplaceFileAtomically(files.RealDIR(), DirReplacementPath(files), bytes.data(), bytes.size());
  archive.Entries = std::move(kept);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  return CommandResult::Done();
}

}  // namespace coffrane
