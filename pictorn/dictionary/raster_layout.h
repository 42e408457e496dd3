// The layouts of texture rasters as the PC games store them, and the classification of
// a texture record into them.
//
// A texture record starts at T with the texture chunk's header (type 0x15, its size at
// T+4), the struct chunk's header, then the struct: platform id (T+24: 8 Direct3D 8,
// 9 Direct3D 9), filter flags, name (T+32), mask name, raster format (T+96), the alpha
// flag (Direct3D 8) or the Direct3D format (Direct3D 9) at T+100, width, height, and
// depth, level count, raster type and compression (T+108 to T+111). The raster block
// follows at T+112: the palette of a palette texture, then each level as a 4-byte size
// field and its bytes, each level half the size of the one before (at least 1 pixel,
// for DXT at least one 4x4 block). An extension chunk closes the texture chunk; it may
// hold plugin data, so the next record is found by the texture chunk's own size.
//
// The rows of a level of a palette or uncompressed layout are stored either tight
// (width times the bytes of a pixel) or padded to whole 4-byte words, as the games
// store their small levels (a 2 x 2 level of one index byte a pixel takes 8 bytes, a
// 1 x 1 level 4); the two agree on most rows of larger levels. The level's size field
// says which: each level is read with the pitch its stored size gives, and written back
// with the same pitch and zero padding. DXT levels are whole rows of 4x4 blocks either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/dictionary.h"

namespace pictorn {

// Raster format bits: the pixel layout in bits 8 to 11, flags above.
namespace raster_format {
constexpr std::uint32_t k1555 = 0x0100;
constexpr std::uint32_t k565 = 0x0200;
constexpr std::uint32_t k4444 = 0x0300;
constexpr std::uint32_t kLum8 = 0x0400;
constexpr std::uint32_t k8888 = 0x0500;
constexpr std::uint32_t k888 = 0x0600;
constexpr std::uint32_t k555 = 0x0A00;
constexpr std::uint32_t kPixelMask = 0x0F00;
constexpr std::uint32_t kAutoMipmap = 0x1000;
constexpr std::uint32_t kPal8 = 0x2000;
constexpr std::uint32_t kPal4 = 0x4000;
constexpr std::uint32_t kMipmaps = 0x8000;
}  // namespace raster_format

// Platform ids of the texture struct.
constexpr std::uint32_t kPlatformD3D8 = 8;
constexpr std::uint32_t kPlatformD3D9 = 9;

// Chunk types of the dictionary layout.
constexpr std::uint32_t kStructChunkType = 0x01;
constexpr std::uint32_t kTextureChunkType = 0x15;

// Bytes of one texture record up to its raster block, and of a chunk header.
constexpr std::int64_t kTextureHeaderSize = 112;
constexpr std::int64_t kChunkHeaderSize = 12;
// Offsets in a texture record of its texture chunk's and struct chunk's type and size.
constexpr int kTextureChunkTypeField = 0;
constexpr int kTextureChunkSizeField = 4;
constexpr int kStructChunkTypeField = 12;
constexpr int kStructChunkSizeField = 16;
// The 4-byte size field in front of each level.
constexpr std::int64_t kLevelSizeField = 4;

// Reads Name, Mask, Width, Height, RasterFormat, Kind, MipLevels and HasAlpha of a texture
// from the first kTextureHeaderSize bytes of its record; RasterOffset is left as it is.
void DecodeTextureRecord(const std::uint8_t* header, TTexture& texture);

// The kind of a record from its fields (see DecodeTextureRecord).
TRasterKind ClassifyRecord(const std::uint8_t* header);

// "Palette (8bit)", "16bit", "32bit", "Unknown", "Palette (4bit)", "Luminance (8bit)",
// "DXT1", "DXT3", "DXT5", "Luminance + alpha (16bit)", "Alpha (8bit)",
// "Luminance + alpha (8bit)", "Luminance (16bit)", "RGB 332 (8bit)", "ARGB 8332 (16bit)"
// or "RGB 444 (16bit)".
std::string KindText(TRasterKind kind);
// The kind text of a texture, with what its record does not say in brackets: clear
// texels found in a DXT1 texture flagged opaque, and its level count when it has more
// than one: "DXT1 (9 mipmap levels)", "DXT1 (1-bit alpha in blocks, 9 mipmap levels)".
std::string TextureKindText(const TTexture& texture);

// Bytes of the palette in front of the levels: 1024 (256 entries of R, G, B, A) for
// rkPalette8, 128 (32 entries) for rkPalette4, else 0.
std::int64_t PaletteBytes(TRasterKind kind);

// Bytes of one level of width x height pixels in the kind's layout; 0 for rkUnknown.
std::int64_t LevelBytes(TRasterKind kind, std::int64_t width, std::int64_t height);

// The size of level `level` of a texture of width x height: each level halves both,
// down to 1.
std::int64_t LevelExtent(std::int64_t extent, int level);

// How the bytes of one level are laid out: Rows rows (of pixels, or of 4x4 blocks for
// DXT) of Pitch bytes each.
struct TLevelShape {
  std::int64_t Pitch = 0;
  std::int64_t Rows = 0;
  std::int64_t Bytes() const { return Pitch * Rows; }
  bool operator==(const TLevelShape&) const = default;
};

// The shape of a level of width x height in the kind's layout, its rows tight (the
// bytes LevelBytes gives) or padded to a multiple of 4 bytes. Both are the same for DXT
// and 32 bits; zero bytes for rkUnknown.
TLevelShape LevelShape(TRasterKind kind, std::int64_t width, std::int64_t height, bool padded = false);

// The shape of a level whose size field holds `stored`: the tight one when that is its
// size, else the padded one when that is its size; none for any other size.
std::optional<TLevelShape> StoredLevelShape(TRasterKind kind, std::int64_t width, std::int64_t height,
                                            std::int64_t stored);

// One level of a raster block as its size field stores it.
struct TStoredLevel {
  std::int64_t At = 0;  // position of its size field from the block's first byte
  std::int64_t Width = 0, Height = 0;
  TLevelShape Shape;   // the shape its size field names, the tight one where it names none
  bool Named = false;  // the size field names the tight or the padded shape
};

// The levels of a raster block held in memory (its first `size` bytes), found field by
// field from the palette on: one entry for each of the texture's levels whose size field
// lies inside those bytes, each level after the bytes of the one before as its shape
// has them.
std::vector<TStoredLevel> StoredLevels(const std::uint8_t* block, std::size_t size, const TTexture& texture);

// Bytes of the raster block as its size fields store it: the palette and each level with
// its size field, every level as the tight or the padded shape its field names. -1 when a
// field names neither, or when the levels run past the `size` bytes given.
std::int64_t StoredBlockSize(const std::uint8_t* block, std::size_t size, const TTexture& texture);

// The rows of a level copied into another pitch: each row's bytes up to the shorter
// pitch, and zero after them up to the new pitch. `from` and `to` have the same rows.
std::vector<std::uint8_t> Repitch(const std::uint8_t* rows, TLevelShape from, TLevelShape to);

// True for the block-compressed kinds, whose levels are decoded four rows at a time.
bool IsCompressedKind(TRasterKind kind);

// Bytes of the whole raster block as the layout gives it: palette, and each level with
// its size field. With every level tight, the least a block of the texture takes; with
// every level padded, the most. 0 for rkUnknown. Computed in 64 bits.
std::int64_t RasterBlockSize(const TTexture& texture, bool padded = false);

}  // namespace pictorn
