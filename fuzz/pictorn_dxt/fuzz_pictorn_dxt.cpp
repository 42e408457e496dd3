// The DXT block decoder against libsquish's, block for block: every 16 bytes of the
// input are read as a DXT3 and a DXT5 block, and their first and last 8 bytes as DXT1
// blocks; each must decode to exactly the 16 pixels libsquish gives. A last piece
// shorter than 16 bytes is padded with zeros.
#include <squish.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pictorn/dictionary/dxt_block.h"

namespace {

void Compare(const std::uint8_t* block, pictorn::TRasterKind kind, int flags) {
  std::uint8_t ours[64], theirs[64];
  pictorn::DecodeDxtBlock(block, kind, ours);
  squish::Decompress(theirs, block, flags);
  if (std::memcmp(ours, theirs, sizeof ours) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; at += 16) {
    std::uint8_t block[16] = {};
    std::memcpy(block, data + at, size - at < 16 ? size - at : 16);
    Compare(block, pictorn::TRasterKind::rkDxt1, squish::kDxt1);
    Compare(block + 8, pictorn::TRasterKind::rkDxt1, squish::kDxt1);
    Compare(block, pictorn::TRasterKind::rkDxt3, squish::kDxt3);
    Compare(block, pictorn::TRasterKind::rkDxt5, squish::kDxt5);
  }
  return 0;
}
