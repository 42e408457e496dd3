// BMP files made in code, in every form the reader accepts and in damaged ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/picture_fixtures.h"

namespace picture_test {

// How a test BMP file is laid out.
struct BmpForm {
  std::uint32_t infoSize = 40;
  int bpp = 24;
  std::uint32_t compression = 0;
  bool topDown = false;
  std::vector<std::uint32_t> masks;    // R, G, B (, A): after a 40-byte header, or inside a larger one
  std::vector<std::uint32_t> colours;  // colour table as RGB
  std::uint32_t coloursUsed = 0;       // the header field
};

// Writes v as `bytes` little-endian bytes over out[at...].
void Put(Bytes& out, std::size_t at, std::uint32_t v, int bytes);

// A whole BMP file of the form; rows: the raw bytes of each row without padding, top
// row first.
Bytes MakeBmp(const BmpForm& form, int width, int height, const std::vector<Bytes>& rows);

}  // namespace picture_test
