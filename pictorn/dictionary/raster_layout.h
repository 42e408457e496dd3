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
#pragma once

#include <cstdint>
#include <string>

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

// Reads Name, Width, Height, RasterFormat, Kind, MipLevels and HasAlpha of a texture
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

// True for the block-compressed kinds, whose levels are decoded four rows at a time.
bool IsCompressedKind(TRasterKind kind);

// Bytes of the whole raster block as the layout gives it: palette, and each level with
// its size field; 0 for rkUnknown. Computed in 64 bits.
std::int64_t RasterBlockSize(const TTexture& texture);

}  // namespace pictorn
