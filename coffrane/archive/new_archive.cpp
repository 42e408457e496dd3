#include "coffrane/archive/new_archive.h"

#include <vector>

#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// Creates path as a new file holding bytes, durably. On failure the file goes again.
void CreateDurably(const std::string& path, const std::vector<unsigned char>& bytes) {
  platform::File file(path, platform::OpenMode::kCreateNew);
  try {
    if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
    file.Flush();
    file.Close();
  } catch (...) {
    try {
      file.Close();
    } catch (...) {
    }
    platform::RemoveQuietly(path);
    throw;
  }
}

}  // namespace

std::string ArchiveExistsText(const std::string& path) {
  return path + " already exists: a new archive is never written over a file.";
}

CommandResult CreateArchive(const std::string& imgPath, TArchiveKind kind) {
  const std::string dirPath = kind == TArchiveKind::kGTA3 ? DirPathFor(imgPath) : std::string();
  for (const std::string& path : {imgPath, dirPath}) {
    if (path.empty()) continue;
    // A dangling link passes here; creating the file as a new one refuses it.
    if (platform::FileExists(path)) return CommandResult::Refused(ArchiveExistsText(path));
  }
  std::vector<unsigned char> img;
  if (kind == TArchiveKind::kSA) {
    img = EncodeVer2Header({});
    img.resize(static_cast<std::size_t>(kSectorSize), 0);
  }
  CreateDurably(imgPath, img);
  if (!dirPath.empty()) {
    try {
      CreateDurably(dirPath, {});
    } catch (...) {
      platform::RemoveQuietly(imgPath);
      throw;
    }
  }
  platform::FlushFoldersOf(
      {platform::RealPath(imgPath), dirPath.empty() ? platform::RealPath(imgPath) : platform::RealPath(dirPath)});
  return CommandResult::Done();
}

}  // namespace coffrane
