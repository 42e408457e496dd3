// One 4x4 block of DXT1, DXT3 or DXT5, decoded as libsquish decodes it: the same bytes
// for every block, also for colour ends that Direct3D would read otherwise. The picture
// decoder reads the colour half or the alpha half alone through the same functions, so
// that a view never pays for the half it does not show.
#pragma once

#include <cstdint>

#include "pictorn/dictionary/dictionary.h"

namespace pictorn {

// The bytes of one block of the kind: 8 for DXT1, 16 for DXT3 and DXT5.
constexpr int DxtBlockBytes(TRasterKind kind) { return kind == TRasterKind::rkDxt1 ? 8 : 16; }

// The four colours a colour block's 2-bit indices choose, each R, G, B, A (as bytes, or
// as the words 0xAABBGGRR). The ends are
// 565 widened to 8 bits by repeating their top bits; colour 0 greater than colour 1
// gives the thirds between them (integer division), else DXT1 gives their half and
// black with alpha 0 as index 3, while DXT3 and DXT5 (dxt1 false) keep the thirds.
void DxtColourCodes(const std::uint8_t* colourBlock, bool dxt1, std::uint8_t codes[16]);
inline void DxtColourWords(const std::uint8_t* colourBlock, bool dxt1, std::uint32_t words[4]);

// The sixteen alphas, row by row, of the alpha half of a DXT3 block (4 bits each,
// widened by repeating them) or of a DXT5 block (two ends and 3-bit indices: alpha 0
// greater than alpha 1 gives six values between them in sevenths, else four in fifths
// and then 0 and 255).
void DxtAlphas(const std::uint8_t* alphaBlock, TRasterKind kind, std::uint8_t alpha[16]);

// The sixteen pixels of a block, R, G, B, A row by row, as libsquish's Decompress gives
// them for the kind (DXT1, DXT3 or DXT5).
void DecodeDxtBlock(const std::uint8_t* block, TRasterKind kind, std::uint8_t rgba[64]);

// Inline, for the picture decoder's loop over every block.
namespace dxt_detail {

// The channels of a colour in lanes of 21 bits of one word (R from bit 0, G from 21, B
// from 42): sums of up to 3 x 255 times 683 stay inside their lanes, and (v x 683) >> 11
// is v / 3 for every such sum, so one multiplication divides all three.
constexpr std::uint64_t kLane = 0x3FF | std::uint64_t{0x3FF} << 21 | std::uint64_t{0x3FF} << 42;

// One 565 end widened to 8 bits a channel (its top bits repeated), in lanes.
inline std::uint64_t Widen565(unsigned value) {
  const std::uint64_t r = (value >> 11) & 0x1F, g = (value >> 5) & 0x3F, b = value & 0x1F;
  return (r << 3 | r >> 2) | (g << 2 | g >> 4) << 21 | (b << 3 | b >> 2) << 42;
}

// Lanes to 0xFFBBGGRR.
inline std::uint32_t Word(std::uint64_t lanes) {
  return static_cast<std::uint32_t>((lanes & 0xFF) | ((lanes >> 13) & 0xFF00) | ((lanes >> 26) & 0xFF0000)) |
         0xFF000000u;
}

}  // namespace dxt_detail

[[gnu::always_inline]] inline void DxtColourWords(const std::uint8_t* colourBlock, bool dxt1, std::uint32_t words[4]) {
  using namespace dxt_detail;
  const unsigned a = colourBlock[0] | unsigned{colourBlock[1]} << 8;
  const unsigned b = colourBlock[2] | unsigned{colourBlock[3]} << 8;
  const std::uint64_t c = Widen565(a), d = Widen565(b);
  const std::uint32_t half = Word(((c + d) >> 1) & kLane);
  const std::uint32_t third = Word((((2 * c + d) * 683) >> 11) & kLane);
  const std::uint32_t twoThirds = Word((((c + 2 * d) * 683) >> 11) & kLane);
  // Both modes' colours, one chosen without a branch: real pictures mix the modes.
  const std::uint32_t threeColours = 0u - static_cast<std::uint32_t>(dxt1 && a <= b);
  words[0] = Word(c);
  words[1] = Word(d);
  words[2] = (half & threeColours) | (third & ~threeColours);
  words[3] = twoThirds & ~threeColours;  // three colours: black, and clear
}

}  // namespace pictorn
