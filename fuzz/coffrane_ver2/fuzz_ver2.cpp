// Fuzz target of the San Andreas header reader: any bytes are either refused with a
// reason or decode into the count's records, which encode back to the very bytes read
// (both sizes as stored), each of at most 65,535 sectors with a name inside its field;
// records given another length store it as their streaming size.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "coffrane/archive/ver2_header.h"
#include "fuzz/support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coffrane;
  using fuzz_support::Check;
  std::vector<TDirEntry> entries;
  std::string why;
  const bool ok = DecodeVer2Header(data, size, static_cast<std::int64_t>(size), entries, why);
  if (!ok) {
    Check(!why.empty(), "a refusal says why");
    Check(entries.empty(), "a refused header gives no records");
    return 0;
  }
  Check(IsVer2(data, size), "the mark");
  const std::int64_t length = Ver2HeaderLength(entries.size());
  Check(length <= static_cast<std::int64_t>(size), "the records lie inside the file");
  Check(Ver2HeaderSectors(entries.size()) * kSectorSize >= length, "the room holds the header");
  const std::vector<unsigned char> again = EncodeVer2Header(entries);
  Check(static_cast<std::int64_t>(again.size()) == length, "encoded length");
  Check(std::memcmp(again.data(), data, again.size()) == 0, "the header round-trips byte for byte");
  std::vector<TDirEntry> stored = entries;
  SetStoredSizes(stored);
  Check(stored == entries, "records as read are as stored");
  for (TDirEntry& e : entries) {
    Check(e.Size >= 0 && e.Size <= kVer2MaxSectors, "a size of 16 bits");
    Check(e.Size == (e.ArchiveSize != 0 ? e.ArchiveSize : e.StreamingSize), "the length is the size in archive first");
    Check(e.NameView().size() <= kNameSize, "name within its field");
    // Another length: stored as the streaming size with 0 in archive.
    e.Size = (e.Size + 1) % (kVer2MaxSectors + 1);
    unsigned char record[kDirRecordSize];
    EncodeVer2Entry(e, record);
    const TDirEntry back = DecodeVer2Entry(record);
    Check(back.Size == e.Size && back.ArchiveSize == 0 && back.StreamingSize == e.Size, "a new length is stored");
    Check(back.Offset == e.Offset && back.NameField == e.NameField, "offset and name kept");
  }
  return 0;
}
