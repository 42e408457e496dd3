#include "coffrane/archive/add.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "coffrane/archive/archive_lock.h"
#include "coffrane/archive/entry_ref.h"
#include "platform/archive/add_journal.h"
#include "platform/archive/recovery.h"
#include "platform/core/ansi_text.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// Appends the records at the end of the DIR and makes them durable. Bytes after the
// last whole record belong to no record: the new records go where the next whole record
// starts, over them. On failure the DIR is put back as it was; recordsMayRemain is set
// when even that failed.
void AppendRecords(const std::string& dirPath, const std::vector<TDirEntry>& added, bool& recordsMayRemain) {
  recordsMayRemain = false;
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
        // The records may still be in the DIR: nothing that they point at may go.
        recordsMayRemain = true;
      }
    }
    throw;
  }
  // The records are durable: a failing close changes nothing about that.
  try {
    dir.Close();
  } catch (...) {
  }
}

}  // namespace

std::string AddedEntryName(const std::string& path) {
  std::string name = platform::AnsiFromLocal(platform::ExtractFileName(path));
  if (name.size() > kNameSize) name.resize(kNameSize);
  return name;
}

std::vector<TAddedName> AddedNames(const TGTA3Archive& archive, const std::vector<std::string>& paths) {
  std::vector<TAddedName> names;
  for (const std::string& path : paths) {
    TAddedName n;
    n.file = platform::ExtractFileName(path);
    n.name = platform::AnsiFromLocal(n.file, &n.replaced);
    const std::string whole = n.name;
    if (n.name.size() > kNameSize) {
      n.cut = true;
      n.name.resize(kNameSize);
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
    why.push_back("the name is cut to " + std::to_string(kNameSize) + " characters");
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

void AddFiles(TGTA3Archive& archive, const std::vector<std::string>& paths, const Progress& progress) {
  if (paths.empty()) return;
  const platform::ArchiveLock lock = platform::LockArchive(archive.Paths);
  const platform::ArchivePaths& files = ArchiveFilesOf(archive);
  RecoverLockedArchive(files, lock).RefuseWritesIfKept();
  platform::File img(files.RealIMG(), platform::OpenMode::kReadWrite);
  platform::CheckWritable(files.RealIMG());
  platform::CheckWritable(files.RealDIR());
  const std::int64_t oldLength = img.Size();
  CopyBuffer buffer;

  platform::BeginAddJournal(files, img);
  // Once the records are in the DIR, or the data is cut off again, the journal goes; a
  // failing delete leaves it for the next recovery, which then finds nothing to cut.
  auto dropJournal = [&files] { platform::DropAddJournal(files); };

  std::vector<TDirEntry> added;
  std::exception_ptr failure;
  // An IMG written by another tool may not end on a sector boundary: the data starts at
  // the next boundary, so each record points at its data itself.
  std::int64_t goodEnd = SectorsFor(oldLength) * kSectorSize;
  try {
    img.Seek(oldLength);
    WriteZeros(img, goodEnd - oldLength, buffer);
    const int n = static_cast<int>(paths.size());
    for (int i = 0; i < n; ++i) {
      if (progress) progress(i + 1, n);
      const std::string& path = paths[static_cast<std::size_t>(i)];
      platform::File source(path, platform::OpenMode::kRead);
      TDirEntry entry;
      if (goodEnd / kSectorSize > INT32_MAX) throw platform::RangeError();
      entry.Offset = static_cast<std::int32_t>(goodEnd / kSectorSize);
      entry.SetName(AddedEntryName(path));
      // At most the bytes the file holds now: a file that grows while it is read (the
      // IMG itself, added to its own archive) would otherwise never end.
      const std::int64_t available = source.Size();
      std::int64_t total = 0;
      while (total < available) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(available - total, buffer.size()));
        const std::size_t got = source.ReadSome(buffer.data(), want);
        if (got == 0) break;
        img.Write(buffer.data(), got);
        total += static_cast<std::int64_t>(got);
      }
      const std::int64_t sectors = SectorsFor(total);
      if (sectors > INT32_MAX) throw platform::RangeError();
      // The zero fill ends the IMG on a sector boundary.
      WriteZeros(img, sectors * kSectorSize - total, buffer);
      source.Close();
      entry.Size = static_cast<std::int32_t>(sectors);
      added.push_back(entry);
      goodEnd = img.Position();
    }
  } catch (...) {
    failure = std::current_exception();
  }

  // Cuts the IMG back to `length`, best effort: what lies past the last record is
  // unreferenced space in any case, and the journal has the next recovery cut it.
  bool cut = true;
  auto cutTo = [&img, &cut](std::int64_t length) {
    try {
      img.Truncate(length);
      img.Flush();
    } catch (...) {
      cut = false;
    }
  };
  if (added.empty()) {
    cutTo(oldLength);
    if (cut) dropJournal();
    std::rethrow_exception(failure);
  }
  try {
    if (failure) img.Truncate(goodEnd);
    // The data is durable before any record points at it.
    img.Flush();
  } catch (...) {
    cutTo(oldLength);
    if (cut) dropJournal();
    throw;
  }
  bool recordsMayRemain = false;
  try {
    AppendRecords(files.RealDIR(), added, recordsMayRemain);
  } catch (...) {
    if (!recordsMayRemain) {
      cutTo(oldLength);
      if (cut) dropJournal();
    }
    throw;
  }
  dropJournal();
  archive.Entries.insert(archive.Entries.end(), added.begin(), added.end());
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  try {
    img.Close();
  } catch (...) {
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const platform::InOutError& e) {
      throw platform::InOutError(e.code(), paths[added.size()], PartlyAddedText(e, paths, added.size()));
    }
  }
}

TDirEntry DoAddFile(TGTA3Archive& archive, const std::string& path) {
  AddFiles(archive, {path});
  return archive.Entries.back();
}

}  // namespace coffrane
