// The one writer of texture dictionaries. A dictionary is taken apart into the pieces a
// rewrite keeps (the headers of the dictionary chunk and of its struct, the count
// field's device id, every texture chunk whole, and whatever closes the dictionary after
// its textures), the operation changes the list of texture chunks, and the pieces are
// joined again with the count and every enclosing size worked out anew. A texture chunk
// the operation does not name is carried over as the bytes it was read as: its headers,
// extension and plugin data, and the textures of platforms no layout here decodes.
// New texture chunks are made from a TxdTexture in the PC games' layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/raster_layout.h"

namespace pictorn {

// The library ids that stamp every chunk header of the games' files.
namespace library_id {
constexpr std::uint32_t kGta3 = 0x0C02FFFF;
constexpr std::uint32_t kGta3Early = 0x0401FFFF;  // some GTA3 files
constexpr std::uint32_t kViceCity = 0x1003FFFF;
constexpr std::uint32_t kSanAndreas = 0x1803FFFF;
// The plain version number of hand-made and early files.
constexpr std::uint32_t kPlain = 0x00000310;
}  // namespace library_id

constexpr std::uint32_t kDictionaryChunkType = 0x16;
constexpr std::uint32_t kExtensionChunkType = 0x03;

// One texture record in the PC layouts, as a new texture chunk is written from it.
struct TxdTexture {
  std::uint32_t platform = kPlatformD3D8;
  std::uint32_t filter = 0x1106;  // filter mode and addressing
  std::string name;               // up to 32 bytes; exactly 32 leaves the field without a NUL
  std::string nameTail;           // bytes written after the name's NUL, inside the 32-byte field
  std::string mask;               // the mask (alpha) name, up to 32 bytes like the name
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 32;  // 8, 16 or 32
  std::uint8_t mipLevels = 1;
  std::uint8_t compression = 0;
  std::uint32_t rasterFormat = raster_format::k8888;
  // The field after the raster format: the alpha flag (Direct3D 8) or the Direct3D
  // format (Direct3D 9). Unset, it is the alpha flag the layout implies.
  std::optional<std::uint32_t> alphaOrFormat;
  std::vector<std::uint8_t> palette;  // 1024 bytes R, G, B, A for depth 8; 128 for 4-bit palettes
  // One vector of raw bytes per level, written behind its 4-byte size field.
  std::vector<std::vector<std::uint8_t>> levels;
  // Bytes inside the texture's closing extension chunk (plugin chunks), empty by default.
  std::vector<std::uint8_t> extension;

  std::uint32_t Descriptor() const {
    return depth | (static_cast<std::uint32_t>(mipLevels) << 8) | (4u << 16) |
           (static_cast<std::uint32_t>(compression) << 24);
  }
};

// The alpha flag a layout implies: 0 for the layouts whose pixels have no alpha bits
// (565, 555, 888, luminance), else 1.
std::uint32_t DefaultAlphaFlag(std::uint32_t rasterFormat);

// The bytes of one texture chunk (its header, the struct, the closing extension), every
// chunk header stamped with version.
std::vector<std::uint8_t> TextureChunk(const TxdTexture& texture, std::uint32_t version = library_id::kPlain);

// A dictionary taken apart.
struct TDictionaryParts {
  std::uint32_t Version = library_id::kPlain;        // the dictionary chunk header's library id
  std::uint32_t StructVersion = library_id::kPlain;  // the struct chunk header's
  // The upper half of the count field: a device id beside a 16-bit count (0 in the
  // GTA3 and Vice City files, 2 in San Andreas ones).
  std::uint16_t Device = 0;
  // Bytes of the dictionary's struct after its count field, kept as they are.
  std::vector<std::uint8_t> StructRest;
  // Each texture chunk whole, its header included.
  std::vector<std::vector<std::uint8_t>> Textures;
  // The bytes after the last texture inside the dictionary chunk: its own extension.
  std::vector<std::uint8_t> Closing;
  // The bytes after the dictionary chunk in the bytes it was split from.
  std::vector<std::uint8_t> Trailing;
};

inline constexpr char kDamagedDictionaryText[] = "The dictionary's chunks are damaged: it cannot be rewritten.";

// Takes a dictionary held in memory apart. The dictionary chunk, its struct and each
// texture chunk must lie inside the bytes and inside the chunk around them; else
// platform::AppError(kDamagedDictionaryText) is raised. A count field whose upper half
// is not zero is a 16-bit count and a device id.
TDictionaryParts SplitDictionary(const std::uint8_t* data, std::size_t size);

// The dictionary the parts make: the count of the texture chunks and the device id in the
// count field, and the sizes of the dictionary chunk worked out from its pieces; the
// trailing bytes after it only when withTrailing.
std::vector<std::uint8_t> JoinDictionary(const TDictionaryParts& parts, bool withTrailing = true);

// The game a dictionary's platform and chunk version belong to.
enum class TGame : std::uint8_t { kGta3, kViceCity, kSanAndreas };

// The library id a game's files are stamped with.
std::uint32_t GameVersion(TGame game);

// An empty dictionary of the game: no textures, the game's library id in every header,
// device id 2 for San Andreas.
TDictionaryParts EmptyDictionary(TGame game);

// The platform new textures of a dictionary take: the one its textures have when they
// all have one, else Direct3D 9 for a San Andreas dictionary (device id 2, or a library id
// of version 3.5 or later) and Direct3D 8 for the others; nothing when its textures are
// of several platforms or of one that no PC layout has (console dictionaries).
std::optional<std::uint32_t> DictionaryPlatform(const TDictionaryParts& parts);

// The fields of a texture chunk's record that the operations read: the record's name
// and mask, its platform. The chunk must hold a whole record header.
std::string TextureChunkName(const std::vector<std::uint8_t>& chunk);
std::string TextureChunkMask(const std::vector<std::uint8_t>& chunk);
std::uint32_t TextureChunkPlatform(const std::vector<std::uint8_t>& chunk);

// Offsets of the two name fields inside a texture chunk.
constexpr std::size_t kChunkNameField = 32;
constexpr std::size_t kChunkMaskField = 64;
constexpr std::size_t kNameFieldBytes = 32;

}  // namespace pictorn
