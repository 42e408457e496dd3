// Archives of either kind made in code for Pictorn's tests: a GTA3/VC IMG with its DIR
// file beside it, or a San Andreas IMG whose header ("VER2", the count, the records)
// holds the same directory. A test describes its entries once, by the sectors of their
// data counted from the first data sector, and runs over both kinds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/archive_dir.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {

using pictorn::TArchiveKind;

inline constexpr TArchiveKind kBothKinds[] = {TArchiveKind::akGTA3, TArchiveKind::akVER2};

// What SCOPED_TRACE says of a kind.
inline std::string KindTrace(TArchiveKind kind) {
  return kind == TArchiveKind::akVER2 ? "San Andreas archive" : "GTA3/VC archive";
}

// One directory record. size is the length in sectors: a DIR record's 32-bit size, or a
// VER2 record's streaming size (16 bits), beside its size in archive (0 in the stock
// files, which means "the streaming size").
struct DirectoryRecord {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  Bytes name;  // the name field's bytes, NUL-padded to 24
  std::uint16_t inArchive = 0;
};

inline DirectoryRecord NamedRecord(std::uint32_t offset, std::uint32_t size, const std::string& name,
                                   std::uint16_t inArchive = 0) {
  return {offset, size, Bytes(name.begin(), name.end()), inArchive};
}

inline void PutLE(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 32 bytes of a record as the kind stores it.
inline Bytes EncodeRecord(TArchiveKind kind, const DirectoryRecord& r) {
  Bytes out(32, 0);
  PutLE(out, 0, r.offset, 4);
  if (kind == TArchiveKind::akVER2) {
    PutLE(out, 4, r.size, 2);
    PutLE(out, 6, r.inArchive, 2);
  } else {
    PutLE(out, 4, r.size, 4);
  }
  std::copy_n(r.name.begin(), std::min<std::size_t>(r.name.size(), 24), out.begin() + 8);
  return out;
}

// The sectors before the first data sector: none for GTA3/VC, the header's for VER2.
inline std::uint32_t HeaderSectors(TArchiveKind kind, std::size_t records) {
  if (kind == TArchiveKind::akGTA3) return 0;
  return static_cast<std::uint32_t>((8 + 32 * records + 2047) / 2048);
}

// A VER2 header: the mark, the count (count when given, else the records'), the records.
inline Bytes Ver2Header(const std::vector<DirectoryRecord>& records, std::optional<std::uint32_t> count = {}) {
  Bytes out(8, 0);
  std::copy_n("VER2", 4, out.begin());
  PutLE(out, 4, count.value_or(static_cast<std::uint32_t>(records.size())), 4);
  for (const DirectoryRecord& r : records) {
    const Bytes e = EncodeRecord(TArchiveKind::akVER2, r);
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

// Writes an archive of kind at imgPath from data, the sectors after the header (the
// whole IMG of GTA3/VC), and records whose offsets count from the first data sector:
// for VER2 the header goes first and every offset moves by its sectors; for GTA3/VC
// the records go to dirPath. Returns imgPath.
inline std::string WriteArchiveOfKind(TArchiveKind kind, const std::string& imgPath, const std::string& dirPath,
                                      const Bytes& data, std::vector<DirectoryRecord> records) {
  const std::uint32_t shift = HeaderSectors(kind, records.size());
  for (DirectoryRecord& r : records) r.offset += shift;
  if (kind == TArchiveKind::akGTA3) {
    Bytes dir;
    for (const DirectoryRecord& r : records) {
      const Bytes e = EncodeRecord(kind, r);
      dir.insert(dir.end(), e.begin(), e.end());
    }
    WriteAll(imgPath, data);
    WriteAll(dirPath, dir);
    return imgPath;
  }
  Bytes img = Ver2Header(records);
  img.resize(std::size_t{shift} * 2048, 0);
  img.insert(img.end(), data.begin(), data.end());
  WriteAll(imgPath, img);
  return imgPath;
}

// The archive at imgPath as Pictorn reads it now, of either kind, without finishing
// anything first.
inline pictorn::TArcInfo ReadArchiveAsPictorn(const std::string& imgPath) {
  const pictorn::TArchiveLookup found = pictorn::FindArchive(imgPath);
  pictorn::TArcInfo info;
  info.Kind = found.Kind;
  info.IMGFile = found.Paths.IMG();
  info.DIRFile = found.Paths.DIR();
  info.Paths = found.Paths;
  info.Entries = pictorn::ReadArchiveEntries(found);
  info.EntryCount = static_cast<std::int32_t>(info.Entries.size());
  platform::IdentityOf(imgPath, info.IMGIdentity);
  return info;
}

// Where the directory's record index lies: the DIR file's bytes from 32 x index, or the
// IMG's from the header's 8 bytes on.
struct RecordPlace {
  std::string file;
  std::size_t at = 0;
};
inline RecordPlace RecordOf(const pictorn::TArcInfo& info, std::size_t index) {
  if (info.Kind == TArchiveKind::akVER2) return {info.IMGFile, 8 + 32 * index};
  return {info.DIRFile, 32 * index};
}

}  // namespace picture_test
