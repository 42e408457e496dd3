// The PNG reader on arbitrary bytes, as an import uses it: it either refuses them as not
// valid or yields colours and an alpha channel of one size that the writer and the
// reader carry through unchanged; the scaling of an import then works on both.
#include <cstdint>
#include <cstdlib>

#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/scale.h"
#include "platform/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A tiny file may claim a picture of the reader's largest size, which it decodes
  // whole: such claims are left out, so that a run keeps to the fuzzer's memory.
  if (size >= 24) {
    const std::uint32_t w =
        (std::uint32_t{data[16]} << 24) | (std::uint32_t{data[17]} << 16) | (std::uint32_t{data[18]} << 8) | data[19];
    const std::uint32_t h =
        (std::uint32_t{data[20]} << 24) | (std::uint32_t{data[21]} << 16) | (std::uint32_t{data[22]} << 8) | data[23];
    if (std::uint64_t{w} * h > (1u << 18)) return 0;
  }
  pictorn::PictureRgba picture;
  try {
    picture = pictorn::DecodePng(data, size);
  } catch (const platform::PictureError&) {
    return 0;
  }
  const pictorn::Picture24& colour = picture.Colour;
  if (colour.Pixels.size() != static_cast<std::size_t>(colour.Width) * colour.Height * 3) std::abort();
  if (picture.HasAlpha() && (picture.Alpha.Width != colour.Width || picture.Alpha.Height != colour.Height))
    std::abort();
  if (colour.Width == 0 || colour.Height == 0) std::abort();  // libpng refuses pictures without pixels
  const std::vector<std::uint8_t> written =
      pictorn::EncodePng(colour, picture.HasAlpha() ? &picture.Alpha : nullptr, 1);
  const pictorn::PictureRgba again = pictorn::DecodePng(written.data(), written.size());
  if (!(again.Colour == colour) || !(again.Alpha == picture.Alpha)) std::abort();
  if (colour.Width * static_cast<std::int64_t>(colour.Height) <= 1 << 16) {
    const int w = 1 + data[0] % 19, h = 1 + data[size - 1] % 23;
    if (pictorn::ScalePicture(colour, w, h).Width != w) std::abort();
    if (picture.HasAlpha() && pictorn::ScalePicture(picture.Alpha, w, h).Height != h) std::abort();
  }
  return 0;
}
