#include "pictorn/dictionary/txd_reader.h"

#include <cstring>

#include "pictorn/dictionary/le_bytes.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn {
namespace {

// Offsets inside a texture record.
constexpr int kChunkSizeField = 4;
constexpr int kNameField = 32;
constexpr int kNameLength = 32;
constexpr int kRasterFormatField = 96;
constexpr int kWidthField = 104;
constexpr int kHeightField = 106;
constexpr int kDescriptorField = 108;

}  // namespace

TRasterKind KindFromDescriptor(std::uint32_t descriptor) {
  switch (descriptor) {
    case kDescriptorPalette8: return TRasterKind::rkPalette8;
    case kDescriptor16Bit: return TRasterKind::rk16Bit;
    case kDescriptor32Bit: return TRasterKind::rk32Bit;
    default: return TRasterKind::rkUnknown;
  }
}

std::string KindText(TRasterKind kind) {
  switch (kind) {
    case TRasterKind::rkPalette8: return "Palette (8bit)";
    case TRasterKind::rk16Bit: return "16bit";
    case TRasterKind::rk32Bit: return "32bit";
    case TRasterKind::rkUnknown: break;
  }
  return "Unknown";
}

std::int64_t RasterBlockSize(const TTexture& texture) {
  const std::int64_t pixels = static_cast<std::int64_t>(texture.Width) * texture.Height;
  switch (texture.Kind) {
    case TRasterKind::rkPalette8: return 1024 + 4 + pixels;
    case TRasterKind::rk16Bit: return 4 + 2 * pixels;
    case TRasterKind::rk32Bit: return 4 + 4 * pixels;
    case TRasterKind::rkUnknown: break;
  }
  return 0;
}

void DecodeTextureRecord(const std::uint8_t* header, TTexture& texture) {
  const char* name = reinterpret_cast<const char*>(header + kNameField);
  texture.Name.assign(name, strnlen(name, kNameLength));
  texture.Width = U16(header + kWidthField);
  texture.Height = U16(header + kHeightField);
  texture.RasterFormat = U32(header + kRasterFormatField);
  texture.Kind = KindFromDescriptor(U32(header + kDescriptorField));
}

void ReadDictionary(TDictionary& dictionary) {
  platform::File file(dictionary.FileName, platform::OpenMode::kRead);
  const std::int64_t file_size = file.Size();
  const std::int64_t base = dictionary.BaseOffset;

  std::uint8_t count_bytes[4];
  file.Seek(base + 24);
  file.Read(count_bytes, sizeof count_bytes);
  const auto count = static_cast<std::int32_t>(U32(count_bytes));
  dictionary.TextureCount = 0;
  dictionary.Textures.clear();
  if (count < 0) throw platform::RangeError();
  // Every record needs its 112 header bytes: a count the rest of the file cannot hold
  // is refused before anything is sized by it.
  const std::int64_t room = file_size - (base + kFirstRecord);
  if (room < 0 || count > room / kTextureHeaderSize) throw platform::InOutError(platform::io::kReadBeyondEnd);
  dictionary.TextureCount = count;
  dictionary.Textures.resize(static_cast<std::size_t>(count));

  std::int64_t record = base + kFirstRecord;
  std::uint8_t header[kTextureHeaderSize];
  for (std::int32_t i = 0; i < count; ++i) {
    file.Seek(record);
    file.Read(header, sizeof header);
    TTexture& texture = dictionary.Textures[static_cast<std::size_t>(i)];
    DecodeTextureRecord(header, texture);
    texture.RasterOffset = record + kTextureHeaderSize;

    std::int64_t next = texture.RasterOffset + RasterBlockSize(texture) + kClosingHeaderSize;
    if (texture.Kind == TRasterKind::rkUnknown) {
      // The texture chunk's size counts everything after its 12-byte header; it must at
      // least cover the record header and stay inside the file.
      const std::int64_t chunk = U32(header + kChunkSizeField);
      const std::int64_t end = record + 12 + chunk;
      if (chunk >= kTextureHeaderSize - 12 && end <= file_size) next = end;
    }
    record = next;
  }
  file.Close();
}

void ResetDictionary(TDictionary& dictionary) {
  dictionary.FileName.clear();
  dictionary.TextureCount = 0;
  dictionary.Textures.clear();
}

void SetDictionaryFile(TDictionary& dictionary, const std::string& path) {
  dictionary.FileName = path;
  dictionary.BaseOffset = 0;
  dictionary.EndOffset = -1;
  dictionary.Title = platform::ExtractFileName(path);
  dictionary.FromArchive = false;
}

void SetDictionaryEntry(TDictionary& dictionary, const TArcFileInfo& entry) {
  dictionary.BaseOffset = entry.BytePosition();
  dictionary.EndOffset = entry.EndPosition();
  dictionary.Title = platform::ExtractFileName(dictionary.FileName) + "/" + entry.Name;
  dictionary.FromArchive = true;
}

bool IsArchivePath(const std::string& path) {
  return platform::AsciiLower(platform::ExtractFileExt(path)) == ".img";
}

std::string TextureDescription(const TTexture& texture) {
  return "Name: " + texture.Name + "\nType: " + KindText(texture.Kind) + "\nWidth: " + std::to_string(texture.Width) +
         "\nHeight: " + std::to_string(texture.Height);
}

std::string StrRep(std::string s, const std::string& old_text, const std::string& new_text) {
  if (old_text.empty()) return s;
  if (new_text.find(old_text) != std::string::npos) {
    // Outside the routine's contract the repetition would never end: replace each
    // occurrence once instead.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = s.find(old_text); at != std::string::npos; at = s.find(old_text, from)) {
      out.append(s, from, at - from).append(new_text);
      from = at + old_text.size();
    }
    return out.append(s, from, std::string::npos);
  }
  for (std::size_t at = s.find(old_text); at != std::string::npos; at = s.find(old_text)) {
    s.insert(at, new_text);
    s.erase(s.find(old_text), old_text.size());
  }
  return s;
}

}  // namespace pictorn
