// Builds texture dictionaries in the game's PC layout, in memory: the dictionary chunk
// with its count, one texture chunk per texture (struct with platform, filter flags,
// names, raster format, size, descriptor and raster levels, then an empty extension),
// and the dictionary's closing extension. The sample generator, the tests, the
// benchmarks and the fuzz seeds all make their files with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictorn {

// Raster format values (the pixel layout in bits 8 to 11, flags above).
namespace raster_format {
constexpr std::uint32_t k1555 = 0x0100;
constexpr std::uint32_t k565 = 0x0200;
constexpr std::uint32_t k4444 = 0x0300;
constexpr std::uint32_t k8888 = 0x0500;
constexpr std::uint32_t k888 = 0x0600;
constexpr std::uint32_t k555 = 0x0A00;
constexpr std::uint32_t kPal8 = 0x2000;
constexpr std::uint32_t kMipmaps = 0x8000;
}  // namespace raster_format

struct TxdTexture {
  std::string name;  // up to 32 bytes; exactly 32 leaves the field without a NUL
  std::string nameTail;  // bytes written after the name's NUL, inside the 32-byte field
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 32;  // 8, 16 or 32
  std::uint8_t mipLevels = 1;
  std::uint8_t compression = 0;
  std::uint32_t rasterFormat = raster_format::k8888;
  std::vector<std::uint8_t> palette;  // 1024 bytes R, G, B, A for depth 8
  // One vector of raw bytes per level, written behind its 4-byte size field.
  std::vector<std::vector<std::uint8_t>> levels;

  std::uint32_t Descriptor() const {
    return depth | (static_cast<std::uint32_t>(mipLevels) << 8) | (4u << 16) |
           (static_cast<std::uint32_t>(compression) << 24);
  }
};

// Convenience makers of the three known kinds from pixel data.
TxdTexture Palette8Texture(std::string name, int width, int height, std::vector<std::uint8_t> palette_rgba,
                           std::vector<std::uint8_t> indices);
// bgra: width * height * 4 bytes, B, G, R, A.
TxdTexture Bgra32Texture(std::string name, int width, int height, std::vector<std::uint8_t> bgra);
// pixels: width * height values in the given layout (raster_format::k565 etc.).
TxdTexture Texture16(std::string name, int width, int height, std::uint32_t format,
                     const std::vector<std::uint16_t>& pixels);
// A 32-bit texture with its full chain of mipmap levels (an unknown kind to the reader).
TxdTexture MipmappedTexture(std::string name, int width, int height, const std::vector<std::uint8_t>& bgra);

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
  const std::vector<TxdTexture>& textures() const { return textures_; }

  std::vector<std::uint8_t> Build() const;
  // Position of texture i's record inside Build()'s bytes.
  std::vector<std::int64_t> RecordPositions() const;
  void WriteTo(const std::string& path) const;

 private:
  std::vector<TxdTexture> textures_;
  std::int32_t count_ = 0;
  bool hasCount_ = false;
};

}  // namespace pictorn
