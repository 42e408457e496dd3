#include "pictorn/dictionary/import_guard.h"

#include <algorithm>
#include <limits>

#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "platform/core/in_place_write.h"

namespace pictorn {
namespace {

// The end that an archive's directory references: a recovery never cuts the IMG below
// it. A .txd file, or a DIR that cannot be read, gives no bound of its own.
std::int64_t KeepAtLeast(const std::string& path) {
  if (!IsArchivePath(path)) return 0;
  try {
    const std::optional<std::string> dir = FindDirFile(path);
    if (!dir) return std::numeric_limits<std::int64_t>::max();
    std::int64_t end = 0;
    for (const TArcFileInfo& e : ReadArcEntries(*dir))
      if (e.Size > 0) end = std::max(end, e.EndPosition());
    return end;
  } catch (...) {
    return std::numeric_limits<std::int64_t>::max();
  }
}

}  // namespace

TArchivePlace PlaceOf(const TArcInfo& archive, int index) {
  TArchivePlace place;
  if (index < 0 || static_cast<std::size_t>(index) >= archive.Entries.size()) return place;
  place.DIRFile = archive.DIRFile;
  place.Index = index;
  place.Entry = archive.Entries[static_cast<std::size_t>(index)];
  place.IMG = archive.IMGIdentity;
  return place;
}

bool PlaceUnchanged(const TArchivePlace& place, const std::string& imgPath) {
  platform::FileIdentity img;
  if (!place.Known() || !platform::IdentityOf(imgPath, img) || !(img == place.IMG)) return false;
  try {
    platform::File dir(place.DIRFile, platform::OpenMode::kRead);
    const std::int64_t at = std::int64_t{place.Index} * 32;
    if (dir.Size() < at + 32) return false;
    unsigned char record[32];
    dir.Seek(at);
    dir.Read(record, sizeof record);
    const TArcFileInfo now = DecodeArcEntry(record);
    return now.Name == place.Entry.Name && now.Offset == place.Entry.Offset && now.Size == place.Entry.Size;
  } catch (const platform::InOutError&) {
    return false;
  }
}

TImportGuard::TImportGuard(const std::string& dictionaryFile, bool inArchive) {
  if (inArchive && !(lock_ = platform::TryLockArchive(dictionaryFile)).held())
    throw platform::InOutError(platform::io::kArchiveInUse, dictionaryFile);
  platform::CheckWritable(platform::RealPath(dictionaryFile));
  platform::RecoverInPlaceWrite(platform::RealPath(dictionaryFile), KeepAtLeast(dictionaryFile));
}

void WriteImportBlock(platform::File& file, std::int64_t position, const std::uint8_t* data, std::size_t size) {
  platform::WriteInPlace(file, position, data, size);
}

void CloseAfterImport(platform::File& file) {
  try {
    file.Close();
  } catch (const platform::InOutError&) {
  }
}

bool RecoverInterruptedImport(const std::string& path) {
  if (!platform::InPlaceUndoPending(path)) return false;
  platform::FolderLock lock;
  try {
    if (!(lock = platform::TryLockArchive(path)).held()) return false;
  } catch (const platform::InOutError&) {
    return false;
  }
  return platform::RecoverInPlaceWrite(platform::RealPath(path), KeepAtLeast(path));
}

std::string RecoveredImportText(const std::string& path) {
  return "An interrupted change to " + path +
         " (an import or a replace that stopped part-way) was undone: the file holds its bytes from before it.";
}

}  // namespace pictorn
