#include "platform/archive/recovery.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/archive/add_journal.h"
#include "platform/archive/archive_lock.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/in_place_write.h"
#include "platform/archive/rebuild_journal.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {

bool RecoveryPending(const ArchivePaths& paths) {
  if (paths.empty()) return false;
  if (FileExists(paths.InPlaceUndo())) return true;
  if (paths.DIR().empty()) return false;
  return FileExists(RebuildJournalPath(paths)) || FileExists(DirReplacementPath(paths)) ||
         FileExists(AddJournalPath(paths));
}

std::string RecoveryOutcome::KeptText() const {
  if (kept.empty()) return {};
  const std::string what = singleFile ? "the file" : "the archive";
  std::string text = "An interrupted change left files that do not match " + what +
                     " as it is now, so they were neither used nor deleted:";
  for (const std::string& path : kept) text += "\n" + path;
  return text + "\nMove them away once you have checked " + what + ".";
}

std::string RecoveryOutcome::Report(const std::string& recoveredText) const {
  std::string text;
  if (recovered) text = recoveredText;
  if (!kept.empty()) text += (text.empty() ? "" : "\n\n") + KeptText();
  return text;
}

void RecoveryOutcome::RefuseWritesIfKept() const {
  if (!kept.empty()) throw InOutError(io::kUnfinishedChange, kept.front(), KeptText());
}

RecoveryOutcome RecoverArchive(const ArchivePaths& paths) {
  if (paths.empty()) return {};
  const ArchiveLock lock = LockArchive(paths);
  return RecoverLockedArchive(paths, lock);
}

std::int64_t ReferencedEndOfDir(const std::string& dirPath) {
  if (dirPath.empty()) return 0;
  constexpr std::size_t kRecord = 32;
  constexpr std::int64_t kSector = 2048;
  try {
    File dir(dirPath, OpenMode::kRead);
    const std::int64_t length = dir.Size();
    std::int64_t end = 0;
    constexpr std::size_t kChunk = 4096 * kRecord;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
    for (std::int64_t at = 0; at + static_cast<std::int64_t>(kRecord) <= length;) {
      const std::int64_t whole =
          (length - at) / static_cast<std::int64_t>(kRecord) * static_cast<std::int64_t>(kRecord);
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(whole, kChunk));
      dir.Read(buffer.get(), n);
      ByteReader in(buffer.get(), n);
      for (std::size_t r = 0; r < n; r += kRecord) {
        // Read unsigned, so that no record can make the bound smaller than it is.
        const std::uint32_t offset = in.U32();
        const std::uint32_t size = in.U32();
        in.Skip(kRecord - 8);
        if (size > 0) end = std::max(end, (std::int64_t{offset} + size) * kSector);
      }
      at += static_cast<std::int64_t>(n);
    }
    return end;
  } catch (...) {
    // A DIR that cannot be read: nothing is cut.
    return std::numeric_limits<std::int64_t>::max();
  }
}

RecoveryOutcome RecoverLockedArchive(const ArchivePaths& paths, const ArchiveLock&) {
  RecoveryOutcome outcome;
  if (paths.empty()) return outcome;
  outcome.singleFile = paths.DIR().empty();
  bool recovered = false;
  if (!paths.DIR().empty()) {
    // An IMG given where its DIR belongs is nobody's archive: nothing to finish.
    if (SameFile(paths.RealIMG(), paths.RealDIR())) return outcome;
    recovered = RecoverRebuild(paths, outcome.kept);
    // Without a rebuild journal, a DIR replacement is one whose rename never happened:
    // the DIR itself is still the whole old one.
    const std::string dirReplacement = DirReplacementPath(paths);
    if (!FileExists(RebuildJournalPath(paths)) && FileExists(dirReplacement)) {
      RemoveQuietly(dirReplacement);
      FlushFolderQuietly(paths.RealDIR());
      recovered = true;
    }
    recovered = RecoverAdd(paths, outcome.kept) || recovered;
  }
  switch (RecoverInPlaceWrite(paths.RealIMG(), ReferencedEndOfDir(paths.RealDIR()))) {
    case UndoOutcome::kRestored: recovered = true; break;
    case UndoOutcome::kForeign: outcome.kept.push_back(paths.InPlaceUndo()); break;
    case UndoOutcome::kNone:
    case UndoOutcome::kFailed: break;
  }
  outcome.recovered = recovered;
  return outcome;
}

RecoveryOutcome RecoverIfFree(const ArchivePaths& paths) {
  if (!RecoveryPending(paths)) return {};
  ArchiveLock lock;
  try {
    lock = TryLockArchive(paths);
  } catch (const InOutError&) {
    return {};
  }
  if (!lock.held()) return {};
  return RecoverLockedArchive(paths, lock);
}

}  // namespace platform
