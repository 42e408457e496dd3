#include "coffrane/archive/open_archive.h"

#include "coffrane/archive/archive_lock.h"
#include "platform/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

void CloseArchiveRecord(TGTA3Archive& archive) {
  archive.Loaded = false;
  archive.Kind = TArchiveKind::kGTA3;
  archive.IMGFile.clear();
  archive.DIRFile.clear();
  archive.Paths = {};
  archive.DIRLength = archive.IMGLength = 0;
  archive.EntryCount = 0;
  archive.Entries.clear();
  archive.Entries.shrink_to_fit();
}

TOpenOutcome LoadArchive(const std::string& imgPath, TGTA3Archive& archive, bool* recovered) {
  platform::RecoveryOutcome recovery;
  TOpenOutcome outcome = LoadArchive(imgPath, archive, &recovery);
  if (recovered) *recovered = recovery.recovered;
  return outcome;
}

TArchiveKind ArchiveKindOfFile(const std::string& imgPath) {
  try {
    if (!platform::IsRegularFile(imgPath)) return TArchiveKind::kGTA3;
    platform::File img(imgPath, platform::OpenMode::kRead);
    unsigned char mark[4] = {};
    if (img.Size() < 4) return TArchiveKind::kGTA3;
    img.Read(mark, sizeof mark);
    return IsVer2(mark, sizeof mark) ? TArchiveKind::kSA : TArchiveKind::kGTA3;
  } catch (const platform::InOutError&) {
    return TArchiveKind::kGTA3;
  }
}

namespace {

// The San Andreas open: the directory is the IMG's header.
TOpenOutcome LoadVer2Archive(const std::string& imgPath, TGTA3Archive& archive, platform::RecoveryOutcome* recovery) {
  archive.Kind = TArchiveKind::kSA;
  archive.Paths = platform::ArchivePaths(imgPath, {});
  archive.IMGFile = archive.Paths.IMG();
  platform::RecoveryOutcome done = platform::RecoverIfFree(archive.Paths);
  if (recovery) *recovery = std::move(done);
  std::string why;
  std::vector<TDirEntry> entries;
  std::int64_t length = 0;
  if (!ReadVer2File(archive.Paths.RealIMG(), entries, why, &length)) {
    TOpenOutcome damaged;
    static_cast<platform::Outcome&>(damaged) = platform::Outcome::Refused(why + "\n\n[" + imgPath + "]");
    damaged.Result = TOpenResult::kHeaderDamaged;
    return damaged;
  }
  archive.IMGLength = length;
  archive.DIRLength = Ver2HeaderLength(entries.size());
  archive.Entries = std::move(entries);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  return {};
}

}  // namespace

TOpenOutcome LoadArchive(const std::string& imgPath, TGTA3Archive& archive, platform::RecoveryOutcome* recovery) {
  if (recovery) *recovery = {};
  CloseArchiveRecord(archive);
  // The mark never changes while the archive is written (every command keeps the first
  // bytes), so it is read before the recovery.
  if (ArchiveKindOfFile(imgPath) == TArchiveKind::kSA) return LoadVer2Archive(imgPath, archive, recovery);
  // The paths are resolved here, once; every command of the open archive uses them.
  platform::ArchivePaths paths(imgPath, DirPathFor(imgPath));
  archive.IMGFile = paths.IMG();
  archive.DIRFile = paths.DIR();
  archive.Paths = std::move(paths);
  // The DIR given where the IMG belongs (or an IMG that is its DIR through a link) is
  // refused before anything is looked at: every command would write it as both.
  if (platform::FileExists(archive.DIRFile)) ArchiveFilesOf(archive);
  // Finished here when no other program works on the archive; else it is read as it
  // stands.
  platform::RecoveryOutcome done = platform::RecoverIfFree(archive.Paths);
  if (recovery) *recovery = std::move(done);
  if (!platform::FileExists(archive.DIRFile)) {
    TOpenOutcome missing;
    static_cast<platform::Outcome&>(missing) = platform::Outcome::Refused(DirMissingText(archive.DIRFile));
    missing.Result = TOpenResult::kDirMissing;
    return missing;
  }
  // The IMG's length before the DIR is read: a command that finds both as they were
  // then acts on these records.
  archive.IMGLength = platform::FileSizeOf(archive.Paths.RealIMG());
  archive.Entries = ReadDirFile(archive.DIRFile, &archive.DIRLength);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  return {};
}

std::string RecoveredText(const std::string& imgPath) {
  return "An interrupted change to " + imgPath +
         " (an add, replace, rebuild or import stopped part-way) was finished or undone before the archive was "
         "opened: the archive is as it was before or after that change.";
}

std::string RecoveryReport(const std::string& imgPath, const platform::RecoveryOutcome& recovery) {
  return recovery.Report(RecoveredText(imgPath));
}

std::string DirMissingText(const std::string& dirPath) { return "Unable to find DIR file!\n\n[" + dirPath + "]"; }

}  // namespace coffrane
