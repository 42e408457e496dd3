/*
 * Builds the header of a San Andreas archive from its records and writes it into the IMG, finds
 * where entry data starts, and words two messages for the commands.
 */
#include "coffrane/archive/ver2_header.h"

#include <algorithm>

#include "platform/archive/archive_paths.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/file.h"

namespace coffrane {

void SetStoredSizes(std::vector<TDirEntry>& entries) {
  unsigned char record[kDirRecordSize];
  for (TDirEntry& e : entries) {
    EncodeVer2Entry(e, record);
    e = DecodeVer2Entry(record);
  }
}

void WriteVer2Header(platform::File& img, const platform::ArchivePaths& files, const std::vector<TDirEntry>& entries,
                     std::int64_t clearTo) {
  std::vector<unsigned char> header = EncodeVer2Header(entries);
  // This only lengthens the buffer: a clearTo at or below the encoded size, such as the default 0,
  // still writes the whole header.
  if (clearTo > static_cast<std::int64_t>(header.size())) header.resize(static_cast<std::size_t>(clearTo), 0);
  platform::WriteInPlace(img, files.RealIMG(), 0, header.data(), header.size());
}

std::int64_t FirstDataSectorOf(const std::vector<TDirEntry>& entries) {
  // -1 stands for "no entry with data yet", so an offset of 0 can still win; offsets 40 and 12
  // give 12.
  std::int64_t first = -1;
  for (const TDirEntry& e : entries)
    if (e.DataLength() > 0 && (first < 0 || e.Offset < first)) first = e.Offset;
  return first >= 0 ? first : Ver2HeaderSectors(entries.size());
}

std::string TooBigForVer2Text(const std::string& name) {
  return "'" + name +
         "' is too big for a San Andreas archive: one entry holds at most 65,535 sectors (128 MiB less 2 KiB).";
}

std::string JoinNotice(std::string a, const std::string& b) {
  if (b.empty()) return a;
  if (!a.empty()) a += "\n";
  return a + b;
}

}  // namespace coffrane
