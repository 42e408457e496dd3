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
  return {static_cast<std::uint8_t>(c0),
          static_cast<std::uint8_t>(c0 >> 8),
          static_cast<std::uint8_t>(c1),
          static_cast<std::uint8_t>(c1 >> 8),
          static_cast<std::uint8_t>(indices),
          static_cast<std::uint8_t>(indices >> 8),
          static_cast<std::uint8_t>(indices >> 16),
          static_cast<std::uint8_t>(indices >> 24)};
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

namespace pictorn::test {

// DXT blocks of a mipmapped texture of side x side (a power of two): each level of
// Ramp bytes, its own start, down to 1 x 1.
inline TxdTexture MipmappedDxt(const std::string& name, int side, int dxt) {
  const std::size_t bytes = dxt == 1 ? 8 : 16;
  auto blocks = [&](int s) {
    return static_cast<std::size_t>((s + 3) / 4) * static_cast<std::size_t>((s + 3) / 4) * bytes;
  };
  TxdTexture t = DxtTexture(name, side, side, dxt, Ramp(blocks(side), dxt), dxt != 1);
  for (int s = side / 2, level = 1; s >= 1; s /= 2, ++level) t.levels.push_back(Ramp(blocks(s), 17 * level));
  t.mipLevels = static_cast<std::uint8_t>(t.levels.size());
  t.rasterFormat |= raster_format::kMipmaps;
  return t;
}

// One texture of every layout the reader knows, small and of known content: palettes of
// 8 and 4 bits, 32 bits with and without alpha, the 16-bit layouts, luminance, DXT1
// (opaque and with alpha), DXT3, DXT5 (and mipmapped ones), mipmapped 32 bits, and the
// Direct3D 9 formats of plain pixels.
inline TxdBuilder EveryLayout() {
  TxdTexture rgb888 = Rgba32("rgb888", 5, 3);
  rgb888.rasterFormat = raster_format::k888;
  auto dxt = [](const std::string& name, int kind, bool alpha = false) {
    const std::size_t bytes = kind == 1 ? 8 : 16;
    return DxtTexture(name, 8, 8, kind, Ramp(4 * bytes, kind), alpha);
  };
  TxdBuilder txd;
  txd.Add(Pal8("pal8", 6, 4)).Add(Pal4("pal4", 5, 3)).Add(Rgba32("rgba", 5, 3)).Add(rgb888);
  txd.Add(Rgb16("r565", 3, 3))
      .Add(Rgb16("r1555", 3, 3, raster_format::k1555))
      .Add(Rgb16("r4444", 3, 3, raster_format::k4444));
  txd.Add(Lum8Texture("grey", 3, 2, Ramp(6, 40)));
  txd.Add(dxt("dxt1", 1)).Add(dxt("dxt1a", 1, true)).Add(dxt("dxt3", 3)).Add(dxt("dxt5", 5));
  txd.Add(MipmappedDxt("mipdxt1", 16, 1)).Add(MipmappedDxt("mipdxt5", 16, 5)).Add(Mipmapped("mip", 8, 4));
  txd.Add(Direct3D9Texture("a8l8", 3, 2, 51, 16, Ramp(12, 90)));
  txd.Add(Direct3D9Texture("a8", 3, 2, 28, 8, Ramp(6, 30)));
  txd.Add(Direct3D9Texture("a4l4", 3, 2, 52, 8, Ramp(6, 30)));
  txd.Add(Direct3D9Texture("l16", 3, 2, 81, 16, Ramp(12, 30), false));
  txd.Add(Direct3D9Texture("332", 3, 2, 27, 8, Ramp(6, 30), false));
  txd.Add(Direct3D9Texture("8332", 3, 2, 29, 16, Ramp(12, 30)));
  txd.Add(Direct3D9Texture("x444", 3, 2, 30, 16, Ramp(12, 30), false));
  return txd;
}

}  // namespace pictorn::test
