#include "coffrane/archive/recovery.h"

#include <limits>

#include "coffrane/archive/add.h"
#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/archive_lock.h"
#include "platform/core/atomic_save.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/replace.h"
#include "platform/core/file.h"
#include "platform/core/in_place_write.h"

namespace coffrane {

bool RecoveryPending(const std::string& imgPath) {
  if (imgPath.empty()) return false;
  return platform::FileExists(RebuildJournalPath(imgPath)) ||
         platform::FileExists(DirReplacementPath(DirPathFor(imgPath))) ||
         platform::FileExists(ReplaceUndoPath(imgPath)) || platform::FileExists(AddJournalPath(imgPath));
}

bool RecoverArchive(const std::string& imgPath) {
  if (imgPath.empty()) return false;
  const platform::FolderLock lock = platform::LockArchive(imgPath);
  return RecoverLockedArchive(imgPath, lock);
}

std::int64_t ReferencedEndOfDir(const std::string& dirPath) {
  try {
    return ReferencedEnd(ReadDirFile(dirPath));
  } catch (...) {
    // A DIR that cannot be read: nothing is cut.
    return std::numeric_limits<std::int64_t>::max();
  }
}

bool RecoverLockedArchive(const std::string& imgPath, const platform::FolderLock&) {
  if (imgPath.empty()) return false;
  const TArchiveFiles files{platform::RealPath(imgPath), platform::RealPath(DirPathFor(imgPath))};
  // An IMG given where its DIR belongs is nobody's archive: nothing to finish.
  if (platform::SameFile(files.IMG, files.DIR)) return false;
  bool recovered = RecoverRebuild(files.IMG, files.DIR);
  // Without a rebuild journal, a DIR replacement is one whose rename never happened:
  // the DIR itself is still the whole old one.
  const std::string dirReplacement = DirReplacementPath(files.DIR);
  if (!platform::FileExists(RebuildJournalPath(files.IMG)) && platform::FileExists(dirReplacement)) {
    platform::RemoveQuietly(dirReplacement);
    platform::FlushFolderQuietly(files.DIR);
    recovered = true;
  }
  recovered = RecoverAdd(files.IMG, files.DIR) || recovered;
  recovered = platform::RecoverInPlaceWrite(files.IMG, ReferencedEndOfDir(files.DIR)) || recovered;
  return recovered;
}

}  // namespace coffrane
