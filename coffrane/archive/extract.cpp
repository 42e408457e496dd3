#include "coffrane/archive/extract.h"

#include "coffrane/archive/write_guard.h"
#include "platform/core/ansi_text.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

std::string ExtractedFileName(const TDirEntry& entry) { return platform::LocalFromAnsi(entry.NameView()); }

ArchiveFilesGuard::ArchiveFilesGuard(const TGTA3Archive& archive, const platform::File& img)
    : imgPath_(archive.IMGFile), dirPath_(archive.DIRFile), img_(platform::IdentityOf(img)) {
  dirFound_ = platform::IdentityOf(archive.DIRFile, dir_);
}

bool ArchiveFilesGuard::Reaches(const std::string& path) const {
  if (path == imgPath_ || path == dirPath_) return true;
  platform::FileIdentity id;
  // A file that does not exist yet is neither of them.
  return platform::IdentityOf(path, id) && (id == img_ || (dirFound_ && id == dir_));
}

TExtractRun::TExtractRun(const TGTA3Archive& archive)
    : img(archive.IMGFile, platform::OpenMode::kRead), guard(archive, img) {}

void DoExtractFile(const TGTA3Archive& archive, int index, const std::string& folder, TExtractRun& run) {
  platform::File& img = run.img;
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  const std::string name = ExtractedFileName(entry);
  if (!IsSafeFileName(name)) throw platform::InOutError(platform::io::kPathNotFound);
  CheckEntryData(entry, img.Size(), archive.IMGFile);
  const std::string outPath = folder + name;
  // Extracting into the archive's own folder must not overwrite the archive itself.
  if (run.guard.Reaches(outPath)) throw platform::InOutError(platform::io::kAccessDenied, outPath);
  platform::File out(outPath, platform::OpenMode::kCreate);
  try {
    CopyExactly(img, entry.BytePosition(), out, entry.DataLength(), run.buffer);
    out.Close();
  } catch (...) {
    // A short file would pass for the entry's data.
    out = platform::File();
    platform::RemoveQuietly(outPath);
    throw;
  }
}

CommandResult ExtractEntries(const TGTA3Archive& archive, const std::vector<int>& indexes, const std::string& folder,
                             const Progress& progress) {
  // Shared: extracts do not hold each other up, but no command changes the IMG under
  // them; and they read only at the offsets of records that are still the DIR's.
  const TWriteGuard guard(archive, {.mode = TWriteGuard::Mode::kShared});
  if (!guard) return guard.Refusal();
  TExtractRun run(archive);
  const int m = static_cast<int>(indexes.size());
  for (int n = 0; n < m; ++n) {
    if (progress) progress(n + 1, m);
    const int index = indexes[static_cast<std::size_t>(n)];
    try {
      DoExtractFile(archive, index, folder, run);
    } catch (const platform::InOutError& e) {
      throw platform::InOutError(e.code(), e.path(), StoppedExtractText(e, archive, index, n, m));
    }
  }
  run.img.Close();
  return CommandResult::Done();
}

std::string StoppedExtractText(const platform::InOutError& e, const TGTA3Archive& archive, int index, int done,
                               int total) {
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  std::string text = e.what();
  text += " while extracting entry #" + std::to_string(index) + " '" + ExtractedFileName(entry) + "'. ";
  text += std::to_string(done) + (done == 1 ? " entry was" : " entries were") + " extracted before it; it";
  if (done + 1 < total) return text + " and the " + std::to_string(total - done - 1) + " after it were not";
  return text + " was not";
}

}  // namespace coffrane
