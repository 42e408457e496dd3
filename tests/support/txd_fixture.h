// Helpers of Pictorn's tests: a scratch folder removed at the end of each test, and
// textures of known content for the dictionary builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictorn/dictionary/txd_builder.h"
#include "tests/support/temp_folder.h"

namespace pictorn::test {

// The temporary folder, its path as text, and dictionaries written into it.
class TempDir : public test_support::TempFolder {
 public:
  std::string path() const { return TempFolder::path().string(); }
  using TempFolder::Write;
  std::string Write(const std::string& name, const TxdBuilder& txd) const { return Write(name, txd.Build()); }
};

// Bytes 0, 1, 2, ... wrapping at 256, for rasters whose content only has to be known.
inline std::vector<std::uint8_t> Ramp(std::size_t n, int start = 0) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(start + static_cast<int>(i));
  return out;
}

// A palette whose entry i is (i, 255 - i, i / 2, 255 - i / 2).
inline std::vector<std::uint8_t> TestPalette() {
  std::vector<std::uint8_t> p(1024);
  for (int i = 0; i < 256; ++i) {
    p[4 * i] = static_cast<std::uint8_t>(i);
    p[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    p[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
    p[4 * i + 3] = static_cast<std::uint8_t>(255 - i / 2);
  }
  return p;
}

inline TxdTexture Pal8(const std::string& name, int w, int h) {
  return Palette8Texture(name, w, h, TestPalette(), Ramp(static_cast<std::size_t>(w) * h));
}
inline TxdTexture Rgba32(const std::string& name, int w, int h) {
  return Bgra32Texture(name, w, h, Ramp(static_cast<std::size_t>(w) * h * 4, 7));
}
inline TxdTexture Rgb16(const std::string& name, int w, int h, std::uint32_t format = raster_format::k565) {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint16_t>(i * 2654435761u);
  return Texture16(name, w, h, format, px);
}
inline TxdTexture Mipmapped(const std::string& name, int w, int h) {
  return MipmappedTexture(name, w, h, Ramp(static_cast<std::size_t>(w) * h * 4));
}

// A 4-bit palette texture: entry i of 32 is (8i, 255 - 8i, i, 255 - i), indices 0..15.
inline TxdTexture Pal4(const std::string& name, int w, int h) {
  std::vector<std::uint8_t> palette(128), indices(static_cast<std::size_t>(w) * h);
  for (int i = 0; i < 32; ++i) {
    palette[4 * i] = static_cast<std::uint8_t>(8 * i);
    palette[4 * i + 1] = static_cast<std::uint8_t>(255 - 8 * i);
    palette[4 * i + 2] = static_cast<std::uint8_t>(i);
    palette[4 * i + 3] = static_cast<std::uint8_t>(255 - i);
  }
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 16);
  return Palette4Texture(name, w, h, palette, indices);
}

// DXT blocks of known colours. A DXT1 colour block: two 565 end points and sixteen
// 2-bit indices, pixel 0 in the lowest bits.
inline std::vector<std::uint8_t> Dxt1Block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
  return {static_cast<std::uint8_t>(c0),      static_cast<std::uint8_t>(c0 >> 8),
          static_cast<std::uint8_t>(c1),      static_cast<std::uint8_t>(c1 >> 8),
          static_cast<std::uint8_t>(indices), static_cast<std::uint8_t>(indices >> 8),
          static_cast<std::uint8_t>(indices >> 16), static_cast<std::uint8_t>(indices >> 24)};
}
// A DXT3 block: sixteen explicit 4-bit alphas (pixel 0 in the lowest bits), then colour.
inline std::vector<std::uint8_t> Dxt3Block(std::uint64_t alphas, const std::vector<std::uint8_t>& colour) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(alphas >> (8 * i)));
  out.insert(out.end(), colour.begin(), colour.end());
  return out;
}
// A DXT5 block: two alpha end points, sixteen 3-bit indices (48 bits), then colour.
inline std::vector<std::uint8_t> Dxt5Block(std::uint8_t a0, std::uint8_t a1, std::uint64_t indices,
                                           const std::vector<std::uint8_t>& colour) {
  std::vector<std::uint8_t> out{a0, a1};
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<std::uint8_t>(indices >> (8 * i)));
  out.insert(out.end(), colour.begin(), colour.end());
  return out;
}
// n copies of a block.
inline std::vector<std::uint8_t> Repeat(const std::vector<std::uint8_t>& block, std::size_t n) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}
// A texture of a console platform (the PS2's id), whose raster the reader cannot read.
inline TxdTexture Console(const std::string& name, int w, int h) {
  TxdTexture t = Rgba32(name, w, h);
  t.platform = 0x00325350;
  return t;
}

}  // namespace pictorn::test
