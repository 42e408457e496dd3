#include "coffrane/archive/add.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "coffrane/archive/entry_ref.h"
#include "coffrane/archive/ver2_header.h"
#include "coffrane/archive/write_guard.h"
#include "platform/archive/add_journal.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/ansi_text.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// Appends the records at the end of the DIR and makes them durable; returns the DIR's
// new length. Bytes after the last whole record belong to no record: the new records go
// where the next whole record starts, over them. On failure the DIR is put back as it
// was; when even that fails the appended data is kept for the recovery.
std::int64_t AppendRecords(const std::string& dirPath, const std::vector<TDirEntry>& added,
                           platform::AppendedData& data) {
  platform::File dir(dirPath, platform::OpenMode::kReadWrite);
  const std::int64_t dirLength = dir.Size();
  const std::int64_t recordPos = dirLength / static_cast<std::int64_t>(kDirRecordSize) * kDirRecordSize;
  std::string tail(static_cast<std::size_t>(dirLength - recordPos), '\0');
  if (!tail.empty()) {
    dir.Seek(recordPos);
    dir.Read(tail.data(), tail.size());
  }
  const std::vector<unsigned char> records = EncodeDir(added);
  bool written = false;
  try {
    dir.Seek(recordPos);
    written = true;
    dir.Write(records.data(), records.size());
    dir.Flush();
  } catch (...) {
    if (written) {
      try {
        dir.Truncate(dirLength);
        if (!tail.empty()) {
          dir.Seek(recordPos);
          dir.Write(tail.data(), tail.size());
        }
        dir.Flush();
      } catch (...) {
        data.KeepForRecovery();
      }
    }
    throw;
  }
  // The records are durable: a failing close changes nothing about that.
  try {
    dir.Close();
  } catch (...) {
  }
  return recordPos + static_cast<std::int64_t>(records.size());
}

}  // namespace

std::string AddedEntryName(const std::string& path, TArchiveKind kind) {
  std::string name = platform::AnsiFromLocal(platform::ExtractFileName(path));
  if (name.size() > MaxNameLength(kind)) name.resize(MaxNameLength(kind));
  return name;
}

std::vector<TAddedName> AddedNames(const TGTA3Archive& archive, const std::vector<std::string>& paths) {
  std::vector<TAddedName> names;
  for (const std::string& path : paths) {
    TAddedName n;
    n.limit = MaxNameLength(archive.Kind);
    n.file = platform::ExtractFileName(path);
    n.name = platform::AnsiFromLocal(n.file, &n.replaced);
    const std::string whole = n.name;
    if (n.name.size() > n.limit) {
      n.cut = true;
      n.name.resize(n.limit);
      const std::string ext = platform::ExtractFileExt(whole);
      if (!ext.empty() && platform::ExtractFileExt(n.name) != ext) n.lostExtension = platform::LocalFromAnsi(ext);
    }
    names.push_back(std::move(n));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    TAddedName& n = names[i];
    if (!n.cut && !n.replaced) continue;
    for (const TDirEntry& e : archive.Entries) n.sameAsAnother = n.sameAsAnother || SameNameAZ(e.NameView(), n.name);
    for (std::size_t j = 0; j < names.size(); ++j)
      n.sameAsAnother = n.sameAsAnother || (j != i && SameNameAZ(names[j].name, n.name));
  }
  return names;
}

std::string NameChangeText(const TAddedName& n) {
  std::string text = "'" + n.file + "' is added as '" + platform::LocalFromAnsi(n.name) + "'";
  std::vector<std::string> why;
  if (n.cut) {
    why.push_back("the name is cut to " + std::to_string(n.limit) + " characters");
    if (!n.lostExtension.empty()) why.back() += " and loses its extension " + n.lostExtension;
  }
  if (n.replaced) why.push_back("characters an archive name cannot hold became '?'");
  if (n.sameAsAnother) why.push_back("another entry now has the same name");
  for (std::size_t i = 0; i < why.size(); ++i) text += (i == 0 ? ": " : i + 1 < why.size() ? ", " : " and ") + why[i];
  return text;
}

namespace {

// The text of a failure that stopped an add after some files were added: which file
// failed, and what is in the archive.
std::string PartlyAddedText(const platform::InOutError& e, const std::vector<std::string>& paths, std::size_t added) {
  const std::string failed = paths[added];
  std::string text = platform::InOutErrorText(e.code()) + " while adding " + failed + ". ";
  text += std::to_string(added) + (added == 1 ? " file was" : " files were") + " added before it (";
  for (std::size_t i = 0; i < added; ++i) text += (i ? ", " : "") + platform::ExtractFileName(paths[i]);
  text += "); it";
  if (added + 1 < paths.size()) return text + " and the files after it were not added";
  return text + " was not added";
}

}  // namespace

namespace {

// Appends the files' data to img from goodEnd (a sector boundary) on, one entry each,
// into added; returns the failure that stopped it (none when every file was added),
// with goodEnd the end of the last whole entry. An entry of more than maxSectors
// sectors raises platform::RangeError.
std::exception_ptr AppendFiles(platform::File& img, const std::vector<std::string>& paths, TArchiveKind kind,
                               std::int64_t maxSectors, const Progress& progress, CopyBuffer& buffer,
                               std::vector<TDirEntry>& added, std::int64_t& goodEnd) {
  try {
    const int n = static_cast<int>(paths.size());
    for (int i = 0; i < n; ++i) {
      if (progress) progress(i + 1, n);
      const std::string& path = paths[static_cast<std::size_t>(i)];
      platform::File source(path, platform::OpenMode::kRead);
      TDirEntry entry;
      if (goodEnd / kSectorSize > INT32_MAX) throw platform::RangeError();
      entry.Offset = static_cast<std::int32_t>(goodEnd / kSectorSize);
      entry.SetName(AddedEntryName(path, kind));
      // At most the bytes the file holds now: a file that grows while it is read (the
      // IMG itself, added to its own archive) would otherwise never end.
      const std::int64_t available = source.Size();
      if (SectorsFor(available) > maxSectors) throw platform::RangeError();
      std::int64_t total = 0;
      while (total < available) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(available - total, buffer.size()));
        const std::size_t got = source.ReadSome(buffer.data(), want);
        if (got == 0) break;
        img.Write(buffer.data(), got);
        total += static_cast<std::int64_t>(got);
      }
      const std::int64_t sectors = SectorsFor(total);
      // The zero fill ends the IMG on a sector boundary.
      WriteZeros(img, sectors * kSectorSize - total, buffer);
      source.Close();
      entry.Size = static_cast<std::int32_t>(sectors);
      added.push_back(entry);
      goodEnd = img.Position();
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Raises the failure that stopped an add after `added` files went in, naming what was added.
CommandResult PartlyAdded(const std::exception_ptr& failure, const std::vector<std::string>& paths, std::size_t added) {
  try {
    std::rethrow_exception(failure);
  } catch (const platform::InOutError& e) {
    throw platform::InOutError(e.code(), paths[added], PartlyAddedText(e, paths, added));
  }
}

std::string Past4GiBNotice(std::int64_t oldEnd, std::int64_t newEnd) {
  return oldEnd <= k4GiB && newEnd > k4GiB ? std::string(kPast4GiBText) : std::string();
}

CommandResult AddToGta3(TGTA3Archive& archive, const TWriteGuard& guard, const std::vector<std::string>& paths,
                        const Progress& progress) {
  const platform::ArchivePaths& files = guard.Files();
  platform::File img(files.RealIMG(), platform::OpenMode::kReadWrite);
  platform::CheckWritable(files.RealIMG());
  platform::CheckWritable(files.RealDIR());
  CopyBuffer buffer;
  platform::AppendedData appended(files, img);

  std::vector<TDirEntry> added;
  std::exception_ptr failure;
  // An IMG written by another tool may not end on a sector boundary: the data starts at
  // the next boundary, so each record points at its data itself.
  std::int64_t goodEnd = SectorsFor(appended.OldLength()) * kSectorSize;
  try {
    img.Seek(appended.OldLength());
    WriteZeros(img, goodEnd - appended.OldLength(), buffer);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) failure = AppendFiles(img, paths, archive.Kind, INT32_MAX, progress, buffer, added, goodEnd);
  // Nothing added: the data goes again with the journal.
  if (added.empty()) std::rethrow_exception(failure);

  // The files before a failing one are added: only the failing file's data is cut off.
  if (failure) img.Truncate(goodEnd);
  // The data is durable before any record points at it.
  img.Flush();
  const std::int64_t dirLength = AppendRecords(files.RealDIR(), added, appended);
  appended.Commit();
  archive.Entries.insert(archive.Entries.end(), added.begin(), added.end());
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.DIRLength = dirLength;
  archive.IMGLength = goodEnd;
  try {
    img.Close();
  } catch (...) {
  }
  if (failure) return PartlyAdded(failure, paths, added.size());
  return CommandResult::DoneWith(Past4GiBNotice(appended.OldLength(), goodEnd));
}

std::string MovedText(std::size_t moved) {
  return "To make room for the directory, the data of " + std::to_string(moved) +
         (moved == 1 ? " entry was" : " entries were") + " moved to the end of the archive.";
}

CommandResult AddToVer2(TGTA3Archive& archive, const TWriteGuard& guard, const std::vector<std::string>& paths,
                        const Progress& progress) {
  const platform::ArchivePaths& files = guard.Files();
  const std::string& imgPath = files.RealIMG();
  platform::File img(imgPath, platform::OpenMode::kReadWrite);
  platform::CheckWritable(imgPath);
  // The limit of a record's 16-bit size, before anything is written.
  for (const std::string& path : paths)
    if (SectorsFor(platform::FileSizeOf(path)) > kVer2MaxSectors)
      return CommandResult::Refused(TooBigForVer2Text(platform::ExtractFileName(path)));
  const std::size_t newCount = archive.Entries.size() + paths.size();
  if (newCount > static_cast<std::size_t>(INT32_MAX)) throw platform::RangeError();
  // The room the header of every record needs; the entries whose data starts in it move.
  const std::int64_t room = Ver2HeaderSectors(newCount);
  std::vector<std::size_t> moving;
  for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
    const TDirEntry& e = archive.Entries[i];
    if (e.DataLength() > 0 && e.Offset < room) moving.push_back(i);
  }
  std::stable_sort(moving.begin(), moving.end(),
                   [&](std::size_t a, std::size_t b) { return archive.Entries[a].Offset < archive.Entries[b].Offset; });
  CopyBuffer buffer;
  platform::AppendedData appended(files, img, room * kSectorSize);
  const std::int64_t oldLength = appended.OldLength();

  // The data starts at a sector boundary, never inside the header's room.
  std::int64_t goodEnd = std::max(SectorsFor(oldLength), room) * kSectorSize;
  std::vector<TDirEntry> moved;
  {
    img.Seek(oldLength);
    WriteZeros(img, goodEnd - oldLength, buffer);
    // The moved data is copied whole before anything is added; a failure here adds
    // nothing and the copies go again with the journal.
    platform::File source(imgPath, platform::OpenMode::kRead);
    for (const std::size_t i : moving) {
      TDirEntry e = archive.Entries[i];
      CheckEntryData(e, oldLength, archive.IMGFile);
      CopyExactly(source, e.BytePosition(), img, e.DataLength(), buffer);
      e.Offset = static_cast<std::int32_t>(goodEnd / kSectorSize);
      goodEnd += e.DataLength();
      moved.push_back(e);
    }
    source.Close();
    if (goodEnd / kSectorSize > INT32_MAX) throw platform::RangeError();
  }
  std::vector<TDirEntry> added;
  std::exception_ptr failure = AppendFiles(img, paths, archive.Kind, kVer2MaxSectors, progress, buffer, added, goodEnd);
  if (added.empty() && failure) std::rethrow_exception(failure);
  if (failure) img.Truncate(goodEnd);
  // The copies and the data are durable before the header points at them.
  img.Flush();

  // The records of the entries that stay, then the moved ones, then the added ones: in
  // data order when the directory was.
  std::vector<TDirEntry> entries;
  entries.reserve(archive.Entries.size() + added.size());
  std::vector<char> isMoving(archive.Entries.size(), 0);
  for (const std::size_t i : moving) isMoving[i] = 1;
  for (std::size_t i = 0; i < archive.Entries.size(); ++i)
    if (!isMoving[i]) entries.push_back(archive.Entries[i]);
  entries.insert(entries.end(), moved.begin(), moved.end());
  entries.insert(entries.end(), added.begin(), added.end());
  SetStoredSizes(entries);
  // The freed sectors of the room are cleared with the header's write.
  try {
    WriteVer2Header(img, files, entries, moving.empty() ? 0 : room * kSectorSize);
  } catch (...) {
    // An undo the write could not put back is bound to the IMG's length with the
    // appended data: the recovery puts the old header back first and then cuts.
    if (platform::InPlaceUndoPending(imgPath)) appended.KeepForRecovery();
    throw;
  }
  appended.Commit();
  archive.Entries = std::move(entries);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.DIRLength = Ver2HeaderLength(archive.Entries.size());
  archive.IMGLength = goodEnd;
  try {
    img.Close();
  } catch (...) {
  }
  if (failure) return PartlyAdded(failure, paths, added.size());
  std::string notice = moving.empty() ? std::string() : MovedText(moving.size());
  return CommandResult::DoneWith(JoinNotice(notice, Past4GiBNotice(oldLength, goodEnd)));
}

}  // namespace

CommandResult AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress) {
  if (paths.empty()) return CommandResult::Done();
  const TWriteGuard guard(archive);
  if (!guard) return guard.Refusal();
  if (archive.Kind == TArchiveKind::kSA) return AddToVer2(archive, guard, paths, progress);
  return AddToGta3(archive, guard, paths, progress);
}

CommandResult DoAddFile(TGTA3Archive& archive, const std::string& path) { return AddFiles(archive, {path}); }

}  // namespace coffrane
