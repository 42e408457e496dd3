// The encoders of every layout on random pictures. The input's first byte gives the
// layout (its low three bits, or with bit 5 set by them the Direct3D 9 kinds of plain
// pixels: A8L8, A8, A4L4, L16, R3G3B2, A8R3G3B2, X4R4G4B4), the 16-bit pixel layout
// (bits 3 and 4), the DXT1 alpha flag (bit 7) and clear texels of a DXT1 texture flagged
// opaque (bit 6); then come the size, the level count with whether the levels' rows are
// padded to 4 bytes (its top bit), and the bytes the colours and alphas are drawn from.
// Every encoded level must have exactly the bytes its shape gives it, zero in its
// padding, a palette at most the colours it may hold, and decoding each level from the
// block the import would write must give its picture back: exactly for 32 bits, within
// the rounding of each channel for 16 bits and the other plain kinds, as its luminance
// for luminance layouts, and exactly for level 0 of a palette whose picture has no more
// colours than it holds; level 0 of A8L8 and A8 keeps its alpha exactly, and DXT1 with
// alpha or clear texels is clear exactly where level 0's alpha is below 128.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/encode.h"
#include "pictorn/dictionary/raster_layout.h"

namespace {

using pictorn::TRasterKind;

constexpr TRasterKind kKinds[] = {TRasterKind::rkPalette8, TRasterKind::rk16Bit, TRasterKind::rk32Bit,
                                  TRasterKind::rkPalette4, TRasterKind::rkLum8,  TRasterKind::rkDxt1,
                                  TRasterKind::rkDxt3,     TRasterKind::rkDxt5};
constexpr TRasterKind kDirect3D9Kinds[] = {TRasterKind::rkLumAlpha16, TRasterKind::rkAlpha8, TRasterKind::rkLumAlpha8,
                                           TRasterKind::rkLum16,      TRasterKind::rkRgb332, TRasterKind::rkArgb8332,
                                           TRasterKind::rkRgb444};
constexpr std::uint32_t kFormats16[] = {pictorn::raster_format::k1555, pictorn::raster_format::k565,
                                        pictorn::raster_format::k4444, pictorn::raster_format::k555};

// Level l decoded from the block against the picture it was encoded from: exactly for
// 32 bits, within the rounding of each channel for 16 bits, the grey of each colour for
// luminance, and exactly for the one level of a palette whose picture had no more
// colours than it holds.
void CheckLevel(const pictorn::TTexture& texture, int l, const pictorn::TLevelPicture& level,
                const pictorn::Picture24& colour, const pictorn::Picture24& alpha, std::size_t colours) {
  if (colour.Width != level.Colour.Width || colour.Height != level.Colour.Height) std::abort();
  const int maxColours = texture.Kind == TRasterKind::rkPalette4 ? 16 : 256;
  int tolerance = -1;  // no bound: DXT, and palettes that had to reduce
  switch (texture.Kind) {
    case TRasterKind::rk32Bit: tolerance = 0; break;
    case TRasterKind::rk16Bit:
      tolerance = pictorn::Pixel16Layout(texture.RasterFormat) == pictorn::TPixel16::k4444 ? 8 : 4;
      break;
    case TRasterKind::rkPalette8:
    case TRasterKind::rkPalette4:
      if (l == 0 && texture.MipLevels == 1 && colours <= static_cast<std::size_t>(maxColours)) tolerance = 0;
      break;
    default: break;
  }
  if (texture.Kind == TRasterKind::rkLum8 || texture.Kind == TRasterKind::rkLumAlpha16) {
    for (std::size_t i = 0; i < colour.Pixels.size(); i += 3) {
      const std::uint8_t* in = &level.Colour.Pixels[i];
      if (colour.Pixels[i] != pictorn::Luminance(in[0], in[1], in[2])) std::abort();
    }
  }
  if (l == 0) {
    if (texture.Kind == TRasterKind::rkLumAlpha16 || texture.Kind == TRasterKind::rkAlpha8) {
      if (alpha.Pixels != level.Alpha.Pixels) std::abort();
      if (texture.Kind == TRasterKind::rkAlpha8)
        for (const std::uint8_t c : colour.Pixels)
          if (c != 0) std::abort();
    }
    if (pictorn::PlainPixelBytes(texture.Kind) > 0) {
      // Each channel within half a step of its bits; grey kinds from the luminance, and
      // the alpha view white where the kind has none.
      const TRasterKind k = texture.Kind;
      const bool grey = k == TRasterKind::rkLumAlpha8 || k == TRasterKind::rkLum16;
      const bool rgb332 = k == TRasterKind::rkRgb332 || k == TRasterKind::rkArgb8332;
      const int step = k == TRasterKind::rkLum16                                     ? 0
                       : k == TRasterKind::rkLumAlpha8 || k == TRasterKind::rkRgb444 ? 8
                                                                                     : 18;
      for (std::size_t i = 0; i < colour.Pixels.size(); i += 3) {
        const std::uint8_t* in = &level.Colour.Pixels[i];
        for (int c = 0; c < 3; ++c) {
          const int want = grey ? pictorn::Luminance(in[0], in[1], in[2]) : in[c];
          if (std::abs(int{colour.Pixels[i + c]} - want) > (rgb332 && c == 2 ? 42 : step)) std::abort();
        }
        const int a = alpha.Pixels[i], wantAlpha = level.Alpha.Pixels[i];
        if (k == TRasterKind::rkArgb8332    ? a != wantAlpha
            : k == TRasterKind::rkLumAlpha8 ? std::abs(a - wantAlpha) > 8
                                            : a != 255)
          std::abort();
      }
    }
    if (texture.Kind == TRasterKind::rkDxt1) {
      const bool oneBit = texture.HasAlpha || texture.ClearTexels;
      for (std::size_t i = 0; i < alpha.Pixels.size(); ++i)
        if (alpha.Pixels[i] != (!oneBit || level.Alpha.Pixels[i] >= 128 ? 255 : 0)) std::abort();
    }
  }
  if (tolerance >= 0) {
    for (std::size_t i = 0; i < colour.Pixels.size(); ++i)
      if (std::abs(int{colour.Pixels[i]} - int{level.Colour.Pixels[i]}) > tolerance) std::abort();
    const bool alphaBits = texture.Kind != TRasterKind::rk16Bit ||
                           pictorn::Pixel16Layout(texture.RasterFormat) == pictorn::TPixel16::k4444;
    for (std::size_t i = 0; alphaBits && i < alpha.Pixels.size(); ++i)
      if (std::abs(int{alpha.Pixels[i]} - int{level.Alpha.Pixels[i]}) > tolerance) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  pictorn::TTexture texture;
  texture.Kind = (data[0] & 0x20) != 0 ? kDirect3D9Kinds[(data[0] & 7) % 7] : kKinds[data[0] % 8];
  texture.RasterFormat = kFormats16[(data[0] >> 3) % 4];
  texture.HasAlpha = (data[0] & 0x80) != 0;
  texture.ClearTexels = (data[0] & 0x40) != 0;
  texture.Width = 1 + data[1] % 24;
  texture.Height = 1 + data[2] % 24;
  texture.MipLevels = 1 + (data[3] & 0x7F) % 6;
  const bool padded = (data[3] & 0x80) != 0;
  const std::uint8_t* pool = data + 4;
  const std::size_t poolSize = size - 4;
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return pool[at++ % poolSize]; };

  pictorn::TLevelPicture first{pictorn::Picture24(texture.Width, texture.Height),
                               pictorn::Picture24(texture.Width, texture.Height)};
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < first.Colour.Pixels.size(); i += 3) {
    for (int c = 0; c < 3; ++c) first.Colour.Pixels[i + c] = next();
    std::fill_n(&first.Alpha.Pixels[i], 3, next());
    colours.insert(std::uint32_t{first.Colour.Pixels[i]} | std::uint32_t{first.Colour.Pixels[i + 1]} << 8 |
                   std::uint32_t{first.Colour.Pixels[i + 2]} << 16 | std::uint32_t{first.Alpha.Pixels[i]} << 24);
  }
  const std::vector<pictorn::TLevelPicture> chain = pictorn::MipChain(first, texture.MipLevels);
  std::vector<pictorn::TLevelShape> shapes;
  for (int l = 0; l < texture.MipLevels; ++l)
    shapes.push_back(pictorn::LevelShape(texture.Kind, pictorn::LevelExtent(texture.Width, l),
                                         pictorn::LevelExtent(texture.Height, l), padded));
  const pictorn::TEncodedRaster encoded = pictorn::EncodeRaster(texture, chain, shapes);

  if (encoded.Palette.size() != static_cast<std::size_t>(pictorn::PaletteBytes(texture.Kind))) std::abort();
  if (encoded.Levels.size() != static_cast<std::size_t>(texture.MipLevels)) std::abort();
  for (int l = 0; l < texture.MipLevels; ++l) {
    const pictorn::TLevelShape shape = shapes[static_cast<std::size_t>(l)];
    const std::vector<std::uint8_t>& level = encoded.Levels[static_cast<std::size_t>(l)];
    if (level.size() != static_cast<std::size_t>(shape.Bytes())) std::abort();
    if (pictorn::IsCompressedKind(texture.Kind)) continue;
    const std::int64_t used = pictorn::LevelBytes(texture.Kind, pictorn::LevelExtent(texture.Width, l), 1);
    for (std::int64_t row = 0; row < shape.Rows; ++row)
      for (std::int64_t at = used; at < shape.Pitch; ++at)
        if (level[static_cast<std::size_t>(row * shape.Pitch + at)] != 0) std::abort();
  }
  const int maxColours = texture.Kind == TRasterKind::rkPalette4 ? 16 : 256;
  if (pictorn::PaletteBytes(texture.Kind) > 0 && (encoded.Colours < 1 || encoded.Colours > maxColours)) std::abort();

  // The block the import would write: the palette, and each level behind its size field.
  std::vector<std::uint8_t> block = encoded.Palette;
  for (const std::vector<std::uint8_t>& level : encoded.Levels) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<std::uint8_t>(level.size() >> (8 * i)));
    block.insert(block.end(), level.begin(), level.end());
  }
  for (int l = 0; l < texture.MipLevels; ++l) {
    pictorn::Picture24 colour, alpha;
    pictorn::DecodeRasterLevel(block.data(), block.size(), texture, l, false, colour);
    pictorn::DecodeRasterLevel(block.data(), block.size(), texture, l, true, alpha);
    CheckLevel(texture, l, chain[static_cast<std::size_t>(l)], colour, alpha, colours.size());
  }
  return 0;
}
