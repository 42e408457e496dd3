#include "pictorn/dictionary/archive_dir.h"

#include <algorithm>
#include <charconv>

#include "pictorn/dictionary/le_bytes.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn {
namespace {

constexpr std::size_t kRecordSize = 32;

}  // namespace

std::string MakeDirPath(const std::string& imgPath) {
  return imgPath.substr(0, imgPath.size() >= 3 ? imgPath.size() - 3 : 0) + "dir";
}

std::optional<std::string> FindDirFile(const std::string& imgPath) {
  const std::string made = MakeDirPath(imgPath);
  if (platform::FileExists(made)) return made;
  const std::string folder = platform::ExtractFilePath(made);
  const std::string wanted = platform::AsciiLower(platform::ExtractFileName(made));
  std::vector<std::string> matches;
  for (const std::string& name : platform::ListFolder(folder))
    if (platform::AsciiLower(name) == wanted && platform::FileExists(folder + name)) matches.push_back(name);
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return folder + matches.front();
}

std::string DirMissingText(const std::string& dirPath) { return "Unable to find DIR file!\n\n" + dirPath; }

TArchiveLookup FindArchive(const std::string& imgPath) {
  TArchiveLookup lookup;
  if (const std::optional<std::string> dir = FindDirFile(imgPath)) {
    lookup.Paths = platform::ArchivePaths(imgPath, *dir);
  } else {
    lookup.Paths = platform::ArchivePaths(imgPath, MakeDirPath(imgPath));
    static_cast<platform::Outcome&>(lookup) = platform::Outcome::Refused(DirMissingText(lookup.Paths.DIR()));
  }
  return lookup;
}

platform::ArchivePaths DictionaryFilePaths(const std::string& file) {
  if (!IsArchivePath(file)) return platform::ArchivePaths(file, {});
  return FindArchive(file).Paths;
}

TArcFileInfo DecodeArcEntry(const unsigned char* record) {
  TArcFileInfo entry;
  entry.Offset = U32(record);
  entry.Size = U32(record + 4);
  entry.Name = StrRep(std::string(reinterpret_cast<const char*>(record + 8), kRecordSize - 8), std::string(1, '\0'), "");
  return entry;
}

std::vector<TArcFileInfo> ReadArcEntries(const std::string& dirPath) {
  platform::File file(dirPath, platform::OpenMode::kRead);
  const std::int64_t size = file.Size();
  const std::size_t count = static_cast<std::size_t>(size / static_cast<std::int64_t>(kRecordSize));
  std::vector<TArcFileInfo> entries;
  entries.reserve(count);
  // Read in blocks of many records; the count comes from the file's own length.
  constexpr std::size_t kBlockRecords = 4096;
  std::vector<unsigned char> block(kBlockRecords * kRecordSize);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kBlockRecords, count - done);
    file.Read(block.data(), n * kRecordSize);
    for (std::size_t i = 0; i < n; ++i) entries.push_back(DecodeArcEntry(block.data() + i * kRecordSize));
    done += n;
  }
  file.Close();
  return entries;
}

bool IsDictionaryName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && platform::AsciiLower(name.substr(dot)) == ".txd";
}

std::string DictionaryItemText(const std::string& name, int index) {
  return name + kItemMarker + std::to_string(index);
}

std::string ItemDisplayText(const std::string& item) {
  const std::size_t marker = item.find(kItemMarker);
  return marker == std::string::npos ? item : item.substr(0, marker);
}

std::optional<int> ItemEntryIndex(const std::string& item) {
  const std::size_t marker = item.find(kItemMarker);
  if (marker == std::string::npos) return std::nullopt;
  const char* begin = item.data() + marker + (sizeof kItemMarker - 1);
  const char* end = item.data() + item.size();
  int value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end || value < 0) return std::nullopt;
  return value;
}

}  // namespace pictorn
