// Rebuilding of an 8-bit texture's palette for an import. Each pixel's wanted entry is
// made of the picture and of what the pixel shows now (a texture import takes the
// picture's colour and keeps the old alpha; an alpha import keeps the old colour and
// takes the picture's grey as alpha). The new palette holds the distinct wanted entries
// in the order of their first pixel (rows from the top, pixels from the left), and each
// index points at its pixel's entry. At most 256 distinct entries fit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pictorn/dictionary/picture.h"

namespace pictorn {

inline constexpr int kPaletteSize = 256;
inline constexpr int kPaletteBytes = kPaletteSize * 4;

// (red + green + blue) div 3 of a picture pixel.
inline std::uint8_t GreyValue(const std::uint8_t* rgb) {
  return static_cast<std::uint8_t>((unsigned{rgb[0]} + rgb[1] + rgb[2]) / 3);
}

struct RebuiltPalette {
  std::array<std::uint8_t, kPaletteBytes> Palette{};  // R, G, B, A per slot; unused slots zero
  int Count = 0;                                      // slots in use
  std::vector<std::uint8_t> Indices;                  // one per pixel, rows from the top
};

// Builds the new palette and indices from the old palette (256 entries of R, G, B, A),
// the old indices (Width × Height bytes, rows from the top) and the picture of exactly
// the texture's size. Returns false, with out undefined, when more than 256 distinct
// wanted entries occur. A texture import given alphaPicture (grey levels of the
// picture's size) takes its grey as each entry's alpha too, setting both channels.
bool RebuildPalette(const std::uint8_t* oldPalette, const std::uint8_t* oldIndices, const Picture24& picture,
                    bool alpha, RebuiltPalette& out, const Picture24* alphaPicture = nullptr);

}  // namespace pictorn
