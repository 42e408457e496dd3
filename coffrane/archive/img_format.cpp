#include "coffrane/archive/img_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// One record; inline, so that the loops over a whole DIR copy the records as they stand.
inline TDirEntry Decode(const unsigned char* record) {
  platform::ByteReader in(record, kDirRecordSize);
  TDirEntry e;
  e.Offset = in.I32();
  e.Size = in.I32();
  in.Bytes(e.NameField.data(), kNameSize);
  return e;
}

inline void Encode(const TDirEntry& entry, unsigned char* record) {
  platform::ByteWriter out(record, kDirRecordSize);
  out.I32(entry.Offset);
  out.I32(entry.Size);
  out.Bytes(entry.NameField.data(), kNameSize);
}

}  // namespace

std::string_view TDirEntry::NameView() const {
  const char* begin = NameField.data();
  const char* end = std::find(begin, begin + kNameSize, '\0');
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

void TDirEntry::SetName(std::string_view name) {
  NameField.fill('\0');
  std::memcpy(NameField.data(), name.data(), std::min(name.size(), kNameSize));
}

std::string DirPathFor(const std::string& imgPath) {
  std::string ext = platform::ExtractFileExt(imgPath);
  return imgPath.substr(0, imgPath.size() - ext.size()) + ".dir";
}

TDirEntry DecodeDirEntry(const unsigned char* record) { return Decode(record); }

void EncodeDirEntry(const TDirEntry& entry, unsigned char* record) { Encode(entry, record); }

std::vector<TDirEntry> DecodeDir(const unsigned char* data, std::size_t size) {
  std::vector<TDirEntry> entries(size / kDirRecordSize);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = Decode(data + i * kDirRecordSize);
  return entries;
}

std::vector<unsigned char> EncodeDir(const std::vector<TDirEntry>& entries) {
  std::vector<unsigned char> bytes(entries.size() * kDirRecordSize);
  for (std::size_t i = 0; i < entries.size(); ++i) Encode(entries[i], bytes.data() + i * kDirRecordSize);
  return bytes;
}

void CheckEntryData(const TDirEntry& entry, std::int64_t imgLength, const std::string& imgPath) {
  if (entry.DataLength() == 0) return;
  if (entry.Offset < 0) throw platform::InOutError(kNegativeSeekError, imgPath);
  if (entry.BytePosition() + entry.DataLength() > imgLength)
    throw platform::InOutError(platform::io::kReadBeyondEnd, imgPath);
}

std::int64_t ReferencedEnd(const std::vector<TDirEntry>& entries) {
  std::int64_t end = 0;
  for (const TDirEntry& e : entries)
    if (e.DataLength() > 0) end = std::max(end, e.BytePosition() + e.DataLength());
  return end;
}

std::vector<TDirEntry> ReadDirFile(const std::string& path, std::int64_t* lengthRead) {
  platform::File dir(path, platform::OpenMode::kRead);
  const std::int64_t length = dir.Size();
  if (lengthRead) *lengthRead = length;
  if (length / static_cast<std::int64_t>(kDirRecordSize) > std::numeric_limits<std::int32_t>::max())
    throw platform::RangeError();
  const std::size_t count = static_cast<std::size_t>(length) / kDirRecordSize;
  // The records are read whole: a DIR that shrinks under us fails as a short read.
  std::vector<unsigned char> bytes(count * kDirRecordSize);
  if (!bytes.empty()) dir.Read(bytes.data(), bytes.size());
  dir.Close();
  return DecodeDir(bytes.data(), bytes.size());
}

}  // namespace coffrane
