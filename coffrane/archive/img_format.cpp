/*
 * Converts an archive's directory between its bytes on disk and a vector of TDirEntry, in two
 * layouts: the bare records of a DIR file and the counted header at the start of a VER2 IMG. The
 * file readers measure and load the bytes and pass them to the decoders, while the encoders return
 * buffers and leave the writing to their caller. Decoding does not test where entries point;
 * CheckEntryData does that for one entry at a time, against the IMG's length.
 */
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

// StreamingSize and ArchiveSize have no place in a DIR record, so they are lost here and Decode
// leaves them at their defaults.
inline void Encode(const TDirEntry& entry, unsigned char* record) {
  platform::ByteWriter out(record, kDirRecordSize);
  out.I32(entry.Offset);
  out.I32(entry.Size);
  out.Bytes(entry.NameField.data(), kNameSize);
}

}  // namespace

std::string_view TDirEntry::NameView() const {
  const char* begin = NameField.data();
  // A name that fills the whole field has no terminating zero, so the search is bounded by the
  // field's end.
  const char* end = std::find(begin, begin + kNameSize, '\0');
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

void TDirEntry::SetName(std::string_view name) {
  // Clearing first keeps the tail of a longer old name from showing after a shorter new one. A
  // name longer than the field is cut.
  NameField.fill('\0');
  std::memcpy(NameField.data(), name.data(), std::min(name.size(), kNameSize));
}

std::string ArchiveKindName(TArchiveKind kind) { return kind == TArchiveKind::kSA ? "San Andreas" : "GTA3/VC"; }

std::int64_t Ver2HeaderSectors(std::size_t count) { return SectorsFor(Ver2HeaderLength(count)); }

bool IsVer2(const unsigned char* data, std::size_t size) { return size >= 4 && std::memcmp(data, kVer2Mark, 4) == 0; }

TDirEntry DecodeVer2Entry(const unsigned char* record) {
  platform::ByteReader in(record, kDirRecordSize);
  TDirEntry e;
  e.Offset = static_cast<std::int32_t>(in.U32());
  e.StreamingSize = in.U16();
  e.ArchiveSize = in.U16();
  // The second size wins unless it is 0: sizes 5 and 0 give 5, sizes 5 and 7 give 7.
  e.Size = e.ArchiveSize != 0 ? e.ArchiveSize : e.StreamingSize;
  in.Bytes(e.NameField.data(), kNameSize);
  return e;
}

void EncodeVer2Entry(const TDirEntry& entry, unsigned char* record) {
  platform::ByteWriter out(record, kDirRecordSize);
  out.U32(static_cast<std::uint32_t>(entry.Offset));
  // Size is what the rest of the code changes, so comparing it with the value decoding would give
  // shows whether the two stored sizes still hold. If they do, both go back as they were read.
  const std::int32_t asRead = entry.ArchiveSize != 0 ? entry.ArchiveSize : entry.StreamingSize;
  if (entry.Size == asRead) {
    out.U16(entry.StreamingSize);
    out.U16(entry.ArchiveSize);
  } else {
    // The writers refuse larger entries before they get here.
    out.U16(static_cast<std::uint16_t>(std::clamp<std::int32_t>(entry.Size, 0, kVer2MaxSectors)));
    // With 0 here the decoder takes the first size. An entry read as 5 and 7 and then resized to 9
    // is written as 9 and 0, and reads back as 9.
    out.U16(0);
  }
  out.Bytes(entry.NameField.data(), kNameSize);
}

std::vector<unsigned char> EncodeVer2Header(const std::vector<TDirEntry>& entries) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(Ver2HeaderLength(entries.size())));
  platform::ByteWriter out(bytes.data(), kVer2FixedSize);
  out.Bytes(kVer2Mark, 4);
  out.U32(static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    EncodeVer2Entry(entries[i], bytes.data() + kVer2FixedSize + i * kDirRecordSize);
  return bytes;
}

bool DecodeVer2Header(const unsigned char* data, std::size_t size, std::int64_t fileLength,
                      std::vector<TDirEntry>& entries, std::string& why) {
  // Emptied before any check, so a refusal leaves no entries from an earlier read.
  entries.clear();
  if (size < kVer2FixedSize || !IsVer2(data, size)) {
    why = "The San Andreas archive's header is cut short: the file is shorter than its first 8 bytes.";
    return false;
  }
  platform::ByteReader in(data + 4, 4);
  const std::uint32_t count = in.U32();
  // In 64 bits: a count near 2^32 must not wrap the header's length.
  const std::int64_t length = static_cast<std::int64_t>(kVer2FixedSize) + std::int64_t{count} * kDirRecordSize;
  if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) || length > fileLength ||
      length > static_cast<std::int64_t>(size)) {
    why = "The San Andreas archive's header is damaged: it holds " + std::to_string(count) +
          " entries, whose records would pass the end of the file (" + std::to_string(fileLength) + " bytes).";
    return false;
  }
  entries.resize(count);
  for (std::size_t i = 0; i < count; ++i) entries[i] = DecodeVer2Entry(data + kVer2FixedSize + i * kDirRecordSize);
  return true;
}

bool ReadVer2File(const std::string& path, std::vector<TDirEntry>& entries, std::string& why,
                  std::int64_t* lengthRead) {
  platform::File img(path, platform::OpenMode::kRead);
  const std::int64_t length = img.Size();
  // Set before the header is checked, so the caller has the length even when the result is false.
  if (lengthRead) *lengthRead = length;
  std::vector<unsigned char> bytes(kVer2FixedSize);
  // Passing size 0 makes the decoder give its "cut short" refusal without a read past the file's
  // end.
  if (length < static_cast<std::int64_t>(kVer2FixedSize))
    return DecodeVer2Header(bytes.data(), 0, length, entries, why);
  img.Read(bytes.data(), kVer2FixedSize);
  // The count is checked against the file's length before its records are read, so
  // that no header makes the reader allocate more than the file holds.
  const std::int64_t headerLength = Ver2HeaderLength(platform::ByteReader(bytes.data() + 4, 4).U32());
  // The fixed bytes are enough here: the decoder finds the same excess length and words the
  // refusal with the count.
  if (headerLength > length) return DecodeVer2Header(bytes.data(), bytes.size(), length, entries, why);
  bytes.resize(static_cast<std::size_t>(headerLength));
  // Reading goes on behind the fixed part, which is already at the front of the buffer. A count of
  // 0 leaves nothing more to read.
  if (bytes.size() > kVer2FixedSize) img.Read(bytes.data() + kVer2FixedSize, bytes.size() - kVer2FixedSize);
  img.Close();
  return DecodeVer2Header(bytes.data(), bytes.size(), length, entries, why);
}

std::string DirPathFor(const std::string& imgPath) {
  std::string ext = platform::ExtractFileExt(imgPath);
  // "a/gta3.img" becomes "a/gta3.dir"; a path without an extension just gets ".dir" added.
  return imgPath.substr(0, imgPath.size() - ext.size()) + ".dir";
}

TDirEntry DecodeDirEntry(const unsigned char* record) { return Decode(record); }

void EncodeDirEntry(const TDirEntry& entry, unsigned char* record) { Encode(entry, record); }

std::vector<TDirEntry> DecodeDir(const unsigned char* data, std::size_t size) {
  // The division drops an incomplete record at the end: 70 bytes give 2 entries, and the last 6
  // bytes are ignored.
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
  // An entry without data passes whatever its offset, since nothing will be read for it.
  if (entry.DataLength() == 0) return;
  if (entry.Offset < 0) throw platform::InOutError(kNegativeSeekError, imgPath);
  // Data may end exactly at the IMG's end: in 4096 bytes, one sector at offset 1 passes and two
  // sectors raise.
  if (entry.BytePosition() + entry.DataLength() > imgLength)
    throw platform::InOutError(platform::io::kReadBeyondEnd, imgPath);
}

std::int64_t ReferencedEnd(const std::vector<TDirEntry>& entries) {
  // The maximum is kept because directory order need not follow data order. The result stays 0
  // when no entry has data.
  std::int64_t end = 0;
  for (const TDirEntry& e : entries)
    if (e.DataLength() > 0) end = std::max(end, e.BytePosition() + e.DataLength());
  return end;
}

std::vector<TDirEntry> ReadDirFile(const std::string& path, std::int64_t* lengthRead) {
  platform::File dir(path, platform::OpenMode::kRead);
  const std::int64_t length = dir.Size();
  if (lengthRead) *lengthRead = length;
  // Entry indexes are held as int elsewhere, so a DIR with more records than that can count is
  // refused before memory is taken for it.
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
