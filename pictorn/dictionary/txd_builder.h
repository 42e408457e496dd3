// Builds texture dictionaries in the games' PC layouts, in memory: the dictionary chunk
// with its count (or a 16-bit count and a device id), one texture chunk per texture
// (struct with platform, filter flags, names, raster format, alpha flag or Direct3D
// format, size, descriptor, palette and raster levels, then an extension that may hold
// plugin data), and the dictionary's closing extension. The sample generator, the tests, the
// benchmarks and the fuzz seeds all make their files with it, through the one dictionary
// writer (txd_writer.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/txd_writer.h"

namespace pictorn {

// Convenience makers of the three known kinds from pixel data.
TxdTexture Palette8Texture(std::string name, int width, int height, std::vector<std::uint8_t> palette_rgba,
                           std::vector<std::uint8_t> indices);
// bgra: width * height * 4 bytes, B, G, R, A.
TxdTexture Bgra32Texture(std::string name, int width, int height, std::vector<std::uint8_t> bgra);
// pixels: width * height values in the given layout (raster_format::k565 etc.).
TxdTexture Texture16(std::string name, int width, int height, std::uint32_t format,
                     const std::vector<std::uint16_t>& pixels);
// A 32-bit texture with its full chain of mipmap levels, each smaller level every second
// pixel of every second row of the one before.
TxdTexture MipmappedTexture(std::string name, int width, int height, const std::vector<std::uint8_t>& bgra);
// A 4-bit palette texture as the PC games store it: 32 palette entries (shorter input is
// zero-filled), one index byte a pixel; depth 8 as real files have it.
TxdTexture Palette4Texture(std::string name, int width, int height, std::vector<std::uint8_t> palette_rgba,
                           std::vector<std::uint8_t> indices);
// A luminance texture: one grey byte a pixel.
TxdTexture Lum8Texture(std::string name, int width, int height, std::vector<std::uint8_t> grey);
// A DXT texture (dxt 1, 3 or 5) of the given blocks, stored as Direct3D 8 records do:
// compression byte = dxt, depth 16; DXT1 with alpha gets raster format 1555 and the alpha flag.
TxdTexture DxtTexture(std::string name, int width, int height, int dxt, std::vector<std::uint8_t> blocks,
                      bool alpha = false);
// The same texture as a Direct3D 9 record (platform 9, its Direct3D format in the field
// after the raster format: "DXTn" for compressed ones, and the alpha flag in bit 0 of the
// compression byte).
TxdTexture AsDirect3D9(TxdTexture texture);
// The same texture with the rows of every level padded to a multiple of 4 bytes, as the
// games store the small levels of palette and uncompressed rasters (a 2 x 2 level of one
// byte a pixel takes 8 bytes, a 1 x 1 level 4), the padding bytes `fill`. The levels
// must be tight rows of pixels (not DXT blocks): one byte a pixel for a palette, else
// depth / 8.
TxdTexture WithPaddedRows(TxdTexture texture, std::uint8_t fill = 0);
// A Direct3D 9 record of one level in a numeric Direct3D format (51 A8L8, 28 A8, ...),
// as San Andreas stores the formats that have no raster format of their own: the given
// raster format (none by default), the depth, and the alpha flag in bit 0 of the
// compression byte when alpha is set.
TxdTexture Direct3D9Texture(std::string name, int width, int height, std::uint32_t d3dFormat, std::uint8_t depth,
                            std::vector<std::uint8_t> pixels, bool alpha = true, std::uint32_t rasterFormat = 0);
// A plugin chunk (type, 4 bytes of data) as real files carry in a texture's extension.
std::vector<std::uint8_t> PluginChunk(std::uint32_t type, std::uint32_t value);

class TxdBuilder {
 public:
  TxdBuilder& Add(TxdTexture texture) {
    textures_.push_back(std::move(texture));
    return *this;
  }
  // Writes this value in place of the real count (a negative or too large one).
  TxdBuilder& CountOverride(std::int32_t count) {
    count_ = count;
    hasCount_ = true;
    return *this;
  }
  // Writes the count as 16 bits followed by this 16-bit device id, as later games do.
  TxdBuilder& DeviceId(std::uint16_t device) {
    device_ = device;
    return *this;
  }
  // Stamps every chunk header with this library id (the plain version 0x310 by default).
  TxdBuilder& Version(std::uint32_t version) {
    version_ = version;
    return *this;
  }
  const std::vector<TxdTexture>& textures() const { return textures_; }

  std::vector<std::uint8_t> Build() const;
  // Position of texture i's record inside Build()'s bytes.
  std::vector<std::int64_t> RecordPositions() const;
  void WriteTo(const std::string& path) const;

 private:
  std::vector<TxdTexture> textures_;
  std::int32_t count_ = 0;
  bool hasCount_ = false;
  std::uint16_t device_ = 0;
  std::uint32_t version_ = library_id::kPlain;
};

}  // namespace pictorn
