#include "coffrane/archive/archive_lock.h"

namespace coffrane {

const platform::ArchivePaths& ArchiveFilesOf(const TGTA3Archive& archive) {
  archive.Paths.CheckDistinct();
  return archive.Paths;
}

}  // namespace coffrane
