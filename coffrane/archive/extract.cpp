#include "coffrane/archive/extract.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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

bool ArchiveFilesGuard::Reaches(const std::string& path) const { return Reaches(path, platform::StatusOf(path)); }

bool ArchiveFilesGuard::Reaches(const std::string& path, const platform::PathStatus& status) const {
  if (path == imgPath_ || path == dirPath_) return true;
  // A file that does not exist yet is neither of them.
  return status.found && (status.identity == img_ || (dirFound_ && status.identity == dir_));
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
bool CheckReplaceable(const std::string& outPath, const platform::PathStatus& status) {
  using Kind = platform::PathStatus::Kind;
  if (status.kind == Kind::kNone) return false;
  if (status.kind == Kind::kFolder) throw platform::InOutError(platform::io::kAccessDenied, outPath);
  if (status.kind != Kind::kRegularFile) throw platform::InOutError(platform::io::kNotRegularFile, outPath);
  if (status.readOnly) throw platform::InOutError(platform::io::kAccessDenied, outPath);
  return true;
}

}  // namespace

TExtractRun::TExtractRun(const TGTA3Archive& archive)
    : img(archive.IMGFile, platform::OpenMode::kRead), imgLength(img.Size()), guard(archive, img) {}

namespace {

// How many threads an extract of many entries writes on at most, beside the caller's.
// Side by side on ext4, one took 0.7-0.8x the time of cp -r, two and three 0.4-0.5x, four
// 0.6-0.8x and six 0.8-0.9x: more threads wait for each other in the file system.
constexpr int kExtractThreads = 2;

// Where an entry's data is written ahead of its turn: a file without a name that holds
// it, or the failure of writing it (raised in the entry's turn, after its checks), or
// neither (not written ahead: the entry is written in its turn).
struct TAhead {
  enum class State { kWaiting, kWriting, kTakenInTurn, kWritten, kNotWritten };
  State state = State::kWaiting;
  platform::File file;
  std::exception_ptr failure;
};

// Extracts the entry as DoExtractFile does; with its data written ahead already when
// ahead is given.
void ExtractFile(const TGTA3Archive& archive, int index, const std::string& folder, TExtractRun& run, TAhead* ahead) {
  platform::File& img = run.img;
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  const std::string name = ExtractedFileName(entry);
  if (!IsSafeFileName(name)) throw platform::InOutError(platform::io::kPathNotFound);
  CheckEntryData(entry, run.imgLength, archive.IMGFile);
  const std::string outPath = folder + name;
  // One look at the output path answers both questions.
  const platform::PathStatus status = platform::StatusOf(outPath);
  // Extracting into the archive's own folder must not overwrite the archive itself.
  if (run.guard.Reaches(outPath, status)) throw platform::InOutError(platform::io::kAccessDenied, outPath);
  const bool replaces = CheckReplaceable(outPath, status);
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
    if (ahead != nullptr) {
      // The data is in a file without a name already, or writing it failed.
      if (ahead->failure) std::rethrow_exception(ahead->failure);
      out = std::move(ahead->file);
    } else if (!out.OpenUnnamed(outPath)) {
      named = TakeTemporaryName(outPath, [&out](const std::string& p) { out.Open(p, platform::OpenMode::kCreateNew); });
    }
    // The output keeps the permission bits of the file it replaces.
    if (replaces) platform::CopyPermissions(out, outPath);
    if (ahead == nullptr) CopyExactly(img, entry.BytePosition(), out, entry.DataLength(), run.buffer);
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

// Writes the data of the entries after the one in turn into files without a name, on a
// few threads, while the entries are checked and given their names one after another in
// their order on the caller's thread (ExtractFile). Nothing any other program can see is
// made ahead: a file without a name is gone when it is closed, so when an entry stops
// the extract, the entries after it that were written ahead vanish with this object,
// and the extract ends as it does when the entries go one by one. At most kWindow
// entries past the one in turn are written ahead, each holding a descriptor.
class TWritersAhead {
 public:
  static constexpr int kWindow = 16;

  TWritersAhead(const TGTA3Archive& archive, const std::vector<int>& indexes, const std::string& folder,
                const platform::File& img, std::int64_t imgLength, int threads)
      : archive_(archive), indexes_(indexes), folder_(folder), imgLength_(imgLength), ahead_(indexes.size()) {
    for (int i = 0; i < threads; ++i) {
      try {
        platform::File own = img.Duplicate();
        threads_.emplace_back([this, own = std::move(own)]() mutable { Run(own); });
      } catch (const std::exception&) {
        break;  // fewer threads, or none: the entries are written in their turn
      }
    }
  }
  TWritersAhead(const TWritersAhead&) = delete;
  TWritersAhead& operator=(const TWritersAhead&) = delete;
  ~TWritersAhead() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Entry n's data written ahead (or the failure of writing it); nullptr when it is to be
  // written now, in its turn. The entries before n are done.
  TAhead* Turn(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_ = static_cast<std::size_t>(n);
    wake_.notify_all();
    TAhead& ahead = ahead_[static_cast<std::size_t>(n)];
    if (ahead.state == TAhead::State::kWaiting) {
      // No thread has come to it: the caller's thread writes it.
      ahead.state = TAhead::State::kTakenInTurn;
      return nullptr;
    }
    done_.wait(lock, [&ahead] { return ahead.state != TAhead::State::kWriting; });
    return ahead.state == TAhead::State::kWritten ? &ahead : nullptr;
  }

 private:
  void Run(platform::File& img) {
    CopyBuffer buffer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || refused_ || (next_ < ahead_.size() && next_ <= turn_ + kWindow); });
      if (stop_ || refused_) return;
      // The next entry no thread took, skipping those the caller's thread took.
      while (next_ < ahead_.size() && ahead_[next_].state != TAhead::State::kWaiting) ++next_;
      if (next_ >= ahead_.size()) continue;
      TAhead& ahead = ahead_[next_++];
      ahead.state = TAhead::State::kWriting;
      const int index = indexes_[static_cast<std::size_t>(&ahead - ahead_.data())];
      lock.unlock();
      platform::File file;
      std::exception_ptr failure;
      bool refused = false;
      const bool written = WriteAhead(index, img, buffer, file, failure, refused);
      lock.lock();
      // A folder without files without a name has none for the entries after it either:
      // they are all written in their turn.
      if (refused) refused_ = true;
      ahead.file = std::move(file);
      ahead.failure = failure;
      ahead.state = written ? TAhead::State::kWritten : TAhead::State::kNotWritten;
      done_.notify_all();
    }
  }

  // Writes entry index's data to a new file without a name in the output's folder;
  // false, with nothing open, when that is not done ahead: its data lies outside the
  // IMG (its check in turn says so), or the folder has no files without a name (refused
  // then).
  bool WriteAhead(int index, platform::File& img, CopyBuffer& buffer, platform::File& out, std::exception_ptr& failure,
                  bool& refused) {
    try {
      const TDirEntry& entry = archive_.Entries.at(static_cast<std::size_t>(index));
      try {
        CheckEntryData(entry, imgLength_, archive_.IMGFile);
      } catch (const platform::InOutError&) {
        return false;
      }
      if (!out.OpenUnnamed(folder_ + ExtractedFileName(entry))) {
        refused = true;
        return false;
      }
      CopyExactly(img, entry.BytePosition(), out, entry.DataLength(), buffer);
    } catch (...) {
      out = platform::File();
      failure = std::current_exception();
    }
    return true;
  }

  const TGTA3Archive& archive_;
  const std::vector<int>& indexes_;
  const std::string& folder_;
  const std::int64_t imgLength_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<TAhead> ahead_;
  std::size_t next_ = 0;  // the first entry no thread may have taken
  std::size_t turn_ = 0;  // the entry in turn
  bool stop_ = false;
  bool refused_ = false;              // the folder has no files without a name
  std::vector<std::thread> threads_;  // last: started once the rest is ready
};

// How many threads write ahead: a few, beside the caller's, which names the files. An
// extract of one or two entries, and one a fault hook watches (it sees the operations in
// one order), writes on the caller's thread alone.
int ThreadsAhead(int entries) {
  if (entries < 3 || platform::HasFileFaultHook()) return 0;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 0, kExtractThreads);
}

}  // namespace

void DoExtractFile(const TGTA3Archive& archive, int index, const std::string& folder, TExtractRun& run) {
  ExtractFile(archive, index, folder, run, nullptr);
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
  {
    TWritersAhead ahead(archive, indexes, folder, run.img, run.imgLength, ThreadsAhead(m));
    for (int n = 0; n < m; ++n) {
      if (progress) progress(n + 1, m);
      const int index = indexes[static_cast<std::size_t>(n)];
      try {
        ExtractFile(archive, index, folder, run, ahead.Turn(n));
      } catch (const platform::InOutError& e) {
        throw platform::InOutError(e.code(), e.path(), StoppedExtractText(e, archive, index, n, m));
      }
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
