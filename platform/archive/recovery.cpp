#include "platform/archive/recovery.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>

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
  if (paths.DIR().empty())
    return FileExists(AddJournalPath(paths)) || FileExists(RebuiltImgPath(paths)) ||
           FileExists(DictionaryRewritePath(paths.RealIMG()));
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

bool HoldsItsDirectory(const std::string& path) {
  try {
    if (!IsRegularFile(path)) return false;
    File file(path, OpenMode::kRead);
    if (file.Size() < 4) return false;
    char mark[4];
    file.Read(mark, sizeof mark);
    return std::string_view(mark, 4) == "VER2";
  } catch (...) {
    return false;
  }
}

std::int64_t ReferencedEndOfHeader(const std::string& imgPath) {
  constexpr std::size_t kRecord = 32;
  constexpr std::int64_t kSector = 2048;
  try {
    File img(imgPath, OpenMode::kRead);
    const std::int64_t length = img.Size();
    unsigned char fixed[8];
    img.Read(fixed, sizeof fixed);
    const std::uint32_t count = ByteReader(fixed + 4, 4).U32();
    const std::int64_t headerLength = 8 + std::int64_t{count} * static_cast<std::int64_t>(kRecord);
    // A header that passes the file's end is no header this program wrote: nothing is cut.
    if (headerLength > length) return std::numeric_limits<std::int64_t>::max();
    std::int64_t end = headerLength;
    constexpr std::size_t kChunk = 4096 * kRecord;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
    for (std::int64_t at = 8; at < headerLength;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(headerLength - at, kChunk));
      img.Read(buffer.get(), n);
      ByteReader in(buffer.get(), n);
      for (std::size_t r = 0; r < n; r += kRecord) {
        const std::uint32_t offset = in.U32();
        const std::uint16_t streaming = in.U16();
        const std::uint16_t inArchive = in.U16();
        in.Skip(kRecord - 8);
        const std::uint32_t size = inArchive != 0 ? inArchive : streaming;
        if (size > 0) end = std::max(end, (std::int64_t{offset} + size) * kSector);
      }
      at += static_cast<std::int64_t>(n);
    }
    return end;
  } catch (...) {
    return std::numeric_limits<std::int64_t>::max();
  }
}

std::int64_t ReferencedEndOfArchive(const ArchivePaths& paths) {
  if (!paths.DIR().empty()) return ReferencedEndOfDir(paths.RealDIR());
  // Plain dictionary files never start with the mark.
  if (HoldsItsDirectory(paths.RealIMG())) return ReferencedEndOfHeader(paths.RealIMG());
  return 0;
}

RecoveryOutcome RecoverLockedArchive(const ArchivePaths& paths, const ArchiveLock&) {
  RecoveryOutcome outcome;
  if (paths.empty()) return outcome;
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
  bool undoKept = false;
  // The end is read only when there is an in-place write to finish: a plain dictionary
  // file is read by nothing else here.
  const UndoOutcome undone = InPlaceUndoPending(paths.RealIMG())
                                 ? RecoverInPlaceWrite(paths.RealIMG(), ReferencedEndOfArchive(paths))
                                 : UndoOutcome::kNone;
  switch (undone) {
    case UndoOutcome::kRestored: recovered = true; break;
    case UndoOutcome::kForeign:
      outcome.kept.push_back(paths.InPlaceUndo());
      undoKept = true;
      break;
    case UndoOutcome::kNone:
    case UndoOutcome::kFailed: break;
  }
  // The new IMG of a rebuild that never got renamed: the old IMG is the whole archive.
  if (paths.DIR().empty() && FileExists(RebuiltImgPath(paths))) {
    RemoveQuietly(RebuiltImgPath(paths));
    FlushFolderQuietly(paths.RealIMG());
    recovered = true;
  }
  // The side file of a rewrite of a dictionary file that never got renamed: no other
  // program writes it while this lock is held, and the file itself is the whole old one.
  // Nothing of the file changes, so nothing is told.
  if (paths.DIR().empty()) {
    const std::string rewrite = DictionaryRewritePath(paths.RealIMG());
    if (FileExists(rewrite)) {
      RemoveQuietly(rewrite);
      FlushFolderQuietly(rewrite);
    }
  }
  // An archive that holds its directory writes its new records in place, so its add is
  // finished after the in-place write: with the header as it is, old or new, once more.
  if (paths.DIR().empty() && !undoKept && FileExists(AddJournalPath(paths)) && HoldsItsDirectory(paths.RealIMG()))
    recovered = RecoverAdd(paths, outcome.kept) || recovered;
  outcome.recovered = recovered;
  // The texts speak of the file for a dictionary file outside an archive.
  outcome.singleFile = !outcome.kept.empty() && paths.DIR().empty() && !HoldsItsDirectory(paths.RealIMG());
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
