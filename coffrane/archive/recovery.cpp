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

bool RecoveryPending(const platform::ArchivePaths& paths) {
  if (paths.empty()) return false;
  return platform::FileExists(RebuildJournalPath(paths)) || platform::FileExists(DirReplacementPath(paths)) ||
         platform::FileExists(ReplaceUndoPath(paths)) || platform::FileExists(AddJournalPath(paths));
}

bool RecoverArchive(const platform::ArchivePaths& paths) {
  if (paths.empty()) return false;
  const platform::FolderLock lock = platform::LockArchive(paths);
  return RecoverLockedArchive(paths, lock);
}

std::int64_t ReferencedEndOfDir(const std::string& dirPath) {
  try {
    return ReferencedEnd(ReadDirFile(dirPath));
  } catch (...) {
    // A DIR that cannot be read: nothing is cut.
    return std::numeric_limits<std::int64_t>::max();
  }
}

bool RecoverLockedArchive(const platform::ArchivePaths& paths, const platform::FolderLock&) {
  if (paths.empty()) return false;
  // An IMG given where its DIR belongs is nobody's archive: nothing to finish.
  if (platform::SameFile(paths.RealIMG(), paths.RealDIR())) return false;
  bool recovered = RecoverRebuild(paths);
  // Without a rebuild journal, a DIR replacement is one whose rename never happened:
  // the DIR itself is still the whole old one.
  const std::string dirReplacement = DirReplacementPath(paths);
  if (!platform::FileExists(RebuildJournalPath(paths)) && platform::FileExists(dirReplacement)) {
    platform::RemoveQuietly(dirReplacement);
    platform::FlushFolderQuietly(paths.RealDIR());
    recovered = true;
  }
  recovered = RecoverAdd(paths) || recovered;
  recovered = platform::RecoverInPlaceWrite(paths.RealIMG(), ReferencedEndOfDir(paths.RealDIR())) || recovered;
  return recovered;
}

}  // namespace coffrane
