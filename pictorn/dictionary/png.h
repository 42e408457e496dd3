// PNG pictures through libpng: the reader takes every PNG the library reads (grey,
// grey with alpha, palette with or without transparency, RGB, RGBA; 1 to 16 bits a
// channel; interlaced or not) and turns it into 8-bit colours and an 8-bit alpha
// channel, the values as stored (no gamma or colour-space conversion, 16-bit channels
// rounded to 8). Every size is checked against fixed limits before anything is
// allocated, and a damaged file is refused with "PNG image is not valid". The writer
// produces one 8-bit RGB or RGBA picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictorn/dictionary/picture.h"

namespace pictorn {

inline constexpr char kPngNotValid[] = "PNG image is not valid";

// A picture with its alpha channel, as PNG and DDS files hold them.
struct PictureRgba {
  Picture24 Colour;
  // The alpha channel as grey levels (red = green = blue = alpha), of the colour's
  // size; without pixels (0 x 0) when the file holds no alpha.
  Picture24 Alpha;
  bool HasAlpha() const { return Alpha.Width != 0 || Alpha.Height != 0; }
  // Whether some pixel's alpha is below 255.
  bool Translucent() const;
};

// The zlib level the writer compresses with. Measured on texture-like pictures
// (bench/pictorn_files), level 4 makes files as small as the library's default (6) or
// smaller, in one half to two thirds of its time; levels 1 to 3 are faster still but
// make files 10 to 15 per cent larger.
inline constexpr int kPngCompressionLevel = 4;

// Decodes a whole PNG file held in memory. Throws platform::PictureError
// ("PNG image is not valid") for anything libpng refuses, and for a picture wider or
// higher than kMaxBmpDimension or of more than kMaxBmpPixels pixels (bmp.h).
PictureRgba DecodePng(const std::uint8_t* data, std::size_t size);

// Reads a PNG file: "Cannot open file PATH" for a file that cannot be opened, else as
// DecodePng (both platform::PictureError).
PictureRgba ReadPngFile(const std::string& path);

// The bytes of an 8-bit PNG of the colours, RGBA with alpha's grey levels as the alpha
// channel when alpha is given (of the colours' size), else RGB; compressed at level
// (0 to 9, -1 the library's default).
std::vector<std::uint8_t> EncodePng(const Picture24& colour, const Picture24* alpha = nullptr,
                                    int level = kPngCompressionLevel);

// Writes EncodePng of the picture to path, creating or replacing the file.
void WritePngFile(const std::string& path, const Picture24& colour, const Picture24* alpha = nullptr);

}  // namespace pictorn
