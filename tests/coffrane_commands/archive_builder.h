// Small archives made in code for the command tests: a temporary folder per test, an
// IMG whose sectors are filled with recognisable bytes, and a DIR of chosen records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"

namespace coffrane::testing {

using Bytes = std::string;

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

// A folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names of the files in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

// The bytes of sector s of a built IMG: every byte names its sector, so moved data is
// recognisable.
Bytes SectorBytes(std::int32_t sector);

struct EntrySpec {
  std::string name;
  std::int32_t offset;  // sector
  std::int32_t size;    // sectors
};

TDirEntry MakeEntry(const std::string& name, std::int32_t offset, std::int32_t size);

// Writes folder/name.img of imgSectors sectors (SectorBytes each) and folder/name.dir
// with the records; returns the archive as an open would leave it.
TGTA3Archive BuildArchive(const TempFolder& folder, const std::vector<EntrySpec>& entries, std::int32_t imgSectors,
                          const std::string& name = "test");

// n entries "e0.dat", "e1.dat"..., entry i at sector 2i with i % 3 + 1 sectors, so the
// archive has gaps (and entry sizes differ).
TGTA3Archive BuildNumbered(const TempFolder& folder, int n, const std::string& name = "test");

// Both files' bytes, to compare whole archives.
struct ArchiveBytes {
  Bytes img, dir;
  bool operator==(const ArchiveBytes&) const = default;
};
ArchiveBytes Snapshot(const TGTA3Archive& archive);

}  // namespace coffrane::testing
