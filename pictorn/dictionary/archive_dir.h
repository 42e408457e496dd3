// Pictorn's copy of an IMG archive's directory: every entry of the DIR file in order,
// with names that keep all their characters except the NUL bytes. Only read, never
// written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/archive_paths.h"
#include "platform/core/file.h"
#include "platform/core/outcome.h"

namespace pictorn {

struct TArcFileInfo {
  std::string Name;          // the 24 name bytes with every NUL removed
  std::uint32_t Offset = 0;  // start in 2048-byte sectors
  std::uint32_t Size = 0;    // length in sectors; bounds what an import may write

  // Byte position of the entry in the IMG file.
  std::int64_t BytePosition() const { return std::int64_t{Offset} * 2048; }
  // First byte after the entry's sectors.
  std::int64_t EndPosition() const { return (std::int64_t{Offset} + Size) * 2048; }
};

struct TArcInfo {
  std::int32_t EntryCount = 0;
  std::vector<TArcFileInfo> Entries;
  std::string IMGFile;
  std::string DIRFile;
  platform::FileIdentity IMGIdentity;  // which file the IMG was when the DIR was read
  platform::ArchivePaths Paths;        // IMGFile and DIRFile, resolved when the DIR was found
};

// The marker between an entry name and its index in the dictionaries list's items.
inline constexpr char kItemMarker[] = "%^?";

// The DIR path made from an IMG path: its last three characters replaced by "dir".
std::string MakeDirPath(const std::string& imgPath);

// The DIR file of an IMG path: the made path when a file of that name exists; else, on
// a file system whose names are case-sensitive, a file of the same folder whose name
// equals the made name but for the case of its letters (the first in byte order when
// there are several). Nothing when there is none.
std::optional<std::string> FindDirFile(const std::string& imgPath);

// The refusal shown when an archive's DIR file is missing (dirPath: MakeDirPath's).
std::string DirMissingText(const std::string& dirPath);

// An archive's paths with its DIR file as FindDirFile finds it; when there is none,
// refused with DirMissingText, with the made DIR path in Paths.
struct TArchiveLookup : platform::Outcome {
  platform::ArchivePaths Paths;
};
TArchiveLookup FindArchive(const std::string& imgPath);

// The paths of a dictionary file: an .img archive with its DIR file (FindArchive), any
// other file alone (no DIR).
platform::ArchivePaths DictionaryFilePaths(const std::string& file);

// Reads the whole DIR file: size div 32 entries, bytes after the last whole entry
// ignored. File failures raise platform::InOutError.
std::vector<TArcFileInfo> ReadArcEntries(const std::string& dirPath);

// Decodes one 32-byte record.
TArcFileInfo DecodeArcEntry(const unsigned char* record);

// True when the name's extension (from its last '.', the dot included) is ".txd" in
// any case.
bool IsDictionaryName(const std::string& name);

// The dictionaries list item of entry index: name, marker, index in decimal.
std::string DictionaryItemText(const std::string& name, int index);
// The part of an item shown in the list: the text before the first marker.
std::string ItemDisplayText(const std::string& item);
// The index after the first marker; nothing when there is none or it is not a number.
std::optional<int> ItemEntryIndex(const std::string& item);

}  // namespace pictorn
