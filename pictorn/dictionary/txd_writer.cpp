/*
 * Turns texture records into chunk bytes and takes whole dictionaries apart and together again,
 * all in memory. TextureChunk makes one chunk that can be put into the Textures list of a
 * TDictionaryParts, which comes from SplitDictionary or EmptyDictionary and goes to
 * JoinDictionary. Sizes and the texture count are derived from the pieces when joining, so a
 * caller edits only the list. Nothing is kept between calls, and input that cannot be split or
 * joined raises AppError.
 */
#include "pictorn/dictionary/txd_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"

namespace pictorn {
namespace {

// A chunk header is three 32-bit fields. The count follows the dictionary's and the struct's
// headers (12 + 12 = 24), and textures start at 28 when the struct holds nothing more.
constexpr std::size_t kHeader = 12;
constexpr std::size_t kCountField = 24;
constexpr std::size_t kFirstTexture = 28;

// The size counts only what follows the header, so callers leave these 12 bytes out.
void PutChunk(platform::ByteWriter& out, std::uint32_t type, std::size_t size, std::uint32_t version) {
  out.U32(type);
  out.U32(static_cast<std::uint32_t>(size));
  out.U32(version);
}
// Always writes exactly 32 bytes. A 3-letter name takes 4 with its NUL and leaves 28 for the tail;
// a 32-byte name leaves no room, so the tail is cut off whole.
void PutField(platform::ByteWriter& out, const std::string& text, const std::string& tail = {}) {
  std::string field = text.substr(0, kNameFieldBytes);
  if (field.size() < kNameFieldBytes) field.push_back('\0');
  field += tail;
  field.resize(kNameFieldBytes, '\0');
  out.Bytes(field.data(), field.size());
}

std::size_t StructSize(const TxdTexture& t) {
  // 88 is the fixed part TextureChunk writes: platform and filter 8, two names 64, raster format
  // and alpha field 8, width and height 4, descriptor 4. A field added there must be counted here.
  std::size_t size = 88 + t.palette.size();
  for (const auto& level : t.levels) size += 4 + level.size();
  return size;
}

[[noreturn]] void Damaged() { throw platform::AppError(kDamagedDictionaryText); }

// Checks no bounds itself: the caller must know that 4 bytes exist at this offset.
std::uint32_t U32At(const std::uint8_t* data, std::size_t at) { return platform::ByteReader(data + at, 4).U32(); }

std::string FieldText(const std::vector<std::uint8_t>& chunk, std::size_t at) {
  if (chunk.size() < at + kNameFieldBytes) return {};
  const char* text = reinterpret_cast<const char*>(chunk.data() + at);
  // A full field has no NUL, so the length search must stop at 32 bytes.
  return std::string(text, strnlen(text, kNameFieldBytes));
}

// The version number a library id stands for (3.6.0.3 as 0x36003), or the plain version
// of an old header.
std::uint32_t LibraryVersion(std::uint32_t id) {
  if ((id & 0xFFFF0000u) == 0) return id << 8;
  // San Andreas' 0x1803FFFF gives 0x6000 + 0x30000 from the upper bits and 3 from the low six of
  // the upper half: 0x36003.
  return (((id >> 14) & 0x3FF00u) + 0x30000u) | ((id >> 16) & 0x3Fu);
}

}  // namespace

std::uint32_t DefaultAlphaFlag(std::uint32_t rasterFormat) {
  switch (rasterFormat & raster_format::kPixelMask) {
    case raster_format::k565:
    case raster_format::k555:
    case raster_format::k888:
    case raster_format::kLum8: return 0;
    default: return 1;
  }
}

std::vector<std::uint8_t> TextureChunk(const TxdTexture& t, std::uint32_t version) {
  const std::size_t structSize = StructSize(t);
  // Three headers: the texture chunk's, its struct's and its extension's.
  std::vector<std::uint8_t> bytes(kHeader + kHeader + structSize + kHeader + t.extension.size());
  platform::ByteWriter out(bytes.data(), bytes.size());
  PutChunk(out, kTextureChunkType, bytes.size() - kHeader, version);
  PutChunk(out, kStructChunkType, structSize, version);
  out.U32(t.platform);
  out.U32(t.filter);
  PutField(out, t.name, t.nameTail);
  PutField(out, t.mask);
  out.U32(t.rasterFormat);
  out.U32(t.alphaOrFormat.value_or(DefaultAlphaFlag(t.rasterFormat)));
  out.U16(t.width);
  out.U16(t.height);
  out.U32(t.Descriptor());
  out.Bytes(t.palette.data(), t.palette.size());
  for (const auto& level : t.levels) {
    out.U32(static_cast<std::uint32_t>(level.size()));
    out.Bytes(level.data(), level.size());
  }
  PutChunk(out, kExtensionChunkType, t.extension.size(), version);
  out.Bytes(t.extension.data(), t.extension.size());
  // Catches StructSize and the writes above drifting apart, in either direction.
  if (out.failed() || out.remaining() != 0) throw std::logic_error("a texture chunk was written to a wrong size");
  return bytes;
}

TDictionaryParts SplitDictionary(const std::uint8_t* data, std::size_t size) {
  if (size < kFirstTexture || U32At(data, 0) != kDictionaryChunkType || U32At(data, 12) != kStructChunkType) Damaged();
  const std::size_t end = kHeader + std::size_t{U32At(data, 4)};
  const std::size_t structEnd = 2 * kHeader + std::size_t{U32At(data, 16)};
  // A struct ending before byte 28 could not hold its own count field.
  if (end > size || structEnd > end || structEnd < kFirstTexture) Damaged();
  TDictionaryParts parts;
  parts.Version = U32At(data, 8);
  parts.StructVersion = U32At(data, 20);
  const std::uint32_t countField = U32At(data, kCountField);
  parts.Device = static_cast<std::uint16_t>(countField >> 16);
  const std::uint32_t count = countField & 0xFFFFu;
  parts.StructRest.assign(data + kFirstTexture, data + structEnd);
  std::size_t at = structEnd;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The subtraction cannot wrap, because at never passes end: both structEnd and each chunkEnd
    // were checked against it.
    if (end - at < kTextureHeaderSize || U32At(data, at) != kTextureChunkType) Damaged();
    const std::size_t chunkEnd = at + kHeader + std::size_t{U32At(data, at + 4)};
    // The lower limit guarantees a whole record header for later field reads, and that the loop
    // moves forward.
    if (chunkEnd > end || chunkEnd < at + kTextureHeaderSize) Damaged();
    parts.Textures.emplace_back(data + at, data + chunkEnd);
    at = chunkEnd;
  }
  // Whatever follows the counted textures is kept here unparsed.
  parts.Closing.assign(data + at, data + end);
  parts.Trailing.assign(data + end, data + size);
  return parts;
}

std::vector<std::uint8_t> JoinDictionary(const TDictionaryParts& parts, bool withTrailing) {
  std::size_t body = kHeader + 4 + parts.StructRest.size() + parts.Closing.size();
  for (const auto& chunk : parts.Textures) body += chunk.size();
  // The count has only 16 bits beside the device id, and the chunk size 32.
  if (parts.Textures.size() > 0xFFFF || body > 0xFFFFFFFFu) throw platform::AppError(kDamagedDictionaryText);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kHeader + body + (withTrailing ? parts.Trailing.size() : 0));
  // Room for the two headers and the count, which the writer fills in place; the rest is appended
  // once the writer is done.
  bytes.resize(kFirstTexture);
  platform::ByteWriter out(bytes.data(), bytes.size());
  PutChunk(out, kDictionaryChunkType, body, parts.Version);
  PutChunk(out, kStructChunkType, 4 + parts.StructRest.size(), parts.StructVersion);
  // Three textures with device id 2 give 0x00020003.
  out.U32(static_cast<std::uint32_t>(parts.Textures.size()) | std::uint32_t{parts.Device} << 16);
  bytes.insert(bytes.end(), parts.StructRest.begin(), parts.StructRest.end());
  for (const auto& chunk : parts.Textures) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  bytes.insert(bytes.end(), parts.Closing.begin(), parts.Closing.end());
  if (withTrailing) bytes.insert(bytes.end(), parts.Trailing.begin(), parts.Trailing.end());
  return bytes;
}

std::uint32_t GameVersion(TGame game) {
  switch (game) {
    case TGame::kGta3: return library_id::kGta3;
    case TGame::kViceCity: return library_id::kViceCity;
    case TGame::kSanAndreas: break;
  }
  return library_id::kSanAndreas;
}

TDictionaryParts EmptyDictionary(TGame game) {
  TDictionaryParts parts;
  parts.Version = parts.StructVersion = GameVersion(game);
  parts.Device = game == TGame::kSanAndreas ? 2 : 0;
  // The dictionary's own extension, empty.
  parts.Closing.resize(kHeader);
  platform::ByteWriter out(parts.Closing.data(), parts.Closing.size());
  PutChunk(out, kExtensionChunkType, 0, parts.Version);
  return parts;
}

std::optional<std::uint32_t> DictionaryPlatform(const TDictionaryParts& parts) {
  std::optional<std::uint32_t> found;
  for (const auto& chunk : parts.Textures) {
    const std::uint32_t platform = TextureChunkPlatform(chunk);
    // One differing texture is enough to leave the platform undecided.
    if (found && *found != platform) return std::nullopt;
    found = platform;
  }
  if (found) {
    if (*found != kPlatformD3D8 && *found != kPlatformD3D9) return std::nullopt;
    return found;
  }
  // Reached only without textures. Vice City's id decodes to 0x34003, below the limit, and San
  // Andreas' to 0x36003, above it.
  return parts.Device == 2 || LibraryVersion(parts.Version) >= 0x35000 ? kPlatformD3D9 : kPlatformD3D8;
}

std::string TextureChunkName(const std::vector<std::uint8_t>& chunk) { return FieldText(chunk, kChunkNameField); }
std::string TextureChunkMask(const std::vector<std::uint8_t>& chunk) { return FieldText(chunk, kChunkMaskField); }
std::uint32_t TextureChunkPlatform(const std::vector<std::uint8_t>& chunk) {
  // The platform is the struct's first field, right after the two headers; a chunk too short for
  // it yields 0.
  return chunk.size() < 28 ? 0 : U32At(chunk.data(), 24);
}

}  // namespace pictorn
