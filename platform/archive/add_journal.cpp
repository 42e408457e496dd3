#include "platform/archive/add_journal.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/archive/checksum.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {
namespace {

constexpr std::int64_t kRecordSize = 32;

// The journal of an add, written durably before the first byte is appended, one number
// a line after its mark: the IMG's length before the add and the checksum of its last
// kBindingSpan bytes before it; the DIR's length, the checksum of its whole records and
// the checksum of all its bytes (the add writes its records where the next whole record
// starts, over any bytes after the last one).
struct AddJournal {
  std::int64_t imgLength = 0;
  std::uint64_t imgTail = 0;
  std::int64_t dirLength = 0;
  std::uint64_t dirRecords = 0;
  std::uint64_t dirAll = 0;
};
constexpr std::size_t kNumbers = 5;

std::int64_t WholeRecords(std::int64_t dirLength) { return dirLength / kRecordSize * kRecordSize; }

constexpr const char* kJournalMark = "add";

std::string AddJournalText(const AddJournal& j) {
  std::vector<std::string> items;
  for (std::uint64_t n : {static_cast<std::uint64_t>(j.imgLength), j.imgTail, static_cast<std::uint64_t>(j.dirLength),
                          j.dirRecords, j.dirAll})
    items.push_back(std::to_string(n));
  return JournalText(kJournalMark, items);
}

// False when the journal is not one of ours or was cut short while it was written; a
// journal that cannot be read raises.
bool ReadAddJournal(const std::string& path, AddJournal& out) {
  const auto items = ReadJournal(path, kJournalMark, kNumbers);
  if (!items) return false;
  const std::vector<std::string>& n = *items;
  return JournalLength(n[0], out.imgLength) && JournalNumber(n[1], out.imgTail) &&
         JournalLength(n[2], out.dirLength) && JournalNumber(n[3], out.dirRecords) && JournalNumber(n[4], out.dirAll);
}

// The checksum of the last kBindingSpan bytes (or fewer) before length.
std::uint64_t TailBefore(File& file, std::int64_t length) {
  const std::int64_t span = std::min(length, kBindingSpan);
  return ChecksumOfRange(file, length - span, span);
}

}  // namespace

void BeginAddJournal(const ArchivePaths& paths, File& img) {
  AddJournal journal;
  journal.imgLength = img.Size();
  journal.imgTail = TailBefore(img, journal.imgLength);
  {
    File dir(paths.RealDIR(), OpenMode::kRead);
    journal.dirLength = dir.Size();
    journal.dirRecords = ChecksumOfRange(dir, 0, WholeRecords(journal.dirLength));
    journal.dirAll = journal.dirLength == WholeRecords(journal.dirLength) ? journal.dirRecords
                                                                          : ChecksumOfRange(dir, 0, journal.dirLength);
  }
  const std::string journalPath = AddJournalPath(paths);
  const std::string text = AddJournalText(journal);
  try {
    WriteDurably(journalPath, text.data(), text.size());
    FlushFolder(ExtractFilePath(journalPath));
  } catch (...) {
    RemoveQuietly(journalPath);
    throw;
  }
}

void DropAddJournal(const ArchivePaths& paths) {
  const std::string journalPath = AddJournalPath(paths);
  RemoveQuietly(journalPath);
  FlushFolderQuietly(journalPath);
}

bool RecoverAdd(const ArchivePaths& paths, std::vector<std::string>& kept) {
  const std::string& imgPath = paths.RealIMG();
  const std::string& dirPath = paths.RealDIR();
  const std::string journalPath = AddJournalPath(paths);
  if (!FileExists(journalPath)) return false;
  AddJournal journal;
  if (!ReadAddJournal(journalPath, journal)) {
    // Cut short while it was written, before anything was appended.
    DeleteFile(journalPath);
    FlushFolderQuietly(journalPath);
    return true;
  }
  enum { kNotOurs, kRecordsOut, kRecordsIn } state = kNotOurs;
  {
    const std::int64_t imgLength = FileSizeOf(imgPath);
    const std::int64_t dirLength = FileSizeOf(dirPath);
    const std::int64_t recordsEnd = WholeRecords(journal.dirLength);
    if (imgLength >= journal.imgLength && dirLength >= recordsEnd) {
      File img(imgPath, OpenMode::kRead);
      File dir(dirPath, OpenMode::kRead);
      if (TailBefore(img, journal.imgLength) == journal.imgTail) {
        if (dirLength == journal.dirLength && ChecksumOfRange(dir, 0, dirLength) == journal.dirAll)
          state = kRecordsOut;
        else if (dirLength > recordsEnd && (dirLength - recordsEnd) % kRecordSize == 0 &&
                 ChecksumOfRange(dir, 0, recordsEnd) == journal.dirRecords)
          state = kRecordsIn;
      }
    }
  }
  if (state == kNotOurs) {
    kept.push_back(journalPath);
    return false;
  }
  if (state == kRecordsOut) {
    // The records never reached the DIR: what the add appended is nobody's data.
    const std::int64_t keep = std::max(journal.imgLength, ReferencedEndOfDir(dirPath));
    File img(imgPath, OpenMode::kReadWrite);
    if (img.Size() > keep) {
      img.Truncate(keep);
      img.Flush();
    }
    img.Close();
  }
  // Else the records are in: the add took effect.
  DeleteFile(journalPath);
  FlushFolderQuietly(journalPath);
  return true;
}

}  // namespace platform
