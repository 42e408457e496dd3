// Builds small IMG/DIR archives in a temporary folder for the tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "platform/core/process.h"

namespace coffrane::test {

// A whole file's bytes, and a file made of the given bytes.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ArchiveBuilder {
 public:
  ArchiveBuilder() {
    static std::atomic<int> serial{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("coffrane-test-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(folder_);
  }
  ~ArchiveBuilder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ArchiveBuilder(const ArchiveBuilder&) = delete;
  ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

  // Appends an entry of `sectors` sectors at the IMG's end, its bytes a pattern.
  ArchiveBuilder& Add(const std::string& name, std::int32_t sectors = 1) {
    TDirEntry e;
    e.Offset = nextSector_;
    e.Size = sectors;
    e.SetName(name);
    entries_.push_back(e);
    nextSector_ += sectors;
    return *this;
  }
  // Leaves sectors unreferenced, as a deleted entry does.
  ArchiveBuilder& Gap(std::int32_t sectors) {
    nextSector_ += sectors;
    return *this;
  }
  // A record as it stands, with no data behind it.
  ArchiveBuilder& Record(std::int32_t offset, std::int32_t size, const std::string& nameField) {
    TDirEntry e;
    e.Offset = offset;
    e.Size = size;
    std::copy_n(nameField.begin(), std::min(nameField.size(), kNameSize), e.NameField.begin());
    entries_.push_back(e);
    return *this;
  }
  // Bytes after the last whole record, which readers ignore.
  ArchiveBuilder& Trailing(std::string bytes) {
    trailing_ = std::move(bytes);
    return *this;
  }
  // The bytes Write gives sector s of the IMG.
  static std::string SectorBytes(std::int32_t s) {
    std::string sector(static_cast<std::size_t>(kSectorSize), '\0');
    for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<char>((s * 7 + i) & 0xFF);
    return sector;
  }
  // Writes the IMG (unless withImg is false) and the DIR; returns the IMG path.
  std::string Write(const std::string& imgName = "test.img", bool withDir = true) {
    const std::string img = Path(imgName);
    {
      std::ofstream out(img, std::ios::binary | std::ios::trunc);
      for (std::int32_t s = 0; s < nextSector_; ++s) out << SectorBytes(s);
    }
    if (withDir) {
      const std::vector<unsigned char> bytes = EncodeDir(entries_);
      std::ofstream out(DirPathFor(img), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out << trailing_;
    }
    return img;
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Folder() const { return folder_.string() + "/"; }
  const std::vector<TDirEntry>& Entries() const { return entries_; }

 private:
  std::filesystem::path folder_;
  std::vector<TDirEntry> entries_;
  std::int32_t nextSector_ = 0;
  std::string trailing_;
};

}  // namespace coffrane::test
