#include "pictorn/dictionary/import_guard.h"

#include "pictorn/dictionary/txd_reader.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/errors.h"

namespace pictorn {
TArchivePlace PlaceOf(const TArcInfo& archive, int index) {
  TArchivePlace place;
  if (index < 0 || static_cast<std::size_t>(index) >= archive.Entries.size()) return place;
  place.Kind = archive.Kind;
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
    TArcFileInfo now;
    if (place.Kind == TArchiveKind::akVER2) {
      // The directory is the IMG's own header: a grown one may have taken the entry's
      // first sectors, which InHeader says.
      const std::optional<TArcFileInfo> record = ReadVer2Record(imgPath, place.Index);
      if (!record) return false;
      now = *record;
    } else {
      platform::File dir(place.Archive.DIR(), platform::OpenMode::kRead);
      const std::int64_t at = std::int64_t{place.Index} * 32;
      if (dir.Size() < at + 32) return false;
      unsigned char record[32];
      dir.Seek(at);
      dir.Read(record, sizeof record);
      now = DecodeArcEntry(record);
    }
    return now.Name == place.Entry.Name && now.Offset == place.Entry.Offset && now.Size == place.Entry.Size &&
           !now.InHeader;
  } catch (const platform::InOutError&) {
    return false;
  }
}

TImportGuard::TImportGuard(const platform::ArchivePaths& paths) {
  // A dictionary file outside an archive is locked as an archive is: two imports into
  // one file must not share its undo file.
  if (!(lock_ = platform::TryLockArchive(paths)).held())
    throw platform::InOutError(platform::io::kArchiveInUse, paths.IMG());
  platform::CheckWritable(paths.RealIMG());
  // The one recovery of both programs: an interrupted rebuild, add or replace of
  // Coffrane's is finished before the import writes, as an interrupted import is.
  recovery_ = platform::RecoverLockedArchive(paths, lock_);
  recovery_.RefuseWritesIfKept();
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

platform::RecoveryOutcome RecoverInterruptedImport(const std::string& path) {
  if (path.empty()) return {};
  return platform::RecoverIfFree(DictionaryFilePaths(path));
}

std::string RecoveredImportText(const std::string& path) {
  if (ArchiveKindOf(path))
    return "An interrupted change to " + path +
           " (an add, replace, rebuild or import stopped part-way) was finished or undone: the archive is as it was "
           "before or after that change.";
  return "An interrupted change to " + path +
         " (an import or a replace that stopped part-way) was undone: the file holds its bytes from before it.";
}

std::string RecoveryText(const std::string& path, const platform::RecoveryOutcome& outcome) {
  return outcome.Report(RecoveredImportText(path));
}

}  // namespace pictorn
