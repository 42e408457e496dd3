/*
 * Assembles a BMP file in memory from a BmpForm and raw rows. MakeBmp appends headers, masks,
 * colour table and pixels in file order, and uses Put to fill in the numeric header fields. The
 * form's values are not checked against each other, so inconsistent files can be made too.
 */
#include "tests/support/bmp_builder.h"

namespace picture_test {
// Does not grow out, which must already reach at + bytes. Higher bytes of v are dropped: 0x0102 in
// 2 bytes gives 02 01.
void Put(Bytes& out, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes MakeBmp(const BmpForm& form, int width, int height, const std::vector<Bytes>& rows) {
  Bytes out(14 + form.infoSize, 0);
  out[0] = 'B', out[1] = 'M';
  Put(out, 14, form.infoSize, 4);
  // The 12-byte header has 16-bit sizes and no fields for compression or colour count.
  if (form.infoSize == 12) {
    Put(out, 18, static_cast<std::uint32_t>(width), 2);
    Put(out, 20, static_cast<std::uint32_t>(height), 2);
    Put(out, 22, 1, 2);
    Put(out, 24, static_cast<std::uint32_t>(form.bpp), 2);
  } else {
    Put(out, 18, static_cast<std::uint32_t>(width), 4);
    // A negative height marks rows stored top first.
    Put(out, 22, static_cast<std::uint32_t>(form.topDown ? -height : height), 4);
    Put(out, 26, 1, 2);
    Put(out, 28, static_cast<std::uint32_t>(form.bpp), 2);
    Put(out, 30, form.compression, 4);
    Put(out, 46, form.coloursUsed, 4);
    for (std::size_t i = 0; i < form.masks.size(); ++i) {
      // After a 40-byte header each mask needs 4 new bytes; a larger header already has room for
      // them at offset 54.
      if (form.infoSize == 40) out.resize(out.size() + 4);
      Put(out, 54 + 4 * i, form.masks[i], 4);
    }
  }
  // Colours are stored blue first: 0x112233 becomes 33 22 11, with a fourth zero byte except after
  // a 12-byte header.
  for (std::uint32_t c : form.colours) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    if (form.infoSize != 12) out.push_back(0);
  }
  // The pixels start here, which is known only once masks and colours are in.
  Put(out, 10, static_cast<std::uint32_t>(out.size()), 4);
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 9 bytes, stored as 12.
  const std::size_t stride = (static_cast<std::size_t>(width) * form.bpp + 31) / 32 * 4;
  for (int r = 0; r < height; ++r) {
    Bytes row = rows[static_cast<std::size_t>(form.topDown ? r : height - 1 - r)];
    row.resize(stride, 0);
    out.insert(out.end(), row.begin(), row.end());
  }
  Put(out, 2, static_cast<std::uint32_t>(out.size()), 4);
  return out;
}

}  // namespace picture_test
