/*
 * Expands one 4x4 block into sixteen R, G, B, A pixels. Two-bit indices pick each pixel from the
 * four colours of the colour half, which in DXT3 and DXT5 follows eight bytes of alpha; those
 * alphas then replace the colours' own. Callers must pass a whole block, 8 bytes for DXT1 and 16
 * otherwise.
 */
#include "pictorn/dictionary/dxt_block.h"

namespace pictorn {
void DxtColourCodes(const std::uint8_t* colourBlock, bool dxt1, std::uint8_t codes[16]) {
  std::uint32_t words[4];
  DxtColourWords(colourBlock, dxt1, words);
  // Shifting takes R from the lowest byte first, so the order does not depend on the machine's
  // endianness.
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) codes[4 * i + c] = static_cast<std::uint8_t>(words[i] >> (8 * c));
}

void DxtAlphas(const std::uint8_t* alphaBlock, TRasterKind kind, std::uint8_t alpha[16]) {
  if (kind == TRasterKind::rkDxt3) {
    for (int i = 0; i < 8; ++i) {
      const unsigned lo = alphaBlock[i] & 0x0F, hi = alphaBlock[i] & 0xF0;
      alpha[2 * i] = static_cast<std::uint8_t>(lo | lo << 4);
      alpha[2 * i + 1] = static_cast<std::uint8_t>(hi | hi >> 4);
    }
    return;
  }
  const unsigned a0 = alphaBlock[0], a1 = alphaBlock[1];
  std::uint8_t codes[8] = {static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  // Equal ends come here too; ends 10 and 60 give 10, 60, 20, 30, 40, 50, 0, 255.
  if (a0 <= a1) {
    for (unsigned i = 1; i < 5; ++i) codes[1 + i] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
    codes[6] = 0;
    codes[7] = 255;
  } else {
    for (unsigned i = 1; i < 7; ++i) codes[1 + i] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
  }
  // Two runs of eight 3-bit indices, each in three bytes, lowest bits first.
  for (int half = 0; half < 2; ++half) {
    const std::uint8_t* bytes = alphaBlock + 2 + 3 * half;
    const std::uint32_t bits = bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
    for (int i = 0; i < 8; ++i) alpha[8 * half + i] = codes[(bits >> (3 * i)) & 7];
  }
}

void DecodeDxtBlock(const std::uint8_t* block, TRasterKind kind, std::uint8_t rgba[64]) {
  const bool dxt1 = kind == TRasterKind::rkDxt1;
  const std::uint8_t* colourBlock = dxt1 ? block : block + 8;
  std::uint8_t codes[16];
  DxtColourCodes(colourBlock, dxt1, codes);
  for (int i = 0; i < 16; ++i) {
    // One index byte a row, the leftmost pixel in its lowest two bits.
    const unsigned index = (colourBlock[4 + i / 4] >> (2 * (i % 4))) & 3;
    for (int c = 0; c < 4; ++c) rgba[4 * i + c] = codes[4 * index + c];
  }
  // DXT1 already has its alpha from the chosen colour.
  if (dxt1) return;
  std::uint8_t alpha[16];
  DxtAlphas(block, kind, alpha);
  for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = alpha[i];
}

}  // namespace pictorn
