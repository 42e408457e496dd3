// Encoding of pictures into the raster layouts of the PC games, for imports into the
// layouts that the 8-bit palette rebuilding and the 32-bit merge do not cover: 16-bit
// pixels, luminance, 4-bit and mipmapped palettes (libimagequant), DXT (libsquish), and
// the smaller levels of mipmapped textures. Every level keeps the size its texture
// gives it, so an encoded raster block is exactly as long as the one it replaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/picture.h"
#include "pictorn/dictionary/raster_layout.h"

namespace pictorn {

// One level of a texture to encode: its colours, and its alpha as grey levels, both of
// the level's size.
struct TLevelPicture {
  Picture24 Colour;
  Picture24 Alpha;
};

// The first level and `levels` - 1 smaller ones, each halved (down to 1) from the one
// above by the exact area average (a 2 x 2 average where both sides are even).
std::vector<TLevelPicture> MipChain(TLevelPicture first, int levels);

// A 16-bit pixel of the layout from 8-bit channels, each rounded to its bits (the
// nearest of the values the decoding expands them to); the unused bit of 555 is 0.
std::uint16_t Encode16(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, TPixel16 layout);

// The grey level of a colour: (299 R + 587 G + 114 B) / 1000, rounded.
std::uint8_t Luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A pixel of one of the plain Direct3D 9 kinds (PlainPixelBytes) from 8-bit channels,
// each rounded to its bits as Encode16 does; grey kinds take the Luminance, a 16-bit
// grey level 257 times it; unused bits are 0.
std::uint16_t EncodePlainPixel(TRasterKind kind, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// One level's pixels for the DXT compressor: width x height pixels R, G, B, A, rows top
// first.
struct TRgbaLevel {
  const std::uint8_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
};

// The threads a DXT import compresses on: the processors the system reports.
int DxtThreads();

// The blocks of each level in DXT1, DXT3 or DXT5, rows of 4x4 blocks, compressed block by
// block with libsquish's cluster fit (its iterative fit costs half as much again to twice
// the time for a difference in the picture below what can be seen); the blocks of the
// right and bottom edges hold only the level's own pixels. Opaque compresses every pixel
// as of alpha 255 (DXT1 then has only four-colour blocks). The blocks of all levels are
// shared out over up to `threads` threads, fewer for small levels, and the bytes are the
// same on any number, as libsquish's image call gives them.
std::vector<std::vector<std::uint8_t>> CompressDxtLevels(const std::vector<TRgbaLevel>& levels, TRasterKind kind,
                                                         bool opaque, int threads);

// The encoded raster of a texture: the palette (PaletteBytes of the kind, unused
// entries zero) and the bytes of each level, without their size fields.
struct TEncodedRaster {
  std::vector<std::uint8_t> Palette;
  std::vector<std::vector<std::uint8_t>> Levels;
  int Colours = 0;       // palette kinds: entries in use
  bool Reduced = false;  // palette kinds: the picture had more colours than the palette holds
};

// Encodes the levels (of the sizes the texture's layout gives them, as MipChain makes
// them) in the texture's kind, one that the import takes (IsImportable), each level in
// the shape `shapes` gives it (as the level is stored: tight or padded rows, the padding
// zero), tight where shapes does not reach. DXT is
// compressed by CompressDxtLevels on DxtThreads threads; a DXT1 texture without
// alpha is compressed opaque, one with alpha, or with ClearTexels, keeps pixels of alpha
// below 128 transparent (three-colour blocks where a block has such pixels). A8L8 holds
// the levels' grey level (Luminance) and alpha, A8 their alpha, the other plain
// Direct3D 9 kinds their EncodePlainPixel values. Palettes hold exactly the levels'
// colours when they fit, else are quantised by libimagequant over all levels together,
// to at most 16 colours for a 4-bit palette and 256 for an 8-bit one, with
// Floyd-Steinberg dithering, on one thread; a quantised palette is ordered by the
// number of pixels using each entry (most first), then by the entry's colour value, so
// that the same picture gives the same bytes on any machine.
TEncodedRaster EncodeRaster(const TTexture& texture, const std::vector<TLevelPicture>& levels,
                            const std::vector<TLevelShape>& shapes = {});

}  // namespace pictorn
