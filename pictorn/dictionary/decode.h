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
//   rkDxt1/3/5  a 4-byte size field; rows of 4x4 blocks (as libsquish decodes them); the
//               alpha view of DXT1 is its 1-bit alpha even where the record says the
//               texture has none (white but for index 3 of three-colour blocks)
//   rkLumAlpha16 a 4-byte size field; two bytes a pixel, grey then alpha
//   rkAlpha8    a 4-byte size field; one alpha byte a pixel (the texture view is black)
//   rkLumAlpha8, rkLum16, rkRgb332, rkArgb8332, rkRgb444
//               a 4-byte size field; one or two bytes a pixel (DecodePlainPixel)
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

// Whether DXT1 blocks (size bytes, whole 8-byte blocks) hold a clear texel: a block in
// three-colour mode (colour 0 <= colour 1) that uses index 3.
bool Dxt1ClearTexels(const std::uint8_t* blocks, std::size_t size);

// Sets texture.ClearTexels: for a DXT1 texture whose record says it has no alpha,
// whether the blocks of its first level read from fileName hold clear texels (a raster
// cut short is looked at as far as it goes); false for every other texture. Fails as
// the opening of the file does.
void FindClearTexels(const std::string& fileName, TTexture& texture);

// The Direct3D 9 kinds of plain pixels of one or two bytes decoded one value at a time
// (A4L4, L16, R3G3B2, A8R3G3B2, X4R4G4B4), and the bytes of their pixels; 0 for the rest.
int PlainPixelBytes(TRasterKind kind);
// The 24-bit colour of one pixel value of such a kind, texture view or alpha view (white
// where the kind has no alpha): each channel's bits widened to 8 (a 16-bit grey level
// is its high byte).
void DecodePlainPixel(TRasterKind kind, std::uint16_t value, bool alpha, std::uint8_t rgb[3]);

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
