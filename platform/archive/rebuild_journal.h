// The journal of a rebuild (compaction) of an archive, which Coffrane writes and the
// one recovery of both programs reads. While a rebuild runs, the old IMG lies next to the
// new one as "TMPI" + a number, the DIR's replacement exists beside the DIR, and the
// journal names the temporary file and binds it, by content, to the old IMG, and the
// DIR to its bytes before and after. The new DIR replacing the old one is the moment the
// rebuild takes effect; before it, a failure or the next recovery puts the old IMG back,
// after it they remove the old data.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/checksum.h"

namespace platform {

class ArchivePaths;

// The temporary path of a rebuild: the IMG's folder + "TMPI" + number.
std::string RebuildTempPath(const std::string& imgPath, int number);

// What a rebuild's journal holds: the temporary file's name; the old IMG (which the
// temporary file is while the rebuild runs) and the new IMG, each by its length and the
// checksums of its first and last bytes; the DIR's bytes before and after. A file of
// the temporary name that is not the old IMG (an extracted entry, the user's own, a
// copy that was changed since) is never taken for it, and a recovery acts only on an
// archive whose files are those the journal names.
struct RebuildJournal {
  std::string tempName;
  FileBinding oldImg;
  ContentBinding oldDir;
  ContentBinding newDir;
  FileBinding newImg;
};

// A span of bytes of the old IMG.
struct ImgSpan {
  std::int64_t position = 0;
  std::int64_t length = 0;
};

// The journal for a rebuild of paths through the temporary file at tempPath, with the
// old IMG and DIR as they are now, the new DIR's bytes, and the new IMG as the spans of
// the old one that it is made of, in order (read here for its first and last bytes);
// false when the IMG or the DIR cannot be read.
bool MakeRebuildJournal(const ArchivePaths& paths, const std::string& tempPath,
                        const std::vector<unsigned char>& newDirBytes, const std::vector<ImgSpan>& newImg,
                        RebuildJournal& out);

// Writes the journal durably: first the DIR's replacement (empty for now, with the
// permissions of the DIR), then the journal, then flushes the folders. From here until
// the new DIR is in place a recovery undoes. On failure both are removed again and the
// failure is raised.
void BeginRebuildJournal(const ArchivePaths& paths, const RebuildJournal& journal);

// The end of a rebuild that did not take effect before the IMG was moved aside: the
// DIR's replacement goes before the journal, since a journal without it would mean the
// new DIR is in place.
void DropUndoneRebuild(const ArchivePaths& paths);

// Puts the old IMG back from the temporary file (the rebuild's own, or one a recovery
// has found to be the old IMG) and then drops the journal. The journal stays when that
// fails, so that the next recovery tries again.
void RollBackRebuild(const ArchivePaths& paths, const RebuildJournal& journal);

// The end of a rebuild that took effect: the old data goes before the journal that
// names it. A failed delete keeps the journal, so the next recovery deletes it.
void DropRebuildOldData(const ArchivePaths& paths, const RebuildJournal& journal);

// Finishes or undoes an interrupted rebuild of the archive, by what the files hold;
// true when it did. Where they are not what the journal names (a copy changed since, a
// backup restored over one of them), nothing is done: the journal, the DIR's
// replacement and the temporary file are kept, and their paths added to kept. The
// caller holds the archive's lock.
bool RecoverRebuild(const ArchivePaths& paths, std::vector<std::string>& kept);

}  // namespace platform
