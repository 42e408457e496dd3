// DDS pictures: the 128-byte header (the "DDS " magic and the 124-byte header with its
// pixel format) and the levels after it, each a whole number of rows. The reader takes
// DXT1, DXT3 and DXT5 blocks and uncompressed pixels of 8, 16, 24 or 32 bits given by
// channel masks (RGB with or without alpha, luminance, alpha alone), with their mipmap
// levels; it refuses cube maps, volumes, the DX10 extension header and every other
// four-character code, and every header whose sizes the file cannot hold, with "DDS
// image is not valid" before anything is allocated. The writer produces the same
// layout: a DXT texture's blocks as they are, other textures as 32-bit A8R8G8B8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictorn/dictionary/png.h"

namespace pictorn {

inline constexpr char kDdsNotValid[] = "DDS image is not valid";

// Bytes of the magic and the header in front of the first level.
inline constexpr std::size_t kDdsHeaderBytes = 128;
// The most levels a DDS holds: one for each halving of 65535 down to 1.
inline constexpr int kMaxDdsLevels = 16;

enum class DdsFormat : std::uint8_t { kDxt1, kDxt3, kDxt5, kPlain };

struct DdsImage {
  int Width = 0;
  int Height = 0;
  DdsFormat Format = DdsFormat::kPlain;
  // Uncompressed pixels: bits a pixel (8, 16, 24 or 32) and the masks of red, green,
  // blue and alpha in the pixel's little-endian value (a luminance file has its grey in
  // the red mask; a mask of 0 is a channel the file does not hold).
  int BitCount = 0;
  std::array<std::uint32_t, 4> Masks{};
  bool Luminance = false;
  // Each level's bytes, the first of Width x Height, each after it halved (down to 1).
  std::vector<std::vector<std::uint8_t>> Levels;

  // Uncompressed B, G, R, A bytes a pixel, as 32-bit textures store them.
  bool IsBgra32() const;
};

// Bytes of level `level` of a DDS of width x height in the format (bitCount for kPlain).
std::int64_t DdsLevelBytes(DdsFormat format, int bitCount, std::int64_t width, std::int64_t height, int level);

// Reads the header and slices the levels of a whole DDS file held in memory. Throws
// platform::PictureError ("DDS image is not valid") for anything it does not accept.
DdsImage DecodeDds(const std::uint8_t* data, std::size_t size);

// Reads a DDS file: "Cannot open file PATH" for a file that cannot be opened, else as
// DecodeDds (both platform::PictureError).
DdsImage ReadDdsFile(const std::string& path);

// The first level as a picture with its alpha: DXT through libsquish (every DXT file has
// an alpha channel; DXT1's is clear only in three-colour blocks using index 3),
// uncompressed pixels by their masks, each channel widened to 8 bits (colours black for
// a file of alpha alone; alpha only where the file has an alpha mask).
PictureRgba DdsPicture(const DdsImage& image);

// The bytes of a DDS file of the image: its header and its levels as they are.
std::vector<std::uint8_t> EncodeDds(const DdsImage& image);

// An image of 32-bit A8R8G8B8 pixels (levels of B, G, R, A bytes).
DdsImage Bgra32Dds(int width, int height, std::vector<std::vector<std::uint8_t>> levels);

}  // namespace pictorn
