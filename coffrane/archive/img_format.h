// The two archive formats. A GTA3/VC archive is an IMG file, a headerless run of
// 2048-byte sectors, with a DIR file beside it: an array of 32-byte records, one per
// entry. A San Andreas archive is one file: "VER2", a 32-bit entry count, that many
// 32-byte records, then the data, every offset and size in sectors from the file's start.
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

// San Andreas: the header's mark and fixed part, the longest name (the field keeps a
// NUL after it) and the most sectors one entry can have (a 16-bit size).
inline constexpr char kVer2Mark[] = "VER2";
constexpr std::size_t kVer2FixedSize = 8;
constexpr std::size_t kVer2NameLength = kNameSize - 1;
constexpr std::int32_t kVer2MaxSectors = 65535;

enum class TArchiveKind { kGTA3, kSA };

// "GTA3/VC" or "San Andreas", as the programs show the kind of an open archive.
std::string ArchiveKindName(TArchiveKind kind);

// The longest entry name an archive of the kind holds.
inline std::size_t MaxNameLength(TArchiveKind kind) { return kind == TArchiveKind::kSA ? kVer2NameLength : kNameSize; }

// One DIR record as stored. The name field keeps all its 24 bytes as read, so records
// that are only moved or written back keep them unchanged. A San Andreas record also
// keeps its two 16-bit sizes as read (the streaming size, and the size in archive that
// is the length when it is not 0): while Size is what they give, they are written back
// as they were; a record whose Size changed gets Size as its streaming size and 0.
struct TDirEntry {
  std::int32_t Offset = 0;  // first sector of the entry's data
  std::int32_t Size = 0;    // length in whole sectors
  std::array<char, kNameSize> NameField{};
  std::uint16_t StreamingSize = 0;  // San Andreas only, as read
  std::uint16_t ArchiveSize = 0;    // San Andreas only, as read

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
  TArchiveKind Kind = TArchiveKind::kGTA3;
  std::int32_t EntryCount = 0;
  std::vector<TDirEntry> Entries;
  std::string IMGFile;
  // Empty for a San Andreas archive: its directory is the IMG's header.
  std::string DIRFile;
  // IMGFile and DIRFile resolved, set with them when the archive is opened: every
  // command writes, locks and keeps its side files by these.
  platform::ArchivePaths Paths;
  // What Entries were read from: the DIR's length in bytes (bytes after the last whole
  // record included; for San Andreas, the header's 8 + 32 x count) and the IMG's (-1
  // when it did not exist). Set when the archive is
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

// San Andreas headers. The first data sector a header of count records leaves free.
inline std::int64_t Ver2HeaderLength(std::size_t count) {
  return static_cast<std::int64_t>(kVer2FixedSize + count * kDirRecordSize);
}
std::int64_t Ver2HeaderSectors(std::size_t count);

// Whether the bytes (the first of a file) start with the San Andreas mark.
bool IsVer2(const unsigned char* data, std::size_t size);

// The records' encoding of San Andreas (little-endian).
TDirEntry DecodeVer2Entry(const unsigned char* record);
void EncodeVer2Entry(const TDirEntry& entry, unsigned char* record);

// The whole header of the entries: the mark, the count and the records.
std::vector<unsigned char> EncodeVer2Header(const std::vector<TDirEntry>& entries);

// Decodes the header from the first size bytes of a file of fileLength bytes. Refuses
// (false, with why set to the text the user is shown) a file without the mark or too
// short for its count, and a count whose records pass the file's end.
bool DecodeVer2Header(const unsigned char* data, std::size_t size, std::int64_t fileLength,
                      std::vector<TDirEntry>& entries, std::string& why);

// Reads the header of the San Andreas archive at path: file failures raise
// platform::InOutError; a header refused by DecodeVer2Header returns false with why
// set. When length is given it receives the IMG's length as it was read.
bool ReadVer2File(const std::string& path, std::vector<TDirEntry>& entries, std::string& why,
                  std::int64_t* length = nullptr);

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
