// Small IMG/DIR archives made in code: an IMG whose sectors are filled with
// recognisable bytes, a DIR of chosen records, in a temporary folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "tests/support/temp_folder.h"

namespace coffrane::testing {

using Bytes = std::string;
using test_support::TempFolder;

// A whole file's bytes, and a file made of the given bytes.
inline Bytes ReadBytes(const std::filesystem::path& path) { return test_support::ReadFileBytes(path); }
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  test_support::WriteFileBytes(path, bytes);
}
inline Bytes ReadAll(const std::string& path) { return ReadBytes(path); }
inline void WriteAll(const std::string& path, const Bytes& bytes) { WriteBytes(path, bytes); }

// The bytes of sector s of a built IMG: every byte names its sector, so moved data is
// recognisable.
Bytes SectorBytes(std::int32_t sector);

TDirEntry MakeEntry(const std::string& name, std::int32_t offset, std::int32_t size);

// An archive described entry by entry, written into a temporary folder of its own.
class ArchiveBuilder {
 public:
  // Appends an entry of `sectors` sectors at the IMG's end.
  ArchiveBuilder& Add(const std::string& name, std::int32_t sectors = 1);
  // Leaves sectors unreferenced, as a deleted entry does.
  ArchiveBuilder& Gap(std::int32_t sectors);
  // A record as it stands (its name field byte for byte), with no data behind it.
  ArchiveBuilder& Record(std::int32_t offset, std::int32_t size, const std::string& nameField);
  // Bytes after the last whole record, which readers ignore.
  ArchiveBuilder& Trailing(std::string bytes);
  // The bytes Write gives sector s of the IMG.
  static Bytes SectorBytes(std::int32_t s) { return testing::SectorBytes(s); }
  // Writes the IMG of every sector up to the last entry's end and (unless withDir is
  // false) the DIR; returns the IMG path.
  std::string Write(const std::string& imgName = "test.img", bool withDir = true);

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Folder() const { return folder_.Folder(); }
  const std::vector<TDirEntry>& Entries() const { return entries_; }

 private:
  TempFolder folder_;
  std::vector<TDirEntry> entries_;
  std::int32_t nextSector_ = 0;
  std::string trailing_;
};

struct EntrySpec {
  std::string name;
  std::int32_t offset;  // sector
  std::int32_t size;    // sectors
};

// Writes folder/name.img of imgSectors sectors (SectorBytes each) and folder/name.dir
// with the records; returns the archive as an open would leave it.
TGTA3Archive BuildArchive(const TempFolder& folder, const std::vector<EntrySpec>& entries, std::int32_t imgSectors,
                          const std::string& name = "test");

// n entries "e0.dat", "e1.dat"..., entry i at sector 2i with i % 3 + 1 sectors, so the
// archive has gaps (and entry sizes differ).
TGTA3Archive BuildNumbered(const TempFolder& folder, int n, const std::string& name = "test");

// A San Andreas archive: folder/name.img of imgSectors sectors (SectorBytes each, from
// the first sector after the header's room on), its header holding the records (the
// size of each as its streaming size, 0 as its size in archive). The header takes
// roomSectors sectors, at least as many as it needs. Returns the archive as an open
// would leave it.
TGTA3Archive BuildVer2Archive(const TempFolder& folder, const std::vector<EntrySpec>& entries, std::int32_t imgSectors,
                              const std::string& name = "test", std::int32_t roomSectors = 0);

// The bytes of such an IMG, for tests that change them before they are written.
Bytes Ver2ImgBytes(const std::vector<TDirEntry>& entries, std::int32_t imgSectors);

// A San Andreas record as an open reads it: the size as its streaming size.
TDirEntry MakeVer2Entry(const std::string& name, std::int32_t offset, std::int32_t size);

// BuildNumbered of either kind: for San Andreas the entries start after the header's
// room (the sectors the header of n records needs), with the same sizes and gaps.
TGTA3Archive BuildNumberedOf(TArchiveKind kind, const TempFolder& folder, int n, const std::string& name = "test");

// The first sector of entry data in a BuildNumberedOf archive of the kind.
std::int32_t FirstDataSector(TArchiveKind kind, int n);

// Both kinds, for the tables of cases that run over each.
inline constexpr TArchiveKind kBothKinds[] = {TArchiveKind::kGTA3, TArchiveKind::kSA};

// The sectors before the data of an archive BuildArchiveOf builds: the San Andreas
// header's room of one sector (63 records), none for GTA3/VC.
inline std::int32_t RoomOf(TArchiveKind kind) { return kind == TArchiveKind::kSA ? 1 : 0; }

// BuildArchive of either kind: for San Andreas every offset and the IMG's length are
// moved up by RoomOf(kind), so that the same specs describe the same layout of data.
TGTA3Archive BuildArchiveOf(TArchiveKind kind, const TempFolder& folder, const std::vector<EntrySpec>& entries,
                            std::int32_t imgSectors, const std::string& name = "test");

// A record as an open of the kind reads it.
TDirEntry MakeEntryOf(TArchiveKind kind, const std::string& name, std::int32_t offset, std::int32_t size);

// The records as the archive's files hold them now (its DIR, or its IMG's header).
std::vector<TDirEntry> RecordsOf(const TGTA3Archive& archive);

// The directory's bytes as stored: the DIR file's, or the IMG's header.
Bytes DirectoryBytes(const TGTA3Archive& archive);

// The files of a TempFolder the archive named "test" consists of, in name order.
std::vector<std::string> ArchiveFileNames(TArchiveKind kind);

// Both files' bytes, to compare whole archives (the DIR's empty for San Andreas).
struct ArchiveBytes {
  Bytes img, dir;
  bool operator==(const ArchiveBytes&) const = default;
};
ArchiveBytes Snapshot(const TGTA3Archive& archive);

}  // namespace coffrane::testing

namespace coffrane {
namespace test = testing;
}  // namespace coffrane
