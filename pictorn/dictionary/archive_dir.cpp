/*
 * Finds the directory of an IMG archive and decodes it into a list of entries. FindArchive settles
 * the kind and the paths, and ReadArchiveEntries follows that kind to the DIR file's reader or the
 * VER2 header's, each of which reads blocks of 32-byte records and decodes them one by one.
 * ReadVer2Record reads a single header record afresh, for callers that need its present state. The
 * functions share no state and open their files anew on each call. The last ones write an entry's
 * index into a list item's text and get it back.
 */
#include "pictorn/dictionary/archive_dir.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn {
namespace {

// 32 - 8 = 24 bytes. Both record forms use their first 8 bytes for position and size: 4 + 4 in a
// DIR file, 4 + 2 + 2 in a VER2 header.
constexpr std::size_t kNameSize = kArchiveRecordSize - 8;

// A name field without its NULs, wherever they stand: what StrRep of a NUL by nothing
// gives, in one pass (a directory may hold 100,000 names).
std::string EntryName(const platform::ByteReader& field) {
  char kept[kNameSize];
  const char* bytes = reinterpret_cast<const char*>(field.data());
  const char* end =
      std::copy_if(bytes, bytes + std::min(field.size(), kNameSize), kept, [](char c) { return c != '\0'; });
  // The length comes from end, since kept has no terminator: a name that fills all 24 bytes is
  // returned whole, and a field of NULs gives an empty name.
  return std::string(kept, static_cast<std::size_t>(end - kept));
}

// Read in blocks of many records; the count is bounded by the file's own length first.
constexpr std::size_t kBlockRecords = 4096;

}  // namespace

std::string ArchiveKindText(TArchiveKind kind) { return kind == TArchiveKind::akVER2 ? "San Andreas" : "GTA3/VC"; }

std::optional<TArchiveKind> ArchiveKindOf(const std::string& path) {
  // Zero-filled, so that a file shorter than four bytes, or one that cannot be opened, does not
  // match the mark and falls to the test of its name.
  char mark[4] = {};
  try {
    platform::File file(path, platform::OpenMode::kRead);
    if (file.Size() >= static_cast<std::int64_t>(sizeof mark)) file.Read(mark, sizeof mark);
    file.Close();
  } catch (const platform::InOutError&) {
  }
  // Tested before the name, so a VER2 file called x.img is not taken for a GTA3/VC archive. Four
  // bytes are compared, which leaves out the NUL that ends kVer2Mark.
  if (std::memcmp(mark, kVer2Mark, sizeof mark) == 0) return TArchiveKind::akVER2;
  if (IsArchivePath(path)) return TArchiveKind::akGTA3;
  return std::nullopt;
}

std::string MakeDirPath(const std::string& imgPath) {
  // "maps/gta3.img" gives "maps/gta3.dir". A path of fewer than three characters gives just "dir"
  // instead of letting the subtraction wrap round.
  return imgPath.substr(0, imgPath.size() >= 3 ? imgPath.size() - 3 : 0) + "dir";
}

std::optional<std::string> FindDirFile(const std::string& imgPath) {
  const std::string made = MakeDirPath(imgPath);
  // The exact name is tried first, which spares listing the folder in the usual case and gives it
  // precedence over names that differ in case.
  if (platform::FileExists(made)) return made;
  const std::string folder = platform::ExtractFilePath(made);
  const std::string wanted = platform::AsciiLower(platform::ExtractFileName(made));
  std::vector<std::string> matches;
  for (const std::string& name : platform::ListFolder(folder))
    if (platform::AsciiLower(name) == wanted && platform::FileExists(folder + name)) matches.push_back(name);
  if (matches.empty()) return std::nullopt;
  // Sorted so that the choice among several matches does not depend on the order in which the
  // folder is listed.
  std::sort(matches.begin(), matches.end());
  return folder + matches.front();
}

std::string DirMissingText(const std::string& dirPath) { return "Unable to find DIR file!\n\n" + dirPath; }

TArchiveLookup FindArchive(const std::string& imgPath) {
  TArchiveLookup lookup;
  // A file that is no archive by ArchiveKindOf is treated as GTA3/VC here, so callers that must
  // tell the two apart ask ArchiveKindOf themselves.
  lookup.Kind = ArchiveKindOf(imgPath).value_or(TArchiveKind::akGTA3);
  if (lookup.Kind == TArchiveKind::akVER2) {
    lookup.Paths = platform::ArchivePaths(imgPath, {});
  } else if (const std::optional<std::string> dir = FindDirFile(imgPath)) {
    lookup.Paths = platform::ArchivePaths(imgPath, *dir);
  } else {
    lookup.Paths = platform::ArchivePaths(imgPath, MakeDirPath(imgPath));
    // The cast assigns the Outcome base alone, so Kind and Paths keep what was set above. Paths
    // has to be set first, as the text is made from it.
    static_cast<platform::Outcome&>(lookup) = platform::Outcome::Refused(DirMissingText(lookup.Paths.DIR()));
  }
  return lookup;
}

platform::ArchivePaths DictionaryFilePaths(const std::string& file) {
  // Asked first because FindArchive would look for a DIR file beside a plain dictionary too.
  if (!ArchiveKindOf(file)) return platform::ArchivePaths(file, {});
  // The refusal is dropped on purpose of the return type: when the DIR file is missing, the paths
  // still carry the made DIR path.
  return FindArchive(file).Paths;
}

std::vector<TArcFileInfo> ReadArchiveEntries(const TArchiveLookup& archive) {
  if (archive.Kind == TArchiveKind::akVER2) return ReadVer2Entries(archive.Paths.IMG());
  return ReadArcEntries(archive.Paths.DIR());
}

TArcFileInfo DecodeArcEntry(const unsigned char* record) {
  // The reader moves on with each call, so the calls below must stay in the order of the fields in
  // the record.
  platform::ByteReader in(record, kArchiveRecordSize);
  TArcFileInfo entry;
  entry.Offset = in.U32();
  entry.Size = in.U32();
  entry.Name = EntryName(in.Take(kNameSize));
  return entry;
}

std::vector<TArcFileInfo> ReadArcEntries(const std::string& dirPath) {
  platform::File file(dirPath, platform::OpenMode::kRead);
  const std::int64_t size = file.Size();
  // Rounds down: a file of 100 bytes gives 3 entries and leaves 4 bytes unread. An empty file
  // gives an empty list.
  const std::size_t count = static_cast<std::size_t>(size / static_cast<std::int64_t>(kArchiveRecordSize));
  std::vector<TArcFileInfo> entries;
  entries.reserve(count);
  std::vector<unsigned char> block(kBlockRecords * kArchiveRecordSize);
  for (std::size_t done = 0; done < count;) {
    // The last block may be short: 5000 records are read as 4096 and then 904.
    const std::size_t n = std::min(kBlockRecords, count - done);
    file.Read(block.data(), n * kArchiveRecordSize);
    for (std::size_t i = 0; i < n; ++i) entries.push_back(DecodeArcEntry(block.data() + i * kArchiveRecordSize));
    done += n;
  }
  file.Close();
  return entries;
}

TArcFileInfo DecodeVer2Entry(const unsigned char* record, std::uint32_t count) {
  platform::ByteReader in(record, kArchiveRecordSize);
  TArcFileInfo entry;
  entry.Offset = in.U32();
  // Widened before they count sectors; a size in archive of 0 means the streaming size.
  const std::uint32_t streaming = in.U16();
  const std::uint32_t inArchive = in.U16();
  entry.Size = inArchive != 0 ? inArchive : streaming;
  entry.Name = EntryName(in.Take(kNameSize));
  // With 100 entries the header takes 8 + 3200 = 3208 bytes, so an entry at sector 1 (byte 2048)
  // starts inside it and one at sector 2 (byte 4096) does not.
  entry.InHeader = entry.BytePosition() < Ver2HeaderSize(count);
  return entry;
}

namespace {

// The entry count of a VER2 header read from file (positioned after the mark), and
// whether the file holds that many records after it (and every index fits an int).
struct TVer2Count {
  std::uint32_t count = 0;
  std::int64_t room = 0;  // the records the file can hold
  bool held() const {
    return std::int64_t{count} <= room && count <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  }
};
TVer2Count ReadVer2Count(platform::File& file) {
  unsigned char field[4];
  file.Read(field, sizeof field);
  TVer2Count c;
  c.count = platform::ByteReader(field, sizeof field).U32();
  // A file of 108 bytes has 100 after the mark and count, room for 3 whole records.
  c.room = std::max<std::int64_t>(0, (file.Size() - Ver2HeaderSize(0)) / static_cast<std::int64_t>(kArchiveRecordSize));
  return c;
}

}  // namespace

std::vector<TArcFileInfo> ReadVer2Entries(const std::string& imgPath) {
  platform::File file(imgPath, platform::OpenMode::kRead);
  // Skips the mark without comparing it: the caller has already found the file to be VER2.
  file.Seek(4);
  const TVer2Count header = ReadVer2Count(file);
  if (!header.held())
    throw platform::InOutError(platform::io::kReadBeyondEnd, imgPath,
                               platform::InOutErrorText(platform::io::kReadBeyondEnd) + " (" + imgPath +
                                   "): its header lists " + std::to_string(header.count) +
                                   " entries, but the file holds " + std::to_string(header.room) + " at most");
  const std::uint32_t count = header.count;
  std::vector<TArcFileInfo> entries;
  entries.reserve(count);
  std::vector<unsigned char> block(kBlockRecords * kArchiveRecordSize);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min<std::size_t>(kBlockRecords, count - done);
    file.Read(block.data(), n * kArchiveRecordSize);
    // Each record is decoded with the count of the whole header, not of this block, because the
    // header's size decides InHeader.
    for (std::size_t i = 0; i < n; ++i)
      entries.push_back(DecodeVer2Entry(block.data() + i * kArchiveRecordSize, count));
    done += n;
  }
  file.Close();
  return entries;
}

std::optional<TArcFileInfo> ReadVer2Record(const std::string& imgPath, std::int32_t index) {
  platform::File file(imgPath, platform::OpenMode::kRead);
  // Eight bytes are needed for the mark and the count, so a shorter file gives nothing instead of
  // a read error. The file is opened before index is looked at, so a file that cannot be opened
  // raises even for a negative index.
  if (index < 0 || file.Size() < Ver2HeaderSize(0)) return std::nullopt;
  char mark[4];
  file.Read(mark, sizeof mark);
  if (std::memcmp(mark, kVer2Mark, sizeof mark) != 0) return std::nullopt;
  // A header the file cannot hold places nothing, as it lists nothing.
  const TVer2Count header = ReadVer2Count(file);
  if (!header.held() || static_cast<std::uint32_t>(index) >= header.count) return std::nullopt;
  const std::uint32_t count = header.count;
  unsigned char record[kArchiveRecordSize];
  // A header of index records ends where record index begins, so the same formula gives its
  // position: index 2 is at 8 + 64 = 72.
  file.Seek(Ver2HeaderSize(static_cast<std::uint32_t>(index)));
  file.Read(record, sizeof record);
  file.Close();
  return DecodeVer2Entry(record, count);
}

bool IsDictionaryName(const std::string& name) {
  // The last dot counts: "a.b.TXD" is a dictionary name, while "a.txd.bak" and "txd" are not.
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && platform::AsciiLower(name.substr(dot)) == ".txd";
}

bool IsDictionaryEntry(const TArcFileInfo& entry) { return !entry.InHeader && IsDictionaryName(entry.Name); }

std::string DictionaryItemText(const std::string& name, int index) {
  // Entry 12 named "car.txd" becomes "car.txd%^?12"; ItemDisplayText and ItemEntryIndex take the
  // two halves apart again.
  return name + kItemMarker + std::to_string(index);
}

std::string ItemDisplayText(const std::string& item) {
  const std::size_t marker = item.find(kItemMarker);
  return marker == std::string::npos ? item : item.substr(0, marker);
}

std::optional<int> ItemEntryIndex(const std::string& item) {
  const std::size_t marker = item.find(kItemMarker);
  if (marker == std::string::npos) return std::nullopt;
  // sizeof counts the marker's closing NUL, so one is taken off to step over its three characters.
  const char* begin = item.data() + marker + (sizeof kItemMarker - 1);
  const char* end = item.data() + item.size();
  int value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Refuses an empty index, a number too large for int, text after the digits ("12x", where ptr
  // stops early) and a negative number, which from_chars accepts for an int.
  if (ec != std::errc() || ptr != end || begin == end || value < 0) return std::nullopt;
  return value;
}

}  // namespace pictorn
