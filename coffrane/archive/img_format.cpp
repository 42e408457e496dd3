#include "coffrane/archive/img_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

std::int32_t GetInt32(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                   std::uint32_t{p[3]} << 24);
}

void PutInt32(std::int32_t value, unsigned char* p) {
  auto v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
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

TDirEntry DecodeDirEntry(const unsigned char* record) {
  TDirEntry e;
  e.Offset = GetInt32(record);
  e.Size = GetInt32(record + 4);
  std::memcpy(e.NameField.data(), record + 8, kNameSize);
  return e;
}

void EncodeDirEntry(const TDirEntry& entry, unsigned char* record) {
  PutInt32(entry.Offset, record);
  PutInt32(entry.Size, record + 4);
  std::memcpy(record + 8, entry.NameField.data(), kNameSize);
}

std::vector<TDirEntry> DecodeDir(const unsigned char* data, std::size_t size) {
  std::vector<TDirEntry> entries(size / kDirRecordSize);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = DecodeDirEntry(data + i * kDirRecordSize);
  return entries;
}

std::vector<unsigned char> EncodeDir(const std::vector<TDirEntry>& entries) {
  std::vector<unsigned char> bytes(entries.size() * kDirRecordSize);
  for (std::size_t i = 0; i < entries.size(); ++i) EncodeDirEntry(entries[i], bytes.data() + i * kDirRecordSize);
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

std::vector<TDirEntry> ReadDirFile(const std::string& path) {
  platform::File dir(path, platform::OpenMode::kRead);
  const std::int64_t length = dir.Size();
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
