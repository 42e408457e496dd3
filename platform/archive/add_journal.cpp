#include "platform/archive/add_journal.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/archive/checksum.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/byte_reader.h"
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
//
// The journal of an archive that holds its directory in the IMG has its own mark and
// one number more: the position its tail's checksum starts at the earliest (the add
// may write its header over what lies before). Its DIR numbers are those of the header.
//
// The journal of a move has marks of its own and, last, the checksum of the directory
// as the move leaves it.
struct AddJournal {
  std::int64_t imgLength = 0;
  std::uint64_t imgTail = 0;
  std::int64_t dirLength = 0;
  std::uint64_t dirRecords = 0;
  std::uint64_t dirAll = 0;
  std::int64_t keptFrom = 0;
  bool move = false;
  std::uint64_t moved = 0;
};
constexpr std::size_t kNumbers = 5;
constexpr std::size_t kHeaderNumbers = 6;

std::int64_t WholeRecords(std::int64_t dirLength) { return dirLength / kRecordSize * kRecordSize; }

constexpr const char* kJournalMark = "add";
constexpr const char* kHeaderJournalMark = "add-in-img";
constexpr const char* kMoveJournalMark = "move";
constexpr const char* kHeaderMoveJournalMark = "move-in-img";

const char* MarkOf(bool header, bool move) {
  if (move) return header ? kHeaderMoveJournalMark : kMoveJournalMark;
  return header ? kHeaderJournalMark : kJournalMark;
}

std::string AddJournalText(const AddJournal& j, bool header) {
  std::vector<std::string> items;
  for (std::uint64_t n : {static_cast<std::uint64_t>(j.imgLength), j.imgTail, static_cast<std::uint64_t>(j.dirLength),
                          j.dirRecords, j.dirAll})
    items.push_back(std::to_string(n));
  if (header) items.push_back(std::to_string(j.keptFrom));
  if (j.move) items.push_back(std::to_string(j.moved));
  return JournalText(MarkOf(header, j.move), items);
}

// False when the journal is not one of ours (of the archive's kind: header tells) or
// was cut short while it was written; a journal that cannot be read raises.
bool ReadAddJournal(const std::string& path, bool header, AddJournal& out) {
  const std::size_t numbers = header ? kHeaderNumbers : kNumbers;
  auto items = ReadJournal(path, MarkOf(header, false), numbers);
  out.move = !items;
  if (out.move) items = ReadJournal(path, MarkOf(header, true), numbers + 1);
  if (!items) return false;
  const std::vector<std::string>& n = *items;
  return JournalLength(n[0], out.imgLength) && JournalNumber(n[1], out.imgTail) && JournalLength(n[2], out.dirLength) &&
         JournalNumber(n[3], out.dirRecords) && JournalNumber(n[4], out.dirAll) &&
         (!header || JournalLength(n[5], out.keptFrom)) && (!out.move || JournalNumber(n[numbers], out.moved));
}

// The checksum of the last kBindingSpan bytes (or fewer) before length, none before from.
std::uint64_t TailBefore(File& file, std::int64_t length, std::int64_t from = 0) {
  const std::int64_t start = std::max(length - std::min(length, kBindingSpan), std::min(from, length));
  return ChecksumOfRange(file, start, length - start);
}

// The length of the header of the archive open as img: 8 bytes and its count's
// records; -1 when the file is too short for them.
std::int64_t HeaderLength(File& img) {
  const std::int64_t length = img.Size();
  if (length < 8) return -1;
  unsigned char fixed[8];
  img.Seek(0);
  img.Read(fixed, sizeof fixed);
  const std::int64_t header = 8 + std::int64_t{LoadU32(fixed + 4)} * kRecordSize;
  return header <= length ? header : -1;
}

void BeginJournal(const ArchivePaths& paths, File& img, std::int64_t keptFrom, std::optional<std::uint64_t> moved) {
  AddJournal journal;
  journal.move = moved.has_value();
  journal.moved = moved.value_or(0);
  const bool header = paths.DIR().empty();
  journal.imgLength = img.Size();
  journal.keptFrom = header ? keptFrom : 0;
  journal.imgTail = TailBefore(img, journal.imgLength, journal.keptFrom);
  if (header) {
    journal.dirLength = HeaderLength(img);
    if (journal.dirLength < 0) throw InOutError(io::kReadBeyondEnd, paths.IMG());
    journal.dirRecords = journal.dirAll = ChecksumOfRange(img, 0, journal.dirLength);
  } else {
    File dir(paths.RealDIR(), OpenMode::kRead);
    journal.dirLength = dir.Size();
    journal.dirRecords = ChecksumOfRange(dir, 0, WholeRecords(journal.dirLength));
    journal.dirAll = journal.dirLength == WholeRecords(journal.dirLength) ? journal.dirRecords
                                                                          : ChecksumOfRange(dir, 0, journal.dirLength);
  }
  const std::string journalPath = AddJournalPath(paths);
  const std::string text = AddJournalText(journal, header);
  try {
    WriteDurably(journalPath, text.data(), text.size());
    FlushFolder(ExtractFilePath(journalPath));
  } catch (...) {
    RemoveQuietly(journalPath);
    throw;
  }
}

}  // namespace

void BeginAddJournal(const ArchivePaths& paths, File& img, std::int64_t keptFrom) {
  BeginJournal(paths, img, keptFrom, std::nullopt);
}

void BeginMoveJournal(const ArchivePaths& paths, File& img, std::int64_t keptFrom, std::uint64_t movedDirectory) {
  BeginJournal(paths, img, keptFrom, movedDirectory);
}

void DropAddJournal(const ArchivePaths& paths) {
  const std::string journalPath = AddJournalPath(paths);
  RemoveQuietly(journalPath);
  FlushFolderQuietly(journalPath);
}

namespace {

// The add's state in an archive that holds its directory in the IMG: the header as
// before the add (the records out), or one of more records over an IMG that still ends
// in its old bytes (the records in, the header written over what lay before keptFrom).
enum class AddState { kNotOurs, kRecordsOut, kRecordsIn };

AddState HeaderAddState(const std::string& imgPath, const AddJournal& journal) {
  File img(imgPath, OpenMode::kRead);
  if (img.Size() < journal.imgLength) return AddState::kNotOurs;
  if (TailBefore(img, journal.imgLength, journal.keptFrom) != journal.imgTail) return AddState::kNotOurs;
  const std::int64_t header = HeaderLength(img);
  if (header == journal.dirLength) {
    const std::uint64_t sum = ChecksumOfRange(img, 0, header);
    if (sum == journal.dirAll) return AddState::kRecordsOut;
    if (journal.move && sum == journal.moved) return AddState::kRecordsIn;
  }
  if (!journal.move && header > journal.dirLength) return AddState::kRecordsIn;
  return AddState::kNotOurs;
}

AddState DirAddState(const std::string& imgPath, const std::string& dirPath, const AddJournal& journal) {
  const std::int64_t imgLength = FileSizeOf(imgPath);
  const std::int64_t dirLength = FileSizeOf(dirPath);
  const std::int64_t recordsEnd = WholeRecords(journal.dirLength);
  if (imgLength < journal.imgLength || dirLength < recordsEnd) return AddState::kNotOurs;
  File img(imgPath, OpenMode::kRead);
  File dir(dirPath, OpenMode::kRead);
  if (TailBefore(img, journal.imgLength) != journal.imgTail) return AddState::kNotOurs;
  if (dirLength == journal.dirLength) {
    const std::uint64_t sum = ChecksumOfRange(dir, 0, dirLength);
    if (sum == journal.dirAll) return AddState::kRecordsOut;
    if (journal.move && sum == journal.moved) return AddState::kRecordsIn;
  }
  if (!journal.move && dirLength > recordsEnd && (dirLength - recordsEnd) % kRecordSize == 0 &&
      ChecksumOfRange(dir, 0, recordsEnd) == journal.dirRecords)
    return AddState::kRecordsIn;
  return AddState::kNotOurs;
}

}  // namespace

bool RecoverAdd(const ArchivePaths& paths, std::vector<std::string>& kept) {
  const std::string& imgPath = paths.RealIMG();
  const std::string journalPath = AddJournalPath(paths);
  if (!FileExists(journalPath)) return false;
  const bool header = paths.DIR().empty();
  AddJournal journal;
  if (!ReadAddJournal(journalPath, header, journal)) {
    // Cut short while it was written, before anything was appended.
    DeleteFile(journalPath);
    FlushFolderQuietly(journalPath);
    return true;
  }
  const AddState state = header ? HeaderAddState(imgPath, journal) : DirAddState(imgPath, paths.RealDIR(), journal);
  if (state == AddState::kNotOurs) {
    kept.push_back(journalPath);
    return false;
  }
  if (state == AddState::kRecordsOut) {
    // The records never reached the directory: what the add appended is nobody's data.
    const std::int64_t keep = std::max(journal.imgLength, ReferencedEndOfArchive(paths));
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

AppendedData::AppendedData(const ArchivePaths& paths, File& img, std::int64_t keptFrom)
    : paths_(paths), img_(img), oldLength_(img.Size()) {
  BeginAddJournal(paths, img, keptFrom);
}

AppendedData::AppendedData(const ArchivePaths& paths, File& img, std::int64_t keptFrom, std::uint64_t movedDirectory)
    : paths_(paths), img_(img), oldLength_(img.Size()) {
  BeginMoveJournal(paths, img, keptFrom, movedDirectory);
}

AppendedData::~AppendedData() {
  if (done_) return;
  try {
    img_.Truncate(oldLength_);
    img_.Flush();
    DropAddJournal(paths_);
  } catch (...) {
    // The journal stays: the next recovery cuts what was appended.
  }
}

void AppendedData::Commit() {
  done_ = true;
  DropAddJournal(paths_);
}

}  // namespace platform
