#include "pictorn/dictionary/import_guard.h"

#include <algorithm>
#include <limits>

#include "pictorn/dictionary/txd_reader.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/errors.h"

namespace pictorn {
namespace {

// The end that an archive's directory references: a recovery never cuts the IMG below
// it. A .txd file gives no bound of its own; a DIR that cannot be read (or is missing)
// keeps everything.
std::int64_t KeepAtLeast(const platform::ArchivePaths& paths) {
  if (paths.DIR().empty()) return 0;
  try {
    std::int64_t end = 0;
    for (const TArcFileInfo& e : ReadArcEntries(paths.DIR()))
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
  place.Archive = archive.Paths;
  place.Index = index;
  place.Entry = archive.Entries[static_cast<std::size_t>(index)];
  place.IMG = archive.IMGIdentity;
  return place;
}

bool PlaceUnchanged(const TArchivePlace& place, const std::string& imgPath) {
  platform::FileIdentity img;
  if (!place.Known() || !platform::IdentityOf(imgPath, img) || !(img == place.IMG)) return false;
  try {
    platform::File dir(place.Archive.DIR(), platform::OpenMode::kRead);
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

TImportGuard::TImportGuard(const platform::ArchivePaths& paths, bool inArchive) {
  if (inArchive && !(lock_ = platform::TryLockArchive(paths)).held())
    throw platform::InOutError(platform::io::kArchiveInUse, paths.IMG());
  platform::CheckWritable(paths.RealIMG());
  platform::RecoverInPlaceWrite(paths.RealIMG(), KeepAtLeast(paths));
}

void WriteImportBlock(platform::File& file, const std::string& target, std::int64_t position, const std::uint8_t* data,
                      std::size_t size) {
  platform::WriteInPlace(file, target, position, data, size);
}

void CloseAfterImport(platform::File& file) {
  try {
    file.Close();
  } catch (const platform::InOutError&) {
  }
}

bool RecoverInterruptedImport(const std::string& path) {
  if (path.empty()) return false;
  const platform::ArchivePaths file(path, {});
  if (!platform::InPlaceUndoPending(file.RealIMG())) return false;
  // Something to finish: the DIR bounds what may be cut.
  const platform::ArchivePaths paths = DictionaryFilePaths(path);
  platform::ArchiveLock lock;
  try {
    if (!(lock = platform::TryLockArchive(paths)).held()) return false;
  } catch (const platform::InOutError&) {
    return false;
  }
  return platform::RecoverInPlaceWrite(paths.RealIMG(), KeepAtLeast(paths));
}

std::string RecoveredImportText(const std::string& path) {
  return "An interrupted change to " + path +
         " (an import or a replace that stopped part-way) was undone: the file holds its bytes from before it.";
}

}  // namespace pictorn
