// The IMG/DIR archive format: the IMG file is a headerless run of 2048-byte sectors;
// the DIR file beside it is an array of 32-byte records, one per entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/archive_paths.h"

namespace coffrane {

constexpr std::int64_t kSectorSize = 2048;
constexpr std::size_t kDirRecordSize = 32;
constexpr std::size_t kNameSize = 24;

// One DIR record as stored. The name field keeps all its 24 bytes as read, so records
// that are only moved or written back keep them unchanged.
struct TDirEntry {
  std::int32_t Offset = 0;  // first sector of the entry's data
  std::int32_t Size = 0;    // length in whole sectors
  std::array<char, kNameSize> NameField{};

  // The name: the bytes before the first NUL, all 24 when there is none. NameView
  // points into NameField.
  std::string_view NameView() const;
  std::string Name() const { return std::string(NameView()); }
  // Fills the field with NULs, then copies at most 24 characters of name.
  void SetName(std::string_view name);

  // Byte position and length in the IMG; 64-bit, so nothing wraps at 2 GiB.
  std::int64_t BytePosition() const { return std::int64_t{Offset} * kSectorSize; }
  std::int64_t ByteLength() const { return std::int64_t{Size} * kSectorSize; }
  // The bytes of data the entry has: its sectors, none when Size is 0 or negative.
  std::int64_t DataLength() const { return Size > 0 ? ByteLength() : 0; }

  bool operator==(const TDirEntry&) const = default;
};

// The open archive.
struct TGTA3Archive {
  bool Loaded = false;
  std::int32_t EntryCount = 0;
  std::vector<TDirEntry> Entries;
  std::string IMGFile;
  std::string DIRFile;
  // IMGFile and DIRFile resolved, set with them when the archive is opened: every
  // command writes, locks and keeps its side files by these.
  platform::ArchivePaths Paths;
  // What Entries were read from: the DIR's length in bytes (bytes after the last whole
  // record included) and the IMG's (-1 when it did not exist). Set when the archive is
  // opened and by each command after it writes, so that a command can tell, under the
  // lock, whether the files are still what it holds (TWriteGuard).
  std::int64_t DIRLength = 0;
  std::int64_t IMGLength = 0;
};

// The DIR path of an IMG path: its extension replaced by ".dir", or ".dir" appended
// when the file name has none.
std::string DirPathFor(const std::string& imgPath);

// Record encoding (little-endian).
TDirEntry DecodeDirEntry(const unsigned char* record);
void EncodeDirEntry(const TDirEntry& entry, unsigned char* record);

// Decodes a whole DIR image: length div 32 records, any remaining bytes ignored.
std::vector<TDirEntry> DecodeDir(const unsigned char* data, std::size_t size);
std::vector<unsigned char> EncodeDir(const std::vector<TDirEntry>& entries);

// Reads the DIR file at path; file failures raise platform::InOutError, a DIR of more
// records than the 32-bit entry count holds platform::RangeError (before any is read).
// When length is given it receives the file's length as it was read.
std::vector<TDirEntry> ReadDirFile(const std::string& path, std::int64_t* length = nullptr);

// The platform::InOutError code of a file position before the file's start.
inline constexpr int kNegativeSeekError = 131;  // platform::io::kNegativeSeek

// Raises what reading the entry's data out of an IMG of imgLength bytes would raise,
// before anything is read: kNegativeSeekError for data at a negative offset, "Read
// beyond end of file" for sectors past the IMG's end, naming imgPath when given. An
// entry without data passes.
void CheckEntryData(const TDirEntry& entry, std::int64_t imgLength, const std::string& imgPath = {});

// The end of the data the records reference: the largest byte position after an
// entry's sectors (0 for none). Nothing may cut an IMG below it.
std::int64_t ReferencedEnd(const std::vector<TDirEntry>& entries);

// Number of sectors needed for a length in bytes.
inline std::int64_t SectorsFor(std::int64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

}  // namespace coffrane
