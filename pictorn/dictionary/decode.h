// Raster decoding: turns one texture of a dictionary file into a 24-bit picture, either
// its colours (the texture view) or its alpha channel as grey levels (the alpha view).
//
// The viewer and the export decode the first level of a mipmapped texture; the import
// decodes any level. Layouts at the texture's RasterOffset, rows top first, each row
// tight or padded to 4 bytes as the level's size field says (raster_layout.h):
//   rkPalette8  256 palette entries R, G, B, A; a 4-byte size field; one index a pixel
//   rkPalette4  32 palette entries R, G, B, A; a 4-byte size field; one index a pixel
//   rkLum8      a 4-byte size field; one grey byte a pixel (the alpha view is white)
//   rk16Bit     a 4-byte size field; two bytes a pixel, laid out by the raster format
//   rk32Bit     a 4-byte size field; four bytes a pixel, B, G, R, A (888 included: its
//               alpha view shows the fourth byte as stored)
//   rkDxt1/3/5  a 4-byte size field; rows of 4x4 blocks (libsquish decodes them); the
//               alpha view of a DXT1 texture without alpha is white
//   rkUnknown   nothing is read; the picture stays black
// The alpha view of a palette texture is the alpha byte of each pixel's entry.
#pragma once

#include <cstdint>
#include <string>

#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/picture.h"

namespace pictorn {

// The pixel layouts of 16-bit rasters, from bits 8 to 11 of the raster format.
enum class TPixel16 : std::uint8_t {
  k1555,   // A1 R5 G5 B5
  k565,    // R5 G6 B5
  k4444,   // A4 R4 G4 B4
  k555,    // X1 R5 G5 B5
  kOther,  // no known layout: grey levels of the value
};

TPixel16 Pixel16Layout(std::uint32_t raster_format);

// The 24-bit colour of one 16-bit pixel value, texture view or alpha view (the alpha
// view is white where the layout has no alpha bits).
void Decode16(std::uint16_t value, TPixel16 layout, bool alpha, std::uint8_t rgb[3]);

// Largest picture that decoding allocates: kPictureSizeFactor times the bytes from the
// texture's raster to the end of its file, plus kPictureSlackBytes. Every complete
// raster stays well inside it (a palette raster is a third of its picture, a 32-bit one
// more than the whole, a DXT1 raster, the densest, a sixth); a texture that claims far more pixels than the rest of its
// file holds is refused before the picture is sized, also inside a large archive.
constexpr std::int64_t kPictureSizeFactor = 8;
constexpr std::int64_t kPictureSlackBytes = 64 * 1024;

// Decodes texture into picture, which takes the texture's size and is black where
// nothing is decoded. Reads fileName from texture.RasterOffset with one open and
// whole-row block reads. A raster that ends before its last row fails with "Read beyond
// end of file" and leaves the rows decoded before the cut in the picture. A raster that
// starts at or beyond the end of the file, and a picture larger than the limit above,
// fail with the same error before anything is allocated; the picture is then unchanged.
void DecodeTexture(const std::string& fileName, const TTexture& texture, bool alpha, Picture24& picture);

// The same decoding from the texture's raster block held in memory (size bytes from its
// first byte); a block shorter than the layout fails as a short file does. The caller
// bounds the texture's size by the block's.
void DecodeRasterBlock(const std::uint8_t* block, std::size_t size, const TTexture& texture, bool alpha,
                       Picture24& picture);

// Level `level` (0 the first) of the texture from its raster block held in memory, into
// a picture of the level's size: the levels before it are stepped over as their size
// fields store them (StoredLevels). A block that does not hold the level's size field,
// or is cut inside its rows, fails as a short file does.
void DecodeRasterLevel(const std::uint8_t* block, std::size_t size, const TTexture& texture, int level, bool alpha,
                       Picture24& picture);

}  // namespace pictorn
