#include "tests/support/archive_builder.h"

#include <algorithm>

#include "platform/core/file.h"

namespace coffrane::testing {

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

ArchiveBuilder& ArchiveBuilder::Add(const std::string& name, std::int32_t sectors) {
  entries_.push_back(MakeEntry(name, nextSector_, sectors));
  nextSector_ += sectors;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Gap(std::int32_t sectors) {
  nextSector_ += sectors;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Record(std::int32_t offset, std::int32_t size, const std::string& nameField) {
  TDirEntry e;
  e.Offset = offset;
  e.Size = size;
  std::copy_n(nameField.begin(), std::min(nameField.size(), kNameSize), e.NameField.begin());
  entries_.push_back(e);
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Trailing(std::string bytes) {
  trailing_ = std::move(bytes);
  return *this;
}

std::string ArchiveBuilder::Write(const std::string& imgName, bool withDir) {
  const std::string img = Path(imgName);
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
  WriteBytes(archive.IMGFile, ImgBytes(imgSectors));
  for (const EntrySpec& spec : entries) archive.Entries.push_back(MakeEntry(spec.name, spec.offset, spec.size));
  WriteBytes(archive.DIRFile, DirBytes(archive.Entries));
  archive.EntryCount = static_cast<std::int32_t>(archive.Entries.size());
  archive.Loaded = true;
  archive.DIRLength = platform::FileSizeOf(archive.DIRFile);
  archive.IMGLength = platform::FileSizeOf(archive.IMGFile);
  return archive;
}

TGTA3Archive BuildNumbered(const TempFolder& folder, int n, const std::string& name) {
  std::vector<EntrySpec> specs;
  std::int32_t end = 0;
  for (int i = 0; i < n; ++i) {
    specs.push_back({"e" + std::to_string(i) + ".dat", 2 * i, i % 3 + 1});
    end = std::max(end, 2 * i + i % 3 + 1);
  }
  return BuildArchive(folder, specs, end, name);
}

ArchiveBytes Snapshot(const TGTA3Archive& archive) { return {ReadBytes(archive.IMGFile), ReadBytes(archive.DIRFile)}; }

}  // namespace coffrane::testing
