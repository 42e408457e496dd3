/*
 * Builds small .img and .dir pairs in a throwaway folder, with contents a test can predict byte by
 * byte. BuildNumbered makes up entry specs and passes them to BuildArchive, which writes both
 * files and returns an archive already marked as loaded. Snapshot reads the pair back for
 * comparing before and after. The TempFolder must outlive the archives built in it, as its
 * destructor deletes their files.
 */
#include "archive_builder.h"
#include "platform/core/process.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace coffrane::testing {

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // Process id and counter keep parallel runs and several folders in one run apart; a leftover of
  // the same name is cleared first.
  path_ = fs::temp_directory_path() /
          ("coffrane-commands-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form doesn't throw on a failed removal, which would end the program from a
  // destructor.
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes SectorBytes(std::int32_t sector) {
  Bytes bytes(static_cast<std::size_t>(kSectorSize), '\0');
  // The value steps up every 256 bytes and by 7 per sector: byte 600 of sector 3 is 21 + 1 + 2 =
  // 24.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((sector * 7 + 1 + i / 256) & 0xFF);
  return bytes;
}

TDirEntry MakeEntry(const std::string& name, std::int32_t offset, std::int32_t size) {
  TDirEntry e;
  e.Offset = offset;
  e.Size = size;
  e.SetName(name);
  return e;
}

TGTA3Archive BuildArchive(const TempFolder& folder, const std::vector<EntrySpec>& entries, std::int32_t imgSectors,
                          const std::string& name) {
  TGTA3Archive archive;
  archive.IMGFile = folder / (name + ".img");
  archive.DIRFile = folder / (name + ".dir");
  archive.Paths = platform::ArchivePaths(archive.IMGFile, archive.DIRFile);
  Bytes img;
  // The image's length comes from imgSectors alone, so entries may leave gaps or reach past its
  // end.
  for (std::int32_t s = 0; s < imgSectors; ++s) img += SectorBytes(s);
  WriteBytes(archive.IMGFile, img);
  for (const EntrySpec& spec : entries) archive.Entries.push_back(MakeEntry(spec.name, spec.offset, spec.size));
  const auto dir = EncodeDir(archive.Entries);
  WriteBytes(archive.DIRFile, Bytes(dir.begin(), dir.end()));
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  return archive;
}

TGTA3Archive BuildNumbered(const TempFolder& folder, int n, const std::string& name) {
  std::vector<EntrySpec> specs;
  std::int32_t end = 0;
  for (int i = 0; i < n; ++i) {
    // For n = 4 the offsets are 0, 2, 4, 6 and the sizes 1, 2, 3, 1, so end is 7. The third entry
    // shares sector 6 with the fourth.
    specs.push_back({"e" + std::to_string(i) + ".dat", 2 * i, i % 3 + 1});
    end = std::max(end, 2 * i + i % 3 + 1);
  }
  return BuildArchive(folder, specs, end, name);
}

ArchiveBytes Snapshot(const TGTA3Archive& archive) { return {ReadBytes(archive.IMGFile), ReadBytes(archive.DIRFile)}; }

}  // namespace coffrane::testing
