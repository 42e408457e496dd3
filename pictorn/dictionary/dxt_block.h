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

// The four colours a colour block's 2-bit indices choose, each R, G, B, A. The ends are
// 565 widened to 8 bits by repeating their top bits; colour 0 greater than colour 1
// gives the thirds between them (integer division), else DXT1 gives their half and
// black with alpha 0 as index 3, while DXT3 and DXT5 (dxt1 false) keep the thirds.
void DxtColourCodes(const std::uint8_t* colourBlock, bool dxt1, std::uint8_t codes[16]);

// The sixteen alphas, row by row, of the alpha half of a DXT3 block (4 bits each,
// widened by repeating them) or of a DXT5 block (two ends and 3-bit indices: alpha 0
// greater than alpha 1 gives six values between them in sevenths, else four in fifths
// and then 0 and 255).
void DxtAlphas(const std::uint8_t* alphaBlock, TRasterKind kind, std::uint8_t alpha[16]);

// The sixteen pixels of a block, R, G, B, A row by row, as libsquish's Decompress gives
// them for the kind (DXT1, DXT3 or DXT5).
void DecodeDxtBlock(const std::uint8_t* block, TRasterKind kind, std::uint8_t rgba[64]);

}  // namespace pictorn
