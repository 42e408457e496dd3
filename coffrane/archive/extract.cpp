#include "coffrane/archive/extract.h"

#include "coffrane/archive/write_guard.h"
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

// Gives the file an entry is written to a temporary name beside the output, through
// take (which raises io::kFileExists for a name that is taken), and returns it: hidden
// and longer than any entry's name (as the side files are), so that no entry is ever
// extracted to it, and new, so that it is never a file or a link that was there before.
template <typename Take>
std::string TakeTemporaryName(const std::string& outPath, Take take) {
  for (int n = 1;; ++n) {
    const std::string role = n == 1 ? "extracting" : "extracting-" + std::to_string(n);
    const std::string path = platform::SideFilePath(outPath, role);
    try {
      take(path);
      return path;
    } catch (const platform::InOutError& e) {
      if (e.code() != platform::io::kFileExists || n == kTemporaryNameTries) throw;
    }
  }
}

// Whether a file stands at the output name (also through a link) that the entry is to
// replace. What writing the file would not have overwritten is refused: a folder is
// "File access denied", a device or a FIFO "Not a regular file", and a read-only file is
// left as it is.
bool CheckReplaceable(const std::string& outPath) {
  if (!platform::FileExists(outPath)) {
    if (platform::DirectoryExists(outPath)) throw platform::InOutError(platform::io::kAccessDenied, outPath);
    return false;
  }
  if (!platform::IsRegularFile(outPath)) throw platform::InOutError(platform::io::kNotRegularFile, outPath);
  platform::CheckWritable(outPath);
  return true;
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
  const bool replaces = CheckReplaceable(outPath);
  // The entry goes to a file of its own first and takes the output's name only when it
  // is whole, so that neither a failure nor a kill leaves a short file where the user's
  // file was, and a link at the output name is replaced, never written through. Where the
  // system can, the file has no name while it is written and takes a free output name
  // at once; a taken one is replaced by a rename. Nothing is flushed, as a copy of files
  // is not: the archive still holds the entry.
  platform::File out;
  std::string named;  // the file's name; empty while it has none
  // On failure the file goes: closed, which is the end of a file without a name, and
  // removed once it has one.
  const auto discard = [&out, &named] {
    out = platform::File();
    if (!named.empty()) platform::RemoveQuietly(named);
  };
  try {
    if (!out.OpenUnnamed(outPath))
      named = TakeTemporaryName(outPath, [&out](const std::string& p) { out.Open(p, platform::OpenMode::kCreateNew); });
    // The output keeps the permission bits of the file it replaces.
    if (replaces) platform::CopyPermissions(out, outPath);
    CopyExactly(img, entry.BytePosition(), out, entry.DataLength(), run.buffer);
    if (named.empty()) {
      try {
        out.LinkAs(outPath);
        named = outPath;
      } catch (const platform::InOutError& e) {
        if (e.code() != platform::io::kFileExists) throw;
        named = TakeTemporaryName(outPath, [&out](const std::string& p) { out.LinkAs(p); });
      }
    }
    out.Close();
    if (named != outPath) platform::RenameFile(named, outPath);
  } catch (const platform::InOutError& e) {
    discard();
    // A failure on the temporary file is the output's, and names it.
    if (e.path().empty() || e.path() == img.path() || e.path() == outPath) throw;
    throw platform::InOutError(e.code(), outPath);
  } catch (...) {
    discard();
    throw;
  }
}

CommandResult ExtractEntries(const TGTA3Archive& archive, const std::vector<int>& indexes, const std::string& folder,
                             const Progress& progress) {
  // Shared: extracts do not hold each other up, but no command changes the IMG under
  // them; and they read only at the offsets of records that are still the DIR's.
  const TWriteGuard guard(archive, {.mode = TWriteGuard::Mode::kShared});
  if (!guard) return guard.Refusal();
  const int m = static_cast<int>(indexes.size());
  // Every name is checked before the first file is made: an extract never stops part-way
  // at a name this system cannot give a file.
  for (const int index : indexes)
    if (!IsSafeFileName(ExtractedFileName(archive.Entries.at(static_cast<std::size_t>(index)))))
      throw platform::InOutError(platform::io::kPathNotFound, "", RefusedNameText(archive, index));
  TExtractRun run(archive);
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

std::string RefusedNameText(const TGTA3Archive& archive, int index) {
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  return platform::InOutErrorText(platform::io::kPathNotFound) + " while extracting entry #" + std::to_string(index) +
         " '" + ExtractedFileName(entry) + "'. No entry was extracted";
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
