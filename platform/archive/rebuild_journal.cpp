#include "platform/archive/rebuild_journal.h"

#include <cstdint>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"

namespace platform {
namespace {

constexpr const char* kTempPrefix = "TMPI";

// The journal's text: the temporary file's name, then the old IMG's identity on disk
// (which the rename keeps), one line each.
std::string JournalText(const RebuildJournal& j) {
  return j.tempName + "\n" + std::to_string(j.oldImg.device) + "\n" + std::to_string(j.oldImg.inode) + "\n";
}

bool IsTempName(const std::string& name) {
  const std::string prefix = kTempPrefix;
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

bool ParseNumber(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// The journal's contents; false when the journal is not one of ours or is incomplete.
bool ReadJournal(const std::string& journalPath, RebuildJournal& out) {
  try {
    File journal(journalPath, OpenMode::kRead);
    const std::int64_t size = journal.Size();
    if (size < 6 || size > 64) return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    journal.Read(text.data(), text.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    if (start != text.size() || lines.size() != 3 || !IsTempName(lines[0])) return false;
    out.tempName = lines[0];
    return ParseNumber(lines[1], out.oldImg.device) && ParseNumber(lines[2], out.oldImg.inode);
  } catch (const InOutError&) {
    return false;
  }
}

// Whether the file at path is the old IMG the journal names.
bool IsOldImg(const std::string& path, const RebuildJournal& journal) {
  FileIdentity id;
  return IdentityOf(path, id) && id == journal.oldImg;
}

std::string TempPathOf(const ArchivePaths& paths, const RebuildJournal& journal) {
  return paths.Folder() + journal.tempName;
}

}  // namespace

std::string RebuildTempPath(const std::string& imgPath, int number) {
  return ExtractFilePath(imgPath) + kTempPrefix + std::to_string(number);
}

bool MakeRebuildJournal(const ArchivePaths& paths, const std::string& tempPath, RebuildJournal& out) {
  out.tempName = ExtractFileName(tempPath);
  return IdentityOf(paths.RealIMG(), out.oldImg);
}

void BeginRebuildJournal(const ArchivePaths& paths, const RebuildJournal& journal) {
  const std::string dirReplacement = DirReplacementPath(paths);
  const std::string journalPath = RebuildJournalPath(paths);
  try {
    WriteDurably(dirReplacement, nullptr, 0, paths.RealDIR());
    const std::string text = JournalText(journal);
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
    if (IsOldImg(tempPath, journal)) RenameFile(tempPath, paths.RealIMG());
    FlushFolder(ExtractFilePath(paths.RealIMG()));
  } catch (...) {
    return;
  }
  DropUndoneRebuild(paths);
}

void DropRebuildOldData(const ArchivePaths& paths, const RebuildJournal& journal) {
  const std::string tempPath = TempPathOf(paths, journal);
  if (!IsOldImg(tempPath, journal) || RemoveQuietly(tempPath)) RemoveQuietly(RebuildJournalPath(paths));
  FlushFolderQuietly(paths.RealIMG());
}

bool RecoverRebuild(const ArchivePaths& paths) {
  const std::string journalPath = RebuildJournalPath(paths);
  if (!FileExists(journalPath)) return false;
  RebuildJournal journal;
  if (!ReadJournal(journalPath, journal)) {
    // A journal cut short was being written before anything was moved: the IMG is the
    // old one.
    DropUndoneRebuild(paths);
    return true;
  }
  if (FileExists(DirReplacementPath(paths))) {
    RollBackRebuild(paths, journal);
  } else {
    // The new DIR is in place, so the new IMG is complete: the old data can go, once
    // the rename found here is durable (the DIR's folder may not be the IMG's). Else
    // it all stays for the next recovery.
    try {
      FlushFoldersOf({paths.RealIMG(), paths.RealDIR()});
    } catch (const InOutError&) {
      return true;
    }
    DropRebuildOldData(paths, journal);
  }
  return true;
}

}  // namespace platform
