#include "pictorn/dictionary/txd_reader.h"

#include <cstring>
#include <iterator>

#include "pictorn/dictionary/texture_io.h"
#include "platform/core/ansi_text.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn {
namespace {

constexpr int kCountField = 24;
constexpr std::uint32_t kDictionaryChunkType = 0x16;

// Where the record after the one at `record` starts.
std::int64_t NextRecord(const std::uint8_t* header, std::int64_t record, const TTexture& texture,
                        std::int64_t file_size) {
  // The texture chunk's size counts everything after its 12-byte header; it must at
  // least cover the record header and stay inside the file.
  platform::ByteReader fields(header, kTextureHeaderSize);
  const std::int64_t chunk = fields.U32At(kTextureChunkSizeField);
  const std::int64_t end = record + kChunkHeaderSize + chunk;
  const bool texture_chunk = fields.U32At(kTextureChunkTypeField) == kTextureChunkType;
  if ((texture_chunk || texture.Kind == TRasterKind::rkUnknown) && chunk >= kTextureHeaderSize - kChunkHeaderSize &&
      end <= file_size)
    return end;
  return texture.RasterOffset + RasterBlockSize(texture) + kChunkHeaderSize;
}

}  // namespace

void ReadDictionary(TDictionary& dictionary) {
  platform::File file(dictionary.FileName, platform::OpenMode::kRead);
  const std::int64_t file_size = file.Size();
  const std::int64_t base = dictionary.BaseOffset;

  std::uint8_t count_bytes[4];
  file.Seek(base + kCountField);
  file.Read(count_bytes, sizeof count_bytes);
  auto count = platform::ByteReader(count_bytes, sizeof count_bytes).I32();
  dictionary.TextureCount = 0;
  dictionary.Textures.clear();
  if (count < 0) throw platform::RangeError();
  // Every record needs its 112 header bytes: a count the rest of the file cannot hold
  // is refused before anything is sized by it.
  const std::int64_t room = file_size - (base + kFirstRecord);
  const auto fits = [&](std::int32_t n) { return room >= 0 && n <= room / kTextureHeaderSize; };
  const std::uint32_t device = static_cast<std::uint32_t>(count) >> 16;
  // Beside a device id of Direct3D 8 or 9 the count is the field's lower half. Read
  // whole, the field would be a count of 65,536 textures or more, which a large file (a
  // 2048 x 2048 texture of 32 bits) may well have room for.
  if (device == 1 || device == 2) count &= 0xFFFF;
  if (!fits(count)) throw platform::InOutError(platform::io::kReadBeyondEnd, dictionary.FileName);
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

    record = NextRecord(header, record, texture, file_size);
  }
  file.Close();
}

bool HasDictionaryHeader(const TDictionary& dictionary) {
  platform::File file(dictionary.FileName, platform::OpenMode::kRead);
  if (file.Size() < dictionary.BaseOffset + 4) return false;
  std::uint8_t type[4];
  file.Seek(dictionary.BaseOffset);
  file.Read(type, sizeof type);
  return platform::ByteReader(type, sizeof type).U32() == kDictionaryChunkType;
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
  // The title is shown as a file name is: the entry's name in the user's locale.
  dictionary.Title = platform::ExtractFileName(dictionary.FileName) + "/" + platform::LocalFromAnsi(entry.Name);
  dictionary.FromArchive = true;
}

bool IsArchivePath(const std::string& path) { return platform::AsciiLower(platform::ExtractFileExt(path)) == ".img"; }

std::string TextureDescription(const TTexture& texture) {
  return "Name: " + texture.Name + "\nType: " + TextureKindText(texture) + "\nWidth: " + std::to_string(texture.Width) +
         "\nHeight: " + std::to_string(texture.Height);
}

std::string TextureDescription(const TTexture& texture, TArchiveKind archive) {
  return TextureDescription(texture) + "\nArchive: " + ArchiveKindText(archive);
}

namespace {

std::string PixelLayoutText(std::uint32_t rasterFormat) {
  switch (rasterFormat & raster_format::kPixelMask) {
    case raster_format::k1555: return "1555";
    case raster_format::k565: return "565";
    case raster_format::k4444: return "4444";
    case raster_format::kLum8: return "LUM8";
    case raster_format::k8888: return "8888";
    case raster_format::k888: return "888";
    case raster_format::k555: return "555";
    case 0: return "default";
    default: return "other";
  }
}

std::string FilterText(std::uint8_t mode) {
  static const char* const kNames[] = {
      "none", "nearest", "linear", "mip nearest", "mip linear", "linear mip nearest", "linear mip linear"};
  return mode < std::size(kNames) ? kNames[mode] : "unknown (" + std::to_string(mode) + ")";
}

}  // namespace

bool LayoutHasAlpha(const TTexture& texture) {
  if (texture.Kind == TRasterKind::rk32Bit && (texture.RasterFormat & raster_format::kPixelMask) == raster_format::k888)
    return false;
  return HoldsAlpha(texture) || texture.ClearTexels;
}

std::string TextureDetails(const TTexture& texture) {
  std::string pixels = PixelLayoutText(texture.RasterFormat);
  if (texture.RasterFormat & (raster_format::kPal8 | raster_format::kPal4)) pixels = "palette of " + pixels;
  return "Pixels: " + pixels + "\nAlpha: " + (LayoutHasAlpha(texture) ? "yes" : "no") +
         "\nMipmap levels: " + std::to_string(texture.MipLevels) + "\nFilter: " + FilterText(texture.FilterMode) +
         "\nMask: " + (texture.Mask.empty() ? std::string("(none)") : texture.Mask);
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
