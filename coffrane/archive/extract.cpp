#include "coffrane/archive/extract.h"

#include "coffrane/archive/archive_lock.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/ansi_text.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
#ifdef _WIN32
  if (!IsSafeWindowsFileName(name)) return false;
#endif
  return name.find_first_of("/\\:") == std::string::npos;
}

namespace {

// The names Windows opens as a device, in upper case.
bool IsDeviceName(const std::string& upper) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (upper == device) return true;
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
  const std::string number = upper.substr(3);
  // A digit, or a superscript one, two or three (U+00B9, U+00B2, U+00B3).
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsSafeWindowsFileName(const std::string& name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  if (name.find_first_of("<>:\"/\\|?*") != std::string::npos) return false;
  // Windows takes the part before the first dot, without the spaces at its end, for the
  // device: "nul.txd" and "CON .dff" are devices too.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return !IsDeviceName(stem);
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

namespace {

// How many temporary names an output tries: each one taken is being written by another
// extract into the same folder, or was left by an extract that was killed.
constexpr int kTemporaryNameTries = 100;

// Creates the file an entry is written to before it takes the output's name, and
// returns its path: beside the output, hidden and longer than any entry's name (as the
// side files are), so that no entry is ever extracted to it, and created exclusively,
// so that it is never a file or a link that was there before.
std::string CreateTemporaryOutput(const std::string& outPath, platform::File& out) {
  for (int n = 1;; ++n) {
    const std::string role = n == 1 ? "extracting" : "extracting-" + std::to_string(n);
    const std::string path = platform::SideFilePath(outPath, role);
    try {
      out.Open(path, platform::OpenMode::kCreateNew);
      return path;
    } catch (const platform::InOutError& e) {
      if (e.code() != platform::io::kFileExists || n == kTemporaryNameTries) throw;
    }
  }
}

// What stands at the output name is replaced only where writing the file would have
// overwritten it: a folder is "File access denied", a device or a FIFO (also through a
// link) "Not a regular file", and a read-only file is left as it is.
void CheckReplaceable(const std::string& outPath) {
  if (platform::DirectoryExists(outPath)) throw platform::InOutError(platform::io::kAccessDenied, outPath);
  if (platform::FileExists(outPath) && !platform::IsRegularFile(outPath))
    throw platform::InOutError(platform::io::kNotRegularFile, outPath);
  platform::CheckWritable(outPath);
}

}  // namespace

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
  CheckReplaceable(outPath);
  // The entry goes to a file of its own first and takes the output's name only when it
  // is whole, so that neither a failure nor a kill leaves a short file where the user's
  // file was, and a link at the output name is replaced, never written through. Nothing
  // is flushed, as a copy of files is not: the archive still holds the entry.
  platform::File out;
  const std::string tempPath = CreateTemporaryOutput(outPath, out);
  try {
    // The output keeps the permission bits of the file it replaces.
    platform::CopyPermissions(out, outPath);
    CopyExactly(img, entry.BytePosition(), out, entry.DataLength(), run.buffer);
    out.Close();
    try {
      platform::RenameFile(tempPath, outPath);
    } catch (const platform::InOutError& e) {
      // The failure is the output's: the temporary file is gone again below.
      throw platform::InOutError(e.code(), outPath);
    }
  } catch (...) {
    out = platform::File();
    platform::RemoveQuietly(tempPath);
    throw;
  }
}

void ExtractEntries(const TGTA3Archive& archive, const std::vector<int>& indexes, const std::string& folder,
                    const Progress& progress) {
  // Shared: extracts do not hold each other up, but no command changes the IMG under
  // them. Finishing an interrupted command needs the lock to itself.
  platform::ArchiveLock lock = platform::LockArchive(archive.Paths, platform::ArchiveLock::Mode::kShared);
  const platform::ArchivePaths& files = ArchiveFilesOf(archive);
  if (RecoveryPending(files)) {
    if (!lock.TryChangeMode(platform::ArchiveLock::Mode::kExclusive))
      throw platform::InOutError(platform::io::kArchiveInUse);
    RecoverLockedArchive(files, lock);
  }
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
