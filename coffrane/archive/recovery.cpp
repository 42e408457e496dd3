#include "coffrane/archive/recovery.h"

#include "coffrane/archive/archive_command.h"
#include "coffrane/archive/archive_lock.h"
#include "coffrane/archive/atomic_file.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/replace.h"
#include "platform/core/file.h"

namespace coffrane {

bool RecoveryPending(const std::string& imgPath) {
  if (imgPath.empty()) return false;
  return platform::FileExists(RebuildJournalPath(imgPath)) ||
         platform::FileExists(DirReplacementPath(DirPathFor(imgPath))) ||
         platform::FileExists(ReplaceUndoPath(imgPath));
}

bool RecoverArchive(const std::string& imgPath) {
  if (imgPath.empty()) return false;
  const platform::FolderLock lock = LockArchive(imgPath);
  return RecoverLockedArchive(imgPath, lock);
}

bool RecoverLockedArchive(const std::string& imgPath, const platform::FolderLock&) {
  if (imgPath.empty()) return false;
  bool recovered = RecoverRebuild(imgPath);
  // Without a rebuild journal, a DIR replacement is one whose rename never happened:
  // the DIR itself is still the whole old one.
  const std::string dirReplacement = DirReplacementPath(DirPathFor(imgPath));
  if (!platform::FileExists(RebuildJournalPath(imgPath)) && platform::FileExists(dirReplacement)) {
    RemoveQuietly(dirReplacement);
    FlushFolderQuietly(imgPath);
    recovered = true;
  }
  recovered = RecoverReplace(imgPath) || recovered;
  return recovered;
}

}  // namespace coffrane
