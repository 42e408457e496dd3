// An archive built in code for the tests where Pictorn and Coffrane work on one archive:
// entries of recognisable bytes and one texture dictionary, each at a sector of its
// own, with a gap so that a rebuild moves what follows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/texture_io.h"
#include "platform/core/file.h"
#include "tests/support/fault_layer.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {

struct ArchiveEntry {
  std::string name;
  std::uint32_t sector = 0;
  Bytes bytes;  // whole sectors
};

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline Bytes Sectors(std::size_t count, std::uint8_t fill) { return Bytes(count * 2048, fill); }

// Writes folder/gta3.img and folder/gta3.dir; the IMG ends with the last entry.
inline std::string WriteArchive(const TempFolder& folder, const std::vector<ArchiveEntry>& entries) {
  Bytes img, dir;
  for (const ArchiveEntry& e : entries) {
    const std::size_t at = std::size_t{e.sector} * 2048;
    if (img.size() < at + e.bytes.size()) img.resize(at + e.bytes.size(), 0x33);
    std::copy(e.bytes.begin(), e.bytes.end(), img.begin() + static_cast<std::ptrdiff_t>(at));
    Bytes record(32, 0);
    Put32(record, 0, e.sector);
    Put32(record, 4, static_cast<std::uint32_t>(e.bytes.size() / 2048));
    std::copy(e.name.begin(), e.name.end(), record.begin() + 8);
    dir.insert(dir.end(), record.begin(), record.end());
  }
  WriteAll(folder.Path("gta3.img"), img);
  WriteAll(folder.Path("gta3.dir"), dir);
  return folder.Path("gta3.img");
}

// The bytes of every entry as the DIR now places them, by name.
inline std::vector<std::pair<std::string, Bytes>> EntryBytes(const std::string& img) {
  const Bytes all = ReadAll(img);
  std::vector<std::pair<std::string, Bytes>> out;
  for (const pictorn::TArcFileInfo& e : pictorn::ReadArcEntries(pictorn::MakeDirPath(img))) {
    const std::size_t from = std::min(all.size(), static_cast<std::size_t>(e.Offset) * 2048);
    const std::size_t to = std::min(all.size(), from + static_cast<std::size_t>(e.Size) * 2048);
    out.emplace_back(
        e.Name, Bytes(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to)));
  }
  return out;
}

// The archive as Pictorn reads it now, without finishing anything first.
inline pictorn::TArcInfo ReadAsPictorn(const std::string& img) {
  pictorn::TArcInfo info;
  info.IMGFile = img;
  info.DIRFile = pictorn::MakeDirPath(img);
  info.Paths = platform::ArchivePaths(info.IMGFile, info.DIRFile);
  info.Entries = pictorn::ReadArcEntries(info.DIRFile);
  info.EntryCount = static_cast<std::int32_t>(info.Entries.size());
  platform::IdentityOf(img, info.IMGIdentity);
  return info;
}

// The dictionary entry `name` as Pictorn indexes it: its texture and where it ends.
struct DictionaryInArchive {
  pictorn::TTexture texture;
  std::int64_t end = 0;
  pictorn::TArchivePlace place;
};
inline DictionaryInArchive FindDictionary(const pictorn::TArcInfo& info, const std::string& name,
                                          const BuiltDictionary& built) {
  DictionaryInArchive d;
  for (std::size_t i = 0; i < info.Entries.size(); ++i) {
    if (info.Entries[i].Name != name) continue;
    d.texture = built.textures[0];
    d.texture.RasterOffset += std::int64_t{info.Entries[i].Offset} * 2048;
    d.end = info.Entries[i].EndPosition();
    d.place = pictorn::PlaceOf(info, static_cast<int>(i));
  }
  return d;
}

// Imports the picture into the dictionary's texture.
inline pictorn::TTransferOutcome ImportInto(const std::string& img, const DictionaryInArchive& d,
                                            const std::string& bmp) {
  return pictorn::ImportTexture(pictorn::TDictionary{.FileName = img, .EndOffset = d.end}, d.texture,
                                {.BmpPath = bmp, .Place = &d.place});
}

}  // namespace picture_test

namespace picture_test {

using test_support::Crash;
using test_support::FirstOn;
using test_support::StopAt;

}  // namespace picture_test
