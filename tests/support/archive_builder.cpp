/*
 * Writes IMG archives with predictable sector contents in two layouts: records in a separate DIR
 * file, or in a header at the IMG's start. ArchiveBuilder collects records through chained calls
 * and puts them on disk in Write, while the free Build functions write at once and return a filled
 * TGTA3Archive. BuildNumberedOf and BuildArchiveOf pick the layout by kind and place the entries
 * past the header where there is one. RecordsOf, DirectoryBytes and Snapshot read the files back
 * rather than the archive's Entries.
 */
#include "tests/support/archive_builder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/byte_reader.h"
#include "platform/core/file.h"

namespace coffrane::testing {

// The value steps by 7 from one sector to the next and by 1 every 256 bytes: sector 2 starts with
// 256 bytes of 15, then 256 of 16. The pattern repeats after 256 sectors.
Bytes SectorBytes(std::int32_t sector) {
  Bytes bytes(static_cast<std::size_t>(kSectorSize), '\0');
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

namespace {

Bytes ImgBytes(std::int32_t sectors) {
  Bytes img;
  img.reserve(static_cast<std::size_t>(sectors) * static_cast<std::size_t>(kSectorSize));
  for (std::int32_t s = 0; s < sectors; ++s) img += SectorBytes(s);
  return img;
}

Bytes DirBytes(const std::vector<TDirEntry>& entries) {
  const std::vector<unsigned char> dir = EncodeDir(entries);
  return Bytes(dir.begin(), dir.end());
}

}  // namespace

// The entry starts at nextSector_, which then moves past it: Add("a", 2), Gap(3), Add("b") puts b
// at sector 5 and leaves nextSector_ at 6.
ArchiveBuilder& ArchiveBuilder::Add(const std::string& name, std::int32_t sectors) {
  entries_.push_back(MakeEntry(name, nextSector_, sectors));
  nextSector_ += sectors;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Gap(std::int32_t sectors) {
  nextSector_ += sectors;
  return *this;
}

// nextSector_ stays as it is, so the record may overlap others or point past the IMG's end. A
// nameField longer than kNameSize is cut; a shorter one leaves the rest of the field as a new
// TDirEntry has it.
ArchiveBuilder& ArchiveBuilder::Record(std::int32_t offset, std::int32_t size, const std::string& nameField) {
  TDirEntry e;
  e.Offset = offset;
  e.Size = size;
  std::copy_n(nameField.begin(), std::min(nameField.size(), kNameSize), e.NameField.begin());
  entries_.push_back(e);
  return *this;
}

// A second call replaces the bytes of the first.
ArchiveBuilder& ArchiveBuilder::Trailing(std::string bytes) {
  trailing_ = std::move(bytes);
  return *this;
}

std::string ArchiveBuilder::Write(const std::string& imgName, bool withDir) {
  const std::string img = Path(imgName);
  // The length comes from nextSector_, so a Gap after the last entry is written too.
  WriteBytes(img, ImgBytes(nextSector_));
  if (withDir) WriteBytes(DirPathFor(img), DirBytes(entries_) + trailing_);
  return img;
}

TGTA3Archive BuildArchive(const TempFolder& folder, const std::vector<EntrySpec>& entries, std::int32_t imgSectors,
                          const std::string& name) {
  TGTA3Archive archive;
  archive.IMGFile = folder / (name + ".img");
  archive.DIRFile = folder / (name + ".dir");
  archive.Paths = platform::ArchivePaths(archive.IMGFile, archive.DIRFile);
  // imgSectors is not checked against the specs, so entries can reach past the IMG's end.
  WriteBytes(archive.IMGFile, ImgBytes(imgSectors));
  for (const EntrySpec& spec : entries) archive.Entries.push_back(MakeEntry(spec.name, spec.offset, spec.size));
  WriteBytes(archive.DIRFile, DirBytes(archive.Entries));
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  // Both lengths are taken from the files, which must be written by now.
  archive.DIRLength = platform::FileSizeOf(archive.DIRFile);
  archive.IMGLength = platform::FileSizeOf(archive.IMGFile);
  return archive;
}

TGTA3Archive BuildNumbered(const TempFolder& folder, int n, const std::string& name) {
  std::vector<EntrySpec> specs;
  std::int32_t end = 0;
  for (int i = 0; i < n; ++i) {
    specs.push_back({"e" + std::to_string(i) + ".dat", 2 * i, i % 3 + 1});
    // With n = 3 the entries start at 0, 2 and 4 and take 1, 2 and 3 sectors, so end becomes 7.
    end = std::max(end, 2 * i + i % 3 + 1);
  }
  return BuildArchive(folder, specs, end, name);
}

TDirEntry MakeVer2Entry(const std::string& name, std::int32_t offset, std::int32_t size) {
  TDirEntry e = MakeEntry(name, offset, size);
  // This field has 16 bits: a size above 65535 keeps only its low bits here, while Size holds it
  // whole.
  e.StreamingSize = static_cast<std::uint16_t>(size);
  return e;
}

Bytes Ver2ImgBytes(const std::vector<TDirEntry>& entries, std::int32_t imgSectors) {
  Bytes img = ImgBytes(imgSectors);
  const std::vector<unsigned char> header = EncodeVer2Header(entries);
  const std::size_t room = static_cast<std::size_t>(Ver2HeaderSectors(entries.size()) * kSectorSize);
  // An imgSectors smaller than the header needs, even 0, still gives an IMG with room for the
  // header.
  if (img.size() < room) img.resize(room);
  // The header's room holds the header and zeros, as the program writes it.
  std::fill(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(room), '\0');
  std::copy(header.begin(), header.end(), img.begin());
  return img;
}

TGTA3Archive BuildVer2Archive(const TempFolder& folder, const std::vector<EntrySpec>& entries, std::int32_t imgSectors,
                              const std::string& name, std::int32_t roomSectors) {
  TGTA3Archive archive;
  archive.Kind = TArchiveKind::kSA;
  archive.IMGFile = folder / (name + ".img");
  archive.Paths = platform::ArchivePaths(archive.IMGFile, {});
  for (const EntrySpec& spec : entries) archive.Entries.push_back(MakeVer2Entry(spec.name, spec.offset, spec.size));
  Bytes img = Ver2ImgBytes(archive.Entries, imgSectors);
  const std::size_t room = static_cast<std::size_t>(roomSectors) * static_cast<std::size_t>(kSectorSize);
  if (img.size() < room) img.resize(room);
  // Ver2ImgBytes has cleared only the sectors the header needs. With roomSectors 2 and a
  // one-sector header, sector 1 still has to be cleared here.
  const std::size_t headerRoom = static_cast<std::size_t>(Ver2HeaderSectors(entries.size()) * kSectorSize);
  if (room > headerRoom)
    std::fill(img.begin() + static_cast<std::ptrdiff_t>(headerRoom), img.begin() + static_cast<std::ptrdiff_t>(room),
              '\0');
  WriteBytes(archive.IMGFile, img);
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  archive.DIRLength = Ver2HeaderLength(archive.Entries.size());
  archive.IMGLength = platform::FileSizeOf(archive.IMGFile);
  return archive;
}

std::int32_t FirstDataSector(TArchiveKind kind, int n) {
  return kind == TArchiveKind::kSA ? static_cast<std::int32_t>(Ver2HeaderSectors(static_cast<std::size_t>(n))) : 0;
}

TGTA3Archive BuildNumberedOf(TArchiveKind kind, const TempFolder& folder, int n, const std::string& name) {
  if (kind == TArchiveKind::kGTA3) return BuildNumbered(folder, n, name);
  // Ver2ImgBytes measures the header the same way, so entry 0 starts right behind it: after a
  // one-sector header, three entries lie at 1, 3 and 5, and end is 8.
  const std::int32_t first = FirstDataSector(kind, n);
  std::vector<EntrySpec> specs;
  std::int32_t end = first;
  for (int i = 0; i < n; ++i) {
    specs.push_back({"e" + std::to_string(i) + ".dat", first + 2 * i, i % 3 + 1});
    end = std::max(end, first + 2 * i + i % 3 + 1);
  }
  return BuildVer2Archive(folder, specs, end, name);
}

TGTA3Archive BuildArchiveOf(TArchiveKind kind, const TempFolder& folder, const std::vector<EntrySpec>& entries,
                            std::int32_t imgSectors, const std::string& name) {
  if (kind == TArchiveKind::kGTA3) return BuildArchive(folder, entries, imgSectors, name);
  const std::int32_t room = RoomOf(kind);
  std::vector<EntrySpec> moved = entries;
  // A spec at sector 3 of a 5-sector IMG moves to sector 4 of 6. The specs must fit a one-sector
  // header, as a longer one would overwrite the first data sectors.
  for (EntrySpec& e : moved) e.offset += room;
  return BuildVer2Archive(folder, moved, imgSectors + room, name, room);
}

TDirEntry MakeEntryOf(TArchiveKind kind, const std::string& name, std::int32_t offset, std::int32_t size) {
  return kind == TArchiveKind::kSA ? MakeVer2Entry(name, offset, size) : MakeEntry(name, offset, size);
}

std::vector<TDirEntry> RecordsOf(const TGTA3Archive& archive) {
  if (archive.Kind == TArchiveKind::kGTA3) return ReadDirFile(archive.DIRFile);
  std::vector<TDirEntry> entries;
  std::string why;
  // A header that cannot be read ends the test with the reader's reason instead of passing for an
  // empty list.
  if (!ReadVer2File(archive.IMGFile, entries, why)) throw std::runtime_error(why);
  return entries;
}

Bytes DirectoryBytes(const TGTA3Archive& archive) {
  if (archive.Kind == TArchiveKind::kGTA3) return ReadBytes(archive.DIRFile);
  const Bytes img = ReadBytes(archive.IMGFile);
  // The record count is the four bytes at offset 4, so an IMG under 8 bytes counts as having no
  // records. substr stops at the IMG's end if the header is cut short.
  const std::uint32_t count =
      img.size() >= 8 ? platform::LoadU32(reinterpret_cast<const std::uint8_t*>(img.data() + 4)) : 0;
  return img.substr(0, static_cast<std::size_t>(Ver2HeaderLength(count)));
}

std::vector<std::string> ArchiveFileNames(TArchiveKind kind) {
  if (kind == TArchiveKind::kSA) return {"test.img"};
  return {"test.dir", "test.img"};
}

// BuildVer2Archive leaves DIRFile empty, and the check keeps that empty path from being read.
ArchiveBytes Snapshot(const TGTA3Archive& archive) {
  return {ReadBytes(archive.IMGFile), archive.DIRFile.empty() ? Bytes() : ReadBytes(archive.DIRFile)};
}

}  // namespace coffrane::testing
