/*
 * Builds texture dictionaries and pictures in memory for tests, and reads dictionaries back
 * through the program's own reader and decoder. The raster helpers make the pixel blocks,
 * BuildDictionary packs them into file bytes with a matching index, and those bytes have to be on
 * disk before OpenDictionary or DecodedAt can read them by path. The functions keep no state
 * between calls.
 */
#include "tests/support/picture_fixtures.h"

#include <random>
#include <set>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/txd_builder.h"
#include "pictorn/dictionary/txd_reader.h"

namespace picture_test {
namespace {

// Low byte first: 1024 (0x400) is stored as 00 04 00 00.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

pictorn::TDictionary OpenDictionary(const std::string& path) {
  pictorn::TDictionary d;
  pictorn::SetDictionaryFile(d, path);
  pictorn::ReadDictionary(d);
  return d;
}

pictorn::Picture24 DecodedAt(const std::string& file, std::int64_t base, int index, bool alpha) {
  pictorn::TDictionary d;
  d.FileName = file;
  d.BaseOffset = base;
  pictorn::ReadDictionary(d);
  pictorn::Picture24 p;
  // A bad index throws std::out_of_range from at(), negative ones included, since the cast makes
  // them huge.
  pictorn::DecodeTexture(file, d.Textures.at(static_cast<std::size_t>(index)), alpha, p);
  return p;
}

Bytes ReadAll(const std::string& path) {
  const std::string bytes = test_support::ReadFileBytes(path);
  return Bytes(bytes.begin(), bytes.end());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  test_support::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

Bytes Palette8Raster(const Bytes& paletteRgba, const Bytes& indices) {
  Bytes out(paletteRgba);
  // Also cuts a longer palette, so the size field lands at offset 1024 (256 entries of 4 bytes)
  // whatever the input.
  out.resize(1024, 0);
  Put32(out, static_cast<std::uint32_t>(indices.size()));
  out.insert(out.end(), indices.begin(), indices.end());
  return out;
}

Bytes Raster32(const Bytes& bgra) {
  Bytes out;
  Put32(out, static_cast<std::uint32_t>(bgra.size()));
  out.insert(out.end(), bgra.begin(), bgra.end());
  return out;
}

BuiltDictionary BuildDictionary(const std::vector<TextureSpec>& textures, std::int64_t base) {
  pictorn::TxdBuilder txd;
  for (const TextureSpec& spec : textures) {
    pictorn::TxdTexture t;
    t.name = spec.name;
    t.width = static_cast<std::uint16_t>(spec.width);
    t.height = static_cast<std::uint16_t>(spec.height);
    // The descriptor packs several fields: 0x00040108 gives depth 8, one mip level and compression
    // 0; bits 16 to 23 (04 here) are not used.
    t.depth = static_cast<std::uint8_t>(spec.descriptor);
    t.mipLevels = static_cast<std::uint8_t>(spec.descriptor >> 8);
    t.compression = static_cast<std::uint8_t>(spec.descriptor >> 24);
    // 8888, with the 8-bit palette flag for 8-bit textures.
    t.rasterFormat = (spec.descriptor & 0xFF) == 8 ? 0x2500 : 0x0500;
    t.alphaOrFormat = 0;
    // The raster block as given, palette and size fields included.
    t.palette = spec.raster;
    txd.Add(std::move(t));
  }
  BuiltDictionary built;
  built.bytes = txd.Build();
  for (const std::int64_t record : txd.RecordPositions()) {
    pictorn::TTexture texture;
    pictorn::DecodeTextureRecord(built.bytes.data() + record, texture);
    // Record positions count from the dictionary's start, so base is added: base 2048 and record
    // 28 give 2048 + 28 + 112 = 2188.
    texture.RasterOffset = base + record + 12 + 12 + 88;  // after the two chunk headers and the descriptor
    built.textures.push_back(texture);
  }
  return built;
}

pictorn::Picture24 MakePicture(int width, int height, const std::vector<std::uint32_t>& rgb) {
  pictorn::Picture24 picture(width, height);
  // Stops at the shorter of list and picture: surplus colours are dropped, and pixels without one
  // keep their initial value.
  for (std::size_t i = 0; i < rgb.size() && i * 3 < picture.Pixels.size(); ++i) {
    picture.Pixels[3 * i] = static_cast<std::uint8_t>(rgb[i] >> 16);
    picture.Pixels[3 * i + 1] = static_cast<std::uint8_t>(rgb[i] >> 8);
    picture.Pixels[3 * i + 2] = static_cast<std::uint8_t>(rgb[i]);
  }
  return picture;
}

pictorn::Picture24 NoisePicture(int width, int height, std::uint32_t seed) {
  pictorn::Picture24 picture(width, height);
  std::mt19937 random(seed);
  for (auto& byte : picture.Pixels) byte = static_cast<std::uint8_t>(random());
  return picture;
}

std::size_t DistinctColours(const pictorn::Picture24& picture) {
  std::set<std::uint32_t> colours;
  // Packing a pixel into one number lets the set drop repeats.
  for (std::size_t i = 0; i + 2 < picture.Pixels.size(); i += 3)
    colours.insert(Rgb(picture.Pixels[i], picture.Pixels[i + 1], picture.Pixels[i + 2]));
  return colours.size();
}

}  // namespace picture_test
