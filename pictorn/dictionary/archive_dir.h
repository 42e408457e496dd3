// Pictorn's copy of an IMG archive's directory: every entry in order, with names that
// keep all their characters except the NUL bytes. Only read, never written. An archive
// is of one of two kinds: a GTA3/VC IMG has no header and its directory is the DIR file
// beside it; a San Andreas IMG starts with "VER2", an entry count and the entries, and
// has no DIR file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/core/file.h"
#include "platform/core/outcome.h"

namespace pictorn {

// The two kinds of archive, found from the IMG's first bytes (ArchiveKindOf).
enum class TArchiveKind : std::uint8_t {
  akGTA3,  // GTA3 and Vice City: a headerless IMG and its DIR file
  akVER2,  // San Andreas: one IMG whose header holds the directory
};

// The kind's name as the user sees it: "GTA3/VC" or "San Andreas".
std::string ArchiveKindText(TArchiveKind kind);

// The unit of every position and length in an archive, and the bytes of one record of
// its directory (a DIR file's, or a San Andreas header's after its first 8 bytes).
inline constexpr std::int64_t kArchiveSectorSize = 2048;
inline constexpr std::size_t kArchiveRecordSize = 32;

// The first four bytes of a San Andreas archive.
inline constexpr char kVer2Mark[] = "VER2";

struct TArcFileInfo {
  std::string Name;          // the 24 name bytes with every NUL removed
  std::uint32_t Offset = 0;  // start in 2048-byte sectors
  // Length in sectors; bounds what an import may write. A VER2 record's size in archive
  // when it is not 0, else its streaming size.
  std::uint32_t Size = 0;
  // A VER2 entry whose first sector lies inside the archive's own header: its bytes are
  // the directory's, never a dictionary's, so it is not listed (an import into it would
  // overwrite the directory).
  bool InHeader = false;

  // Byte position of the entry in the IMG file.
  std::int64_t BytePosition() const { return std::int64_t{Offset} * kArchiveSectorSize; }
  // First byte after the entry's sectors.
  std::int64_t EndPosition() const { return (std::int64_t{Offset} + Size) * kArchiveSectorSize; }
};

struct TArcInfo {
  TArchiveKind Kind = TArchiveKind::akGTA3;
  std::int32_t EntryCount = 0;
  std::vector<TArcFileInfo> Entries;
  std::string IMGFile;
  std::string DIRFile;                 // empty for a VER2 archive
  platform::FileIdentity IMGIdentity;  // which file the IMG was when the directory was read
  platform::ArchivePaths Paths;        // IMGFile and DIRFile, resolved when the archive was found
};

// The marker between an entry name and its index in the dictionaries list's items.
inline constexpr char kItemMarker[] = "%^?";

// The kind of archive the file at path is, or nothing for a dictionary file: a file
// whose first four bytes are "VER2" is a San Andreas archive whatever its name, any
// other file named *.img (in any case) a GTA3/VC one. A file that cannot be read is
// judged by its name alone: the read that follows reports why it cannot be.
std::optional<TArchiveKind> ArchiveKindOf(const std::string& path);

// The DIR path made from an IMG path: its last three characters replaced by "dir".
std::string MakeDirPath(const std::string& imgPath);

// The DIR file of an IMG path: the made path when a file of that name exists; else, on
// a file system whose names are case-sensitive, a file of the same folder whose name
// equals the made name but for the case of its letters (the first in byte order when
// there are several). Nothing when there is none.
std::optional<std::string> FindDirFile(const std::string& imgPath);

// The refusal shown when an archive's DIR file is missing (dirPath: MakeDirPath's).
std::string DirMissingText(const std::string& dirPath);

// An archive's kind and paths: a VER2 archive alone (no DIR); a GTA3/VC archive with
// its DIR file as FindDirFile finds it, and when there is none refused with
// DirMissingText, with the made DIR path in Paths.
struct TArchiveLookup : platform::Outcome {
  platform::ArchivePaths Paths;
  TArchiveKind Kind = TArchiveKind::akGTA3;
  // The file that holds the directory: the DIR, or the IMG itself for VER2.
  const std::string& DirectoryFile() const { return Kind == TArchiveKind::akVER2 ? Paths.IMG() : Paths.DIR(); }
};
TArchiveLookup FindArchive(const std::string& imgPath);

// The paths of a dictionary file: an archive with its DIR file if it has one
// (FindArchive), any other file alone (no DIR).
platform::ArchivePaths DictionaryFilePaths(const std::string& file);

// The entries of an archive FindArchive found: its DIR file's (ReadArcEntries) or its
// VER2 header's (ReadVer2Entries).
std::vector<TArcFileInfo> ReadArchiveEntries(const TArchiveLookup& archive);

// Reads the whole DIR file: size div 32 entries, bytes after the last whole entry
// ignored. File failures raise platform::InOutError.
std::vector<TArcFileInfo> ReadArcEntries(const std::string& dirPath);

// Decodes one 32-byte record.
TArcFileInfo DecodeArcEntry(const unsigned char* record);

// Byte size of a VER2 header of count entries: the mark, the count and the records.
inline std::int64_t Ver2HeaderSize(std::uint32_t count) { return 8 + std::int64_t{count} * 32; }

// Reads the directory in the header of a VER2 IMG: the 32-bit count after the mark, then
// that many records. A count whose records the file cannot hold (or beyond any index)
// is refused before anything is sized by it, with "Read beyond end of file" and what the
// header claims. Entries are not checked against the file: one whose sectors lie past
// its end fails when its dictionary is read, as in a DIR file. File failures raise
// platform::InOutError.
std::vector<TArcFileInfo> ReadVer2Entries(const std::string& imgPath);

// Decodes one 32-byte VER2 record of a header of count entries: offset, 16-bit streaming
// size, 16-bit size in archive, 24-byte name.
TArcFileInfo DecodeVer2Entry(const unsigned char* record, std::uint32_t count);

// Record index of the VER2 header of imgPath as it is now; nothing when the file no
// longer starts with the mark, its count no longer covers index, or the file cannot
// hold its records. File failures raise platform::InOutError.
std::optional<TArcFileInfo> ReadVer2Record(const std::string& imgPath, std::int32_t index);

// True when the name's extension (from its last '.', the dot included) is ".txd" in
// any case.
bool IsDictionaryName(const std::string& name);
// True when an entry is listed as a dictionary: a dictionary name, outside the header.
bool IsDictionaryEntry(const TArcFileInfo& entry);

// The dictionaries list item of entry index: name, marker, index in decimal.
std::string DictionaryItemText(const std::string& name, int index);
// The part of an item shown in the list: the text before the first marker.
std::string ItemDisplayText(const std::string& item);
// The index after the first marker; nothing when there is none or it is not a number.
std::optional<int> ItemEntryIndex(const std::string& item);

}  // namespace pictorn
