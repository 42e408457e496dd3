#include "platform/archive/add_journal.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {
namespace {

// The journal of an add, written durably before the first byte is appended: the IMG's
// identity on disk and its length, and the DIR's length, before the add, one number a
// line. Until the records are in the DIR, a recovery cuts the IMG back to that length.
struct AddJournal {
  FileIdentity img;
  std::int64_t imgLength = 0;
  std::int64_t dirLength = 0;
};

std::string AddJournalText(const AddJournal& j) {
  return "add\n" + std::to_string(j.img.device) + "\n" + std::to_string(j.img.inode) + "\n" +
         std::to_string(j.imgLength) + "\n" + std::to_string(j.dirLength) + "\n";
}

bool ReadAddJournal(const std::string& path, AddJournal& out) {
  try {
    File file(path, OpenMode::kRead);
    const std::int64_t size = file.Size();
    if (size > 128) return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0) file.Read(text.data(), text.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    if (start != text.size() || lines.size() != 5 || lines[0] != "add") return false;
    std::uint64_t numbers[4];
    for (int i = 0; i < 4; ++i) {
      const std::string& t = lines[static_cast<std::size_t>(i) + 1];
      if (t.empty() || t.size() > 19 || t.find_first_not_of("0123456789") != std::string::npos) return false;
      numbers[i] = std::stoull(t);
    }
    out = {{numbers[0], numbers[1]}, static_cast<std::int64_t>(numbers[2]), static_cast<std::int64_t>(numbers[3])};
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void BeginAddJournal(const ArchivePaths& paths, const File& img) {
  AddJournal journal;
  journal.img = IdentityOf(img);
  journal.imgLength = img.Size();
  journal.dirLength = FileSizeOf(paths.RealDIR());
  if (journal.dirLength < 0) throw InOutError(io::kFileNotFound, paths.RealDIR());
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

bool RecoverAdd(const ArchivePaths& paths) {
  const std::string& imgPath = paths.RealIMG();
  const std::string& dirPath = paths.RealDIR();
  const std::string journalPath = AddJournalPath(paths);
  if (!FileExists(journalPath)) return false;
  AddJournal journal;
  FileIdentity current;
  if (ReadAddJournal(journalPath, journal) && IdentityOf(imgPath, current) && current == journal.img &&
      FileSizeOf(dirPath) == journal.dirLength) {
    // The records never reached the DIR: what the add appended is nobody's data.
    const std::int64_t keep = std::max(journal.imgLength, ReferencedEndOfDir(dirPath));
    File img(imgPath, OpenMode::kReadWrite);
    if (img.Size() > keep) {
      img.Truncate(keep);
      img.Flush();
    }
    img.Close();
  }
  // Else the records are in (the add took effect), the journal was cut short before
  // anything was appended, or it is not this archive's: nothing to cut.
  DeleteFile(journalPath);
  FlushFolderQuietly(journalPath);
  return true;
}

}  // namespace platform
