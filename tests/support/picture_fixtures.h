// Small files built in code for the picture tests: texture dictionaries given by their
// raster blocks as the game stores them, pictures of known pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/picture.h"
#include "tests/support/temp_folder.h"

namespace picture_test {

using Bytes = std::vector<std::uint8_t>;

using test_support::TempFolder;

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);

// One texture of a test dictionary: its raster block bytes as they follow the
// descriptor (palette, size field, pixels for the known kinds).
struct TextureSpec {
  std::string name;
  int width = 0;
  int height = 0;
  std::uint32_t descriptor = 0x00040120;
  Bytes raster;
};

inline constexpr std::uint32_t kPalette8 = 0x00040108;
inline constexpr std::uint32_t k16Bit = 0x00040110;
inline constexpr std::uint32_t k32Bit = 0x00040120;

// Raster blocks: palette (256 R, G, B, A entries; shorter input is zero-filled), size
// field, indices; and size field, B, G, R, A pixels.
Bytes Palette8Raster(const Bytes& paletteRgba, const Bytes& indices);
Bytes Raster32(const Bytes& bgra);

// A dictionary file's bytes, made by the dictionary builder, and the index a reader
// makes of it (RasterOffset absolute from base, the dictionary's position inside a
// larger file). Each record's alpha flag is 0.
struct BuiltDictionary {
  Bytes bytes;
  std::vector<pictorn::TTexture> textures;
};
BuiltDictionary BuildDictionary(const std::vector<TextureSpec>& textures, std::int64_t base = 0);

// The dictionary file at path, indexed as the window opens a file of its own.
pictorn::TDictionary OpenDictionary(const std::string& path);
// Texture index of the dictionary that starts at byte base of file, decoded as the viewer
// draws it (its alpha channel when alpha).
pictorn::Picture24 DecodedAt(const std::string& file, std::int64_t base, int index, bool alpha);

// A 24-bit picture from a list of R, G, B triples, rows from the top.
pictorn::Picture24 MakePicture(int width, int height, const std::vector<std::uint32_t>& rgb);
inline std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
// A picture of pseudo-random pixels (a fixed generator: the same seed, the same picture).
pictorn::Picture24 NoisePicture(int width, int height, std::uint32_t seed);
// Number of distinct colours of a picture.
std::size_t DistinctColours(const pictorn::Picture24& picture);

}  // namespace picture_test
