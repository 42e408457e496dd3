#include "coffrane/archive/rebuild.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "coffrane/archive/write_guard.h"
#include "platform/archive/rebuild_journal.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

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
  const TWriteGuard guard(archive, {.inUseRefusal = kImgFileError});
  if (!guard) return guard.Refusal();
  const platform::ArchivePaths& files = guard.Files();
  const std::string& img = files.RealIMG();
  const std::string& dir = files.RealDIR();
  const std::string tempPath = platform::RebuildTempPath(img, tempNumber);
  const std::string dirReplacement = platform::DirReplacementPath(files);

  const std::int64_t imgLength = platform::FileSizeOf(img);
  // A missing IMG fails the move aside below, as one in use does.
  if (imgLength < 0 || platform::FileExists(tempPath)) return CommandResult::Refused(kImgFileError);
  // Only regular files are rebuilt, and read-only ones are left as they are.
  for (const std::string& path : {img, dir}) {
    if (!platform::IsRegularFile(path)) throw platform::InOutError(platform::io::kNotRegularFile, path);
    platform::CheckWritable(path);
  }
  const std::vector<TDirEntry> rebuilt = RebuiltEntries(archive.Entries, imgLength);
  // The new DIR and the new IMG (the entries' data in order) are known before anything
  // is moved: the journal binds the recovery to them.
  const std::vector<unsigned char> dirBytes = EncodeDir(rebuilt);
  std::vector<platform::ImgSpan> layout;
  layout.reserve(archive.Entries.size());
  for (const TDirEntry& e : archive.Entries) layout.push_back({e.BytePosition(), e.DataLength()});
  platform::RebuildJournal journal;
  if (!platform::MakeRebuildJournal(files, tempPath, dirBytes, layout, journal))
    return CommandResult::Refused(kImgFileError);

  // From here until the new DIR is in place a recovery undoes.
  platform::BeginRebuildJournal(files, journal);
  try {
    platform::RenameFile(img, tempPath);
  } catch (const platform::InOutError&) {
    platform::DropUndoneRebuild(files);
    return CommandResult::Refused(kImgFileError);
  }

  std::int64_t rebuiltLength = 0;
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
      rebuiltLength = out.Position();
      out.Flush();
      out.Close();
      in.Close();
    }
    platform::WriteDurably(dirReplacement, dirBytes.data(), dirBytes.size(), dir);
    platform::RenameFile(dirReplacement, dir);
  } catch (...) {
    platform::RollBackRebuild(files, journal);
    throw;
  }

  // The new DIR is in place: the rebuild has taken effect.
  archive.Entries = rebuilt;
  archive.EntryCount = static_cast<std::int32_t>(rebuilt.size());
  archive.DIRLength = static_cast<std::int64_t>(rebuilt.size() * kDirRecordSize);
  archive.IMGLength = rebuiltLength;
  try {
    // The new IMG's name and the new DIR's are durable before the old data goes: both
    // folders, when the DIR lies in another folder than the IMG.
    platform::FlushFoldersOf({img, dir});
  } catch (...) {
    // The rename may not be durable yet: keep the old data and the journal; the next
    // recovery finishes (or undoes) the rebuild by what it finds.
    return CommandResult::Done();
  }
  platform::DropRebuildOldData(files, journal);
  return CommandResult::Done();
}

}  // namespace coffrane
