#include "coffrane/archive/archive_lock.h"

namespace coffrane {

const platform::ArchivePaths& ArchiveFilesOf(const TGTA3Archive& archive) {
  // A San Andreas archive is one file: there is no second one it could be.
  if (archive.Kind == TArchiveKind::kGTA3) archive.Paths.CheckDistinct();
  return archive.Paths;
}

}  // namespace coffrane
