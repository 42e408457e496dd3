#include "coffrane/archive/rebuild.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "coffrane/archive/ver2_header.h"
#include "coffrane/archive/write_guard.h"
#include "platform/archive/rebuild_journal.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

int RandomTempNumber() { return std::rand() % 9999; }

std::vector<TDirEntry> RebuiltEntries(const std::vector<TDirEntry>& entries, std::int64_t imgLength,
                                      std::int64_t firstSector) {
  std::vector<TDirEntry> rebuilt = entries;
  std::int64_t next = firstSector;  // in sectors
  for (TDirEntry& e : rebuilt) {
    CheckEntryData(e, imgLength);
    if (next > INT32_MAX) throw platform::RangeError();
    e.Offset = static_cast<std::int32_t>(next);
    if (e.Size > 0) next += e.Size;
  }
  return rebuilt;
}

namespace {

std::string StillPast4GiB(std::int64_t length) { return length > k4GiB ? std::string(kPast4GiBText) : std::string(); }

// The system's part of the copy that need not hold it up, done behind it on a thread of
// its own: starting the new IMG's write-out (on ext4 the allocation of its blocks, a
// sixth of the copy's time), and giving up the old IMG's cached pages, which the system
// would otherwise drop when the old IMG's last handle and name go, at the end of the
// rebuild, on the user's wait. Only what the copy will not read again is given up, so it
// never reads a page twice; and the pages are only cached copies, so nothing is lost
// when the rebuild fails and the old IMG stays. Without a thread (or where the system
// cannot give pages up) the copy starts the write-out itself, in the same steps.
class BehindTheCopy {
 public:
  BehindTheCopy(const platform::File& in, platform::File& out) : in_(in), out_(out) {
    if (!platform::File::DropsCachedPages()) return;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // Without a thread the copy starts the write-out itself, and the old IMG's pages go
      // at the end.
    }
  }
  BehindTheCopy(const BehindTheCopy&) = delete;
  BehindTheCopy& operator=(const BehindTheCopy&) = delete;
  // Waits for what was handed over: at most one step of each.
  ~BehindTheCopy() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // The copy reads nothing of the old IMG before position any more (the end of the old
  // IMG, once it is done): what lies before it is given up, in steps, whole and with the
  // unreferenced sectors between entries, since the system keeps a file's pages in
  // blocks larger than a sector and gives up only those that lie wholly in a range.
  void DoneBelow(std::int64_t position, bool last) {
    if (!thread_.joinable() || position <= dropped_ || (!last && position - dropped_ < kDropStep)) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      drops_.push_back({dropped_, position - dropped_});
    }
    wake_.notify_one();
    dropped_ = position;
  }

  // The new IMG's bytes from position on, length bytes long, are written and can go out
  // to the disk.
  void Written(std::int64_t position, std::int64_t length) {
    if (!thread_.joinable()) {
      out_.StartWriteback(position, length);
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      writebacks_.push_back({position, length});
    }
    wake_.notify_one();
  }

 private:
  static constexpr std::int64_t kDropStep = std::int64_t{16} << 20;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return done_ || !drops_.empty() || !writebacks_.empty(); });
      if (drops_.empty() && writebacks_.empty()) return;
      std::vector<platform::ImgSpan> drops, writebacks;
      drops.swap(drops_);
      writebacks.swap(writebacks_);
      lock.unlock();
      for (const platform::ImgSpan& span : writebacks) out_.StartWriteback(span.position, span.length);
      for (const platform::ImgSpan& span : drops) in_.DropCachedPages(span.position, span.length);
      lock.lock();
    }
  }

  const platform::File& in_;
  platform::File& out_;
  std::int64_t dropped_ = 0;  // the old IMG is handed over up to here
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<platform::ImgSpan> drops_;       // handed over to the thread
  std::vector<platform::ImgSpan> writebacks_;  // handed over to the thread
  bool done_ = false;
  std::thread thread_;  // last: started once the rest is ready
};

// Copies every entry's data from in, in the order of entries, to out where it stands
// now, and returns out's length after it. The new IMG goes out to the disk while it is
// written, every 4 MiB, so that the flush at the end does not wait for all of it: of
// steps from 4 to 32 MiB on ext4 the smallest left the least to the flush, and a rebuild
// of 64 MiB took 0.6x cp and sync with it against 0.8x with steps of 32 MiB.
std::int64_t CopyEntriesInOrder(const std::vector<TDirEntry>& entries, platform::File& in, platform::File& out,
                                CopyBuffer& buffer, const Progress& progress) {
  constexpr std::int64_t kWritebackStep = std::int64_t{4} << 20;
  std::int64_t writtenBack = out.Position();
  const std::int64_t inLength = in.Size();
  const int n = static_cast<int>(entries.size());
  // Where the data of the entries from i on starts at the earliest: the copy reads
  // nothing before it once the entries before i are copied.
  std::vector<std::int64_t> restStart(entries.size() + 1, inLength);
  for (int i = n - 1; i >= 0; --i) {
    const TDirEntry& e = entries[static_cast<std::size_t>(i)];
    const std::int64_t start = e.DataLength() > 0 ? e.BytePosition() : inLength;
    restStart[static_cast<std::size_t>(i)] = std::min(restStart[static_cast<std::size_t>(i) + 1], start);
  }
  BehindTheCopy behind(in, out);
  for (int i = 0; i < n; ++i) {
    if (progress) progress(i + 1, n);
    const TDirEntry& old = entries[static_cast<std::size_t>(i)];
    CopyExactly(in, old.BytePosition(), out, old.DataLength(), buffer);
    behind.DoneBelow(restStart[static_cast<std::size_t>(i) + 1], false);
    if (out.Position() - writtenBack >= kWritebackStep) {
      behind.Written(writtenBack, out.Position() - writtenBack);
      writtenBack = out.Position();
    }
  }
  behind.DoneBelow(inLength, true);
  return out.Position();
}

CommandResult RebuildVer2(TGTA3Archive& archive, const TWriteGuard& guard, const Progress& progress) {
  const platform::ArchivePaths& files = guard.Files();
  const std::string& img = files.RealIMG();
  const std::string rebuiltPath = platform::RebuiltImgPath(files);
  const std::int64_t imgLength = platform::FileSizeOf(img);
  if (imgLength < 0) return CommandResult::Refused(kImgFileError);
  if (!platform::IsRegularFile(img)) throw platform::InOutError(platform::io::kNotRegularFile, img);
  platform::CheckWritable(img);
  const std::int64_t room = std::max(FirstDataSectorOf(archive.Entries), Ver2HeaderSectors(archive.Entries.size()));
  std::vector<TDirEntry> rebuilt = RebuiltEntries(archive.Entries, imgLength, room);
  SetStoredSizes(rebuilt);
  std::int64_t rebuiltLength = 0;
  try {
    platform::File out(rebuiltPath, platform::OpenMode::kCreateNew);
    platform::CopyPermissions(out, img);
    platform::File in(img, platform::OpenMode::kRead);
    CopyBuffer buffer;
    const std::vector<unsigned char> header = EncodeVer2Header(rebuilt);
    out.Write(header.data(), header.size());
    WriteZeros(out, room * kSectorSize - static_cast<std::int64_t>(header.size()), buffer);
    rebuiltLength = CopyEntriesInOrder(archive.Entries, in, out, buffer, progress);
    out.Flush();
    out.Close();
    in.Close();
    // The moment the rebuild takes effect: the new IMG, whole and durable, takes the
    // old one's name.
    platform::RenameFile(rebuiltPath, img);
  } catch (const platform::InOutError& e) {
    platform::RemoveQuietly(rebuiltPath);
    // The side file's name taken (left by a kill the recovery has not seen yet, or by
    // another program) is a refusal, as a taken temporary name is for GTA3/VC.
    if (e.code() == platform::io::kFileExists) return CommandResult::Refused(kImgFileError);
    throw;
  } catch (...) {
    platform::RemoveQuietly(rebuiltPath);
    throw;
  }
  archive.Entries = std::move(rebuilt);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.DIRLength = Ver2HeaderLength(archive.Entries.size());
  archive.IMGLength = rebuiltLength;
  // A folder that does not flush may lose the rename to a power failure, which leaves
  // the old archive whole.
  platform::FlushFolderQuietly(img);
  return CommandResult::DoneWith(StillPast4GiB(rebuiltLength));
}

}  // namespace

CommandResult DoRebuildArchive(TGTA3Archive& archive, int tempNumber, const Progress& progress) {
  // Another program working on the archive has the IMG in use.
  const TWriteGuard guard(archive, {.inUseRefusal = kImgFileError});
  if (!guard) return guard.Refusal();
  if (archive.Kind == TArchiveKind::kSA) return RebuildVer2(archive, guard, progress);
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
      rebuiltLength = CopyEntriesInOrder(archive.Entries, in, out, buffer, progress);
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
    return CommandResult::DoneWith(StillPast4GiB(rebuiltLength));
  }
  platform::DropRebuildOldData(files, journal);
  return CommandResult::DoneWith(StillPast4GiB(rebuiltLength));
}

}  // namespace coffrane
