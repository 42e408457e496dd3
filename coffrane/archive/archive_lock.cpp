#include "coffrane/archive/archive_lock.h"

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

TArchiveFiles ArchiveFilesOf(const std::string& imgPath, const std::string& dirPath) {
  TArchiveFiles files{platform::RealPath(imgPath), platform::RealPath(dirPath)};
  if (files.IMG == files.DIR || platform::SameFile(files.IMG, files.DIR))
    throw platform::InOutError(platform::io::kSameFile, dirPath);
  return files;
}

}  // namespace coffrane
