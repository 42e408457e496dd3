// The palette rebuilding on random textures and pictures. The input gives the size,
// the variant, how many old entries and picture colours are in play, then the bytes the
// palette, indices and pixels are drawn from. The hashed rebuilding must give exactly
// the palette and indices of the plain two-pass search; a texture import that overflows
// is reduced and retried as an import would.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pictorn/dictionary/palette.h"
#include "pictorn/dictionary/texture_io.h"
#include "platform/core/errors.h"
#include "tests/support/reference_rebuild.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const int width = 1 + data[0] % 48, height = 1 + data[1] % 48;
  const bool alpha = data[2] & 1;
  const unsigned used = 1 + data[3];          // old entries the indices use
  const unsigned shades = 1 + (data[4] | (data[5] << 8)) % 1024;  // picture colours
  const std::uint8_t* pool = data + 6;
  const std::size_t poolSize = size - 6;
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return poolSize ? pool[at++ % poolSize] : 0; };

  std::vector<std::uint8_t> palette(1024);
  for (auto& b : palette) b = next();
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> indices(pixels);
  for (auto& i : indices) i = static_cast<std::uint8_t>(next() % used);
  pictorn::Picture24 picture(width, height);
  for (std::size_t p = 0; p < pixels; ++p) {
    const unsigned c = (next() | (next() << 8)) % shades;
    picture.Pixels[3 * p] = static_cast<std::uint8_t>(c * 37);
    picture.Pixels[3 * p + 1] = static_cast<std::uint8_t>(c >> 2);
    picture.Pixels[3 * p + 2] = static_cast<std::uint8_t>(c ^ 0x5A);
  }

  auto expected = picture_test::ReferenceRebuild(palette.data(), indices.data(), picture, alpha);
  pictorn::RebuiltPalette rebuilt;
  const bool ok = pictorn::RebuildPalette(palette.data(), indices.data(), picture, alpha, rebuilt);
  if (ok != expected.has_value()) std::abort();
  if (ok) {
    if (rebuilt.Count != static_cast<int>(expected->entries.size()) || rebuilt.Indices != expected->indices)
      std::abort();
    for (int s = 0; s < rebuilt.Count; ++s)
      for (int c = 0; c < 4; ++c)
        if (rebuilt.Palette[4 * s + c] != expected->entries[s][c]) std::abort();
    for (std::size_t s = 4 * rebuilt.Count; s < rebuilt.Palette.size(); ++s)
      if (rebuilt.Palette[s] != 0) std::abort();
    return 0;
  }
  pictorn::RebuiltPalette retried;
  pictorn::TransferResult result =
      pictorn::RebuildForImport(palette.data(), indices.data(), picture, alpha, retried);
  if (alpha != (result == pictorn::TransferResult::kAlphaOverflow)) std::abort();
  if (result == pictorn::TransferResult::kDone) {
    for (std::uint8_t i : retried.Indices)
      if (i >= retried.Count) std::abort();
  }
  return 0;
}
