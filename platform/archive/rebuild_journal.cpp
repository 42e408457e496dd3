#include "platform/archive/rebuild_journal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {
namespace {

constexpr const char* kTempPrefix = "TMPI";
constexpr const char* kJournalMark = "rebuild";
constexpr std::size_t kNumbers = 10;

// The journal's items after its mark: the temporary file's name, then the old IMG's
// length and checksums, the old DIR's and the new DIR's lengths and checksums, and the
// new IMG's length and checksums.
std::string JournalTextOf(const RebuildJournal& j) {
  std::vector<std::string> items{j.tempName};
  for (std::uint64_t n :
       {static_cast<std::uint64_t>(j.oldImg.length), j.oldImg.head, j.oldImg.tail,
        static_cast<std::uint64_t>(j.oldDir.length), j.oldDir.sum, static_cast<std::uint64_t>(j.newDir.length),
        j.newDir.sum, static_cast<std::uint64_t>(j.newImg.length), j.newImg.head, j.newImg.tail})
    items.push_back(std::to_string(n));
  return JournalText(kJournalMark, items);
}

bool IsTempName(const std::string& name) {
  const std::string prefix = kTempPrefix;
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// The journal's contents; false when it is not one of ours or is incomplete (it was cut
// short while it was written). A journal that cannot be read raises.
bool ReadRebuildJournal(const std::string& journalPath, RebuildJournal& out) {
  const auto items = ReadJournal(journalPath, kJournalMark, 1 + kNumbers);
  if (!items || !IsTempName((*items)[0])) return false;
  const std::vector<std::string>& n = *items;
  out.tempName = n[0];
  return JournalLength(n[1], out.oldImg.length) && JournalNumber(n[2], out.oldImg.head) &&
         JournalNumber(n[3], out.oldImg.tail) && JournalLength(n[4], out.oldDir.length) &&
         JournalNumber(n[5], out.oldDir.sum) && JournalLength(n[6], out.newDir.length) &&
         JournalNumber(n[7], out.newDir.sum) && JournalLength(n[8], out.newImg.length) &&
         JournalNumber(n[9], out.newImg.head) && JournalNumber(n[10], out.newImg.tail);
}

// The checksum of count bytes from `from` on of the spans of img laid end to end.
std::uint64_t ChecksumOfSpans(File& img, const std::vector<ImgSpan>& spans, std::int64_t from, std::int64_t count) {
  Checksum sum;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::max<std::int64_t>(std::min(count, kBindingSpan), 1)));
  std::int64_t at = 0;  // where the span starts in the new file
  for (const ImgSpan& span : spans) {
    if (count <= 0) break;
    const std::int64_t end = at + span.length;
    if (end > from) {
      std::int64_t take = std::min(end - from, count);
      img.Seek(span.position + (from - at));
      while (take > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(take, static_cast<std::int64_t>(buffer.size())));
        img.Read(buffer.data(), n);
        sum.Add(buffer.data(), n);
        take -= static_cast<std::int64_t>(n);
        count -= static_cast<std::int64_t>(n);
        from += static_cast<std::int64_t>(n);
      }
    }
    at = end;
  }
  return sum.Value();
}

std::string TempPathOf(const ArchivePaths& paths, const RebuildJournal& journal) {
  return paths.Folder() + journal.tempName;
}

}  // namespace

std::string RebuildTempPath(const std::string& imgPath, int number) {
  return ExtractFilePath(imgPath) + kTempPrefix + std::to_string(number);
}

bool MakeRebuildJournal(const ArchivePaths& paths, const std::string& tempPath,
                        const std::vector<unsigned char>& newDirBytes, const std::vector<ImgSpan>& newImg,
                        RebuildJournal& out) {
  out.tempName = ExtractFileName(tempPath);
  out.oldImg = BindingOf(paths.RealIMG());
  out.oldDir = ContentOf(paths.RealDIR());
  out.newDir = ContentOf(newDirBytes.data(), newDirBytes.size());
  if (out.oldImg.length < 0 || out.oldDir.length < 0) return false;
  std::int64_t length = 0;
  for (const ImgSpan& span : newImg) length += span.length;
  const std::int64_t bound = std::min(length, kBindingSpan);
  try {
    File img(paths.RealIMG(), OpenMode::kRead);
    out.newImg = {length, ChecksumOfSpans(img, newImg, 0, bound), ChecksumOfSpans(img, newImg, length - bound, bound)};
  } catch (const InOutError&) {
    return false;
  }
  return true;
}

void BeginRebuildJournal(const ArchivePaths& paths, const RebuildJournal& journal) {
  const std::string dirReplacement = DirReplacementPath(paths);
  const std::string journalPath = RebuildJournalPath(paths);
  try {
    WriteDurably(dirReplacement, nullptr, 0, paths.RealDIR());
    const std::string text = JournalTextOf(journal);
    WriteDurably(journalPath, text.data(), text.size());
    // The DIR's replacement lies beside the DIR, which may be in another folder than
    // the journal: a journal that outlived it would read as a rebuild that took effect.
    FlushFoldersOf({paths.RealIMG(), paths.RealDIR()});
  } catch (...) {
    RemoveQuietly(journalPath);
    RemoveQuietly(dirReplacement);
    throw;
  }
}

void DropUndoneRebuild(const ArchivePaths& paths) {
  if (RemoveQuietly(DirReplacementPath(paths))) RemoveQuietly(RebuildJournalPath(paths));
  FlushFoldersOfQuietly({paths.RealIMG(), paths.RealDIR()});
}

void RollBackRebuild(const ArchivePaths& paths, const RebuildJournal& journal) {
  const std::string tempPath = TempPathOf(paths, journal);
  try {
    if (FileExists(tempPath)) RenameFile(tempPath, paths.RealIMG());
    FlushFolder(ExtractFilePath(paths.RealIMG()));
  } catch (...) {
    return;
  }
  DropUndoneRebuild(paths);
}

void DropRebuildOldData(const ArchivePaths& paths, const RebuildJournal& journal) {
  if (RemoveQuietly(TempPathOf(paths, journal))) RemoveQuietly(RebuildJournalPath(paths));
  FlushFolderQuietly(paths.RealIMG());
}

bool RecoverRebuild(const ArchivePaths& paths, std::vector<std::string>& kept) {
  const std::string journalPath = RebuildJournalPath(paths);
  if (!FileExists(journalPath)) return false;
  const std::string dirReplacement = DirReplacementPath(paths);
  RebuildJournal journal;
  if (!ReadRebuildJournal(journalPath, journal)) {
    // A journal cut short was being written before anything was moved: the IMG is the
    // old one.
    if (FileExists(paths.RealIMG())) {
      DropUndoneRebuild(paths);
      return true;
    }
    kept.push_back(journalPath);
    if (FileExists(dirReplacement)) kept.push_back(dirReplacement);
    return false;
  }
  const std::string tempPath = TempPathOf(paths, journal);
  const bool tempExists = FileExists(tempPath);
  const bool tempIsOldImg = tempExists && BindingOf(tempPath) == journal.oldImg;
  const ContentBinding dir = ContentOf(paths.RealDIR());
  const bool dirIsOld = dir == journal.oldDir;
  const bool dirIsNew = dir == journal.newDir;
  const bool imgIsOld = !tempExists && dirIsOld && BindingOf(paths.RealIMG()) == journal.oldImg;
  const bool imgIsNew = dirIsNew && BindingOf(paths.RealIMG()) == journal.newImg;
  if (FileExists(dirReplacement)) {
    // The new DIR never went in: the DIR is still the old one, and the old IMG is the
    // temporary file (put back), or the IMG itself when nothing was moved yet.
    if (dirIsOld && tempIsOldImg) {
      RollBackRebuild(paths, journal);
      return true;
    }
    if (imgIsOld) {
      DropUndoneRebuild(paths);
      return true;
    }
  } else if (tempExists ? tempIsOldImg && imgIsNew : imgIsNew || imgIsOld) {
    // The new DIR is in place and the new IMG complete: the old data can go. Without the
    // temporary file, an earlier recovery or the rebuild itself finished all but the
    // journal's removal. The old data goes once the rename found here is durable (the
    // DIR's folder may not be the IMG's); else it all stays for the next recovery.
    try {
      FlushFoldersOf({paths.RealIMG(), paths.RealDIR()});
    } catch (const InOutError&) {
      return true;
    }
    DropRebuildOldData(paths, journal);
    return true;
  }
  // Not the archive the journal was written for (a copy changed since, a backup
  // restored over one of its files): nothing is moved nor deleted.
  kept.push_back(journalPath);
  if (FileExists(dirReplacement)) kept.push_back(dirReplacement);
  if (tempExists) kept.push_back(tempPath);
  return false;
}

}  // namespace platform
