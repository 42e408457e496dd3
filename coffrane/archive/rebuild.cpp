#include "coffrane/archive/rebuild.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/core/atomic_save.h"
#include "coffrane/archive/archive_lock.h"
#include "coffrane/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

constexpr const char* kTempPrefix = "TMPI";

// The journal names the temporary file and the file it must be: the old IMG's identity
// on disk (which the rename keeps), one line each. Recovery moves or deletes a TMPI
// file only when it is that file, so a file of that name that is not the old IMG (an
// extracted entry, the user's own) is never taken for it.
struct Journal {
  std::string tempName;
  platform::FileIdentity oldImg;
};

std::string JournalText(const Journal& j) {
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
bool ReadJournal(const std::string& journalPath, Journal& out) {
  try {
    platform::File journal(journalPath, platform::OpenMode::kRead);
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
  } catch (const platform::InOutError&) {
    return false;
  }
}

// Whether the file at path is the old IMG the journal names.
bool IsOldImg(const std::string& path, const Journal& journal) {
  platform::FileIdentity id;
  return platform::IdentityOf(path, id) && id == journal.oldImg;
}

// The end of a rebuild that did not take effect: the DIR's replacement goes before the
// journal, since a journal without it would mean the new DIR is in place.
void DropUndoneRebuild(const std::string& imgPath, const std::string& dirReplacement, const std::string& journalPath) {
  if (platform::RemoveQuietly(dirReplacement)) platform::RemoveQuietly(journalPath);
  platform::FlushFolderQuietly(imgPath);
}

// The end of a rebuild that took effect: the old data goes before the journal that
// names it. A failed delete keeps the journal, so the next recovery deletes it.
void DropOldData(const std::string& imgPath, const std::string& tempPath, const std::string& journalPath,
                 const Journal& journal) {
  if (!IsOldImg(tempPath, journal) || platform::RemoveQuietly(tempPath)) platform::RemoveQuietly(journalPath);
  platform::FlushFolderQuietly(imgPath);
}

// Puts the old IMG back. The journal stays when that fails, so that the next recovery
// tries again.
void RollBack(const std::string& imgPath, const std::string& tempPath, const std::string& dirReplacement,
              const std::string& journalPath, const Journal& journal) {
  try {
    if (IsOldImg(tempPath, journal)) platform::RenameFile(tempPath, imgPath);
    platform::FlushFolder(platform::ExtractFilePath(imgPath));
  } catch (...) {
    return;
  }
  DropUndoneRebuild(imgPath, dirReplacement, journalPath);
}

}  // namespace

std::string RebuildTempPath(const std::string& imgPath, int number) {
  return platform::ExtractFilePath(imgPath) + kTempPrefix + std::to_string(number);
}

int RandomTempNumber() { return std::rand() % 9999; }

std::vector<TDirEntry> RebuiltEntries(const std::vector<TDirEntry>& entries, std::int64_t imgLength) {
  std::vector<TDirEntry> rebuilt = entries;
  std::int64_t next = 0;  // in sectors
  for (TDirEntry& e : rebuilt) {
    CheckEntryData(e, imgLength);
    if (next > INT32_MAX) throw platform::RangeError();
    e.Offset = static_cast<std::int32_t>(next);
    if (e.Size > 0) next += e.Size;
  }
  return rebuilt;
}

CommandResult DoRebuildArchive(TGTA3Archive& archive, int tempNumber, const Progress& progress) {
  // Another program working on the archive has the IMG in use.
  const platform::FolderLock lock = platform::TryLockArchive(archive.Paths);
  if (!lock.held()) return CommandResult::Refused(kImgFileError);
  // Written through symlinks: the files they point at are replaced, the links stay.
  const platform::ArchivePaths& files = ArchiveFilesOf(archive);
  RecoverLockedArchive(files, lock);
  const std::string& img = files.RealIMG();
  const std::string& dir = files.RealDIR();
  const std::string tempPath = RebuildTempPath(img, tempNumber);
  const std::string tempName = platform::ExtractFileName(tempPath);
  const std::string dirReplacement = DirReplacementPath(files);
  const std::string journalPath = RebuildJournalPath(files);

  const std::int64_t imgLength = platform::FileSizeOf(img);
  // A missing IMG fails the move aside below, as one in use does.
  if (imgLength < 0 || platform::FileExists(tempPath)) return CommandResult::Refused(kImgFileError);
  // Only regular files are rebuilt, and read-only ones are left as they are.
  for (const std::string& path : {img, dir}) {
    if (!platform::IsRegularFile(path)) throw platform::InOutError(platform::io::kNotRegularFile, path);
    platform::CheckWritable(path);
  }
  Journal journal;
  journal.tempName = tempName;
  if (!platform::IdentityOf(img, journal.oldImg)) return CommandResult::Refused(kImgFileError);
  const std::vector<TDirEntry> rebuilt = RebuiltEntries(archive.Entries, imgLength);

  // The journal: first the DIR's replacement (empty for now), then the note of the
  // temporary name. From here until the new DIR is in place a recovery undoes.
  try {
    platform::WriteDurably(dirReplacement, nullptr, 0, dir);
    const std::string text = JournalText(journal);
    platform::WriteDurably(journalPath, text.data(), text.size());
    platform::FlushFolder(platform::ExtractFilePath(img));
  } catch (...) {
    platform::RemoveQuietly(journalPath);
    platform::RemoveQuietly(dirReplacement);
    throw;
  }

  try {
    platform::RenameFile(img, tempPath);
  } catch (const platform::InOutError&) {
    platform::RemoveQuietly(journalPath);
    platform::RemoveQuietly(dirReplacement);
    return CommandResult::Refused(kImgFileError);
  }

  try {
    platform::FlushFolder(platform::ExtractFilePath(img));
    {
      platform::File out(img, platform::OpenMode::kCreate);
      platform::CopyPermissions(out, tempPath);
      platform::File in(tempPath, platform::OpenMode::kRead);
      CopyBuffer buffer;
      const int n = static_cast<int>(rebuilt.size());
      // The new IMG goes out to the disk while it is written, so that the flush at the
      // end does not wait for all of it.
      constexpr std::int64_t kWritebackStep = std::int64_t{32} << 20;
      std::int64_t writtenBack = 0;
      for (int i = 0; i < n; ++i) {
        if (progress) progress(i + 1, n);
        const TDirEntry& old = archive.Entries[static_cast<std::size_t>(i)];
        CopyExactly(in, old.BytePosition(), out, old.DataLength(), buffer);
        if (out.Position() - writtenBack >= kWritebackStep) {
          out.StartWriteback(writtenBack, out.Position() - writtenBack);
          writtenBack = out.Position();
        }
      }
      out.Flush();
      out.Close();
      in.Close();
    }
    const std::vector<unsigned char> dirBytes = EncodeDir(rebuilt);
    platform::WriteDurably(dirReplacement, dirBytes.data(), dirBytes.size(), dir);
    platform::RenameFile(dirReplacement, dir);
  } catch (...) {
    RollBack(img, tempPath, dirReplacement, journalPath, journal);
    throw;
  }

  // The new DIR is in place: the rebuild has taken effect.
  archive.Entries = rebuilt;
  archive.EntryCount = static_cast<std::int32_t>(rebuilt.size());
  try {
    platform::FlushFolder(platform::ExtractFilePath(img));
  } catch (...) {
    // The rename may not be durable yet: keep the old data and the journal; the next
    // recovery finishes (or undoes) the rebuild by what it finds.
    return CommandResult::Done();
  }
  DropOldData(img, tempPath, journalPath, journal);
  return CommandResult::Done();
}

bool RecoverRebuild(const platform::ArchivePaths& paths) {
  const std::string& imgPath = paths.RealIMG();
  const std::string journalPath = RebuildJournalPath(paths);
  if (!platform::FileExists(journalPath)) return false;
  const std::string dirReplacement = DirReplacementPath(paths);
  Journal journal;
  if (!ReadJournal(journalPath, journal)) {
    // A journal cut short was being written before anything was moved: the IMG is the
    // old one.
    DropUndoneRebuild(imgPath, dirReplacement, journalPath);
    return true;
  }
  const std::string tempPath = paths.Folder() + journal.tempName;
  if (platform::FileExists(dirReplacement)) {
    RollBack(imgPath, tempPath, dirReplacement, journalPath, journal);
  } else {
    // The new DIR is in place, so the new IMG is complete: the old data can go.
    DropOldData(imgPath, tempPath, journalPath, journal);
  }
  return true;
}

}  // namespace coffrane
