// The journal of a rebuild (compaction) of an archive, which Coffrane writes and the
// one recovery of both programs reads. While a rebuild runs, the old IMG lies next to the
// new one as "TMPI" + a number, the DIR's replacement exists beside the DIR, and the
// journal names the temporary file and binds it to the old IMG. The new DIR replacing
// the old one is the moment the rebuild takes effect; before it, a failure or the next
// recovery puts the old IMG back, after it they remove the old data.
#pragma once

#include <string>

#include "platform/core/file.h"

namespace platform {

class ArchivePaths;

// The temporary path of a rebuild: the IMG's folder + "TMPI" + number.
std::string RebuildTempPath(const std::string& imgPath, int number);

// What a rebuild's journal holds: the temporary file's name and what binds it to the old
// IMG, so that a file of that name that is not the old IMG (an extracted entry, the
// user's own) is never taken for it.
struct RebuildJournal {
  std::string tempName;
  FileIdentity oldImg;
};

// The journal for a rebuild of paths through the temporary file at tempPath, with the
// old IMG as it is now; false when the IMG cannot be looked up.
bool MakeRebuildJournal(const ArchivePaths& paths, const std::string& tempPath, RebuildJournal& out);

// Writes the journal durably: first the DIR's replacement (empty for now, with the
// permissions of the DIR), then the journal, then flushes the folders. From here until
// the new DIR is in place a recovery undoes. On failure both are removed again and the
// failure is raised.
void BeginRebuildJournal(const ArchivePaths& paths, const RebuildJournal& journal);

// The end of a rebuild that did not take effect before the IMG was moved aside: the
// DIR's replacement goes before the journal, since a journal without it would mean the
// new DIR is in place.
void DropUndoneRebuild(const ArchivePaths& paths);

// Puts the old IMG back from the temporary file and then drops the journal. The journal
// stays when that fails, so that the next recovery tries again.
void RollBackRebuild(const ArchivePaths& paths, const RebuildJournal& journal);

// The end of a rebuild that took effect: the old data goes before the journal that
// names it. A failed delete keeps the journal, so the next recovery deletes it.
void DropRebuildOldData(const ArchivePaths& paths, const RebuildJournal& journal);

// Finishes or undoes an interrupted rebuild of the archive; true when there was one.
// The caller holds the archive's lock.
bool RecoverRebuild(const ArchivePaths& paths);

}  // namespace platform
