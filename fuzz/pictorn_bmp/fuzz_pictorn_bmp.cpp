// The BMP reader on arbitrary bytes: it either refuses them as not valid or yields a
// picture that the writer and the reader carry through unchanged; the scaling of an
// import then works on that picture at any small target size.
#include <cstdint>
#include <cstdlib>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/scale.h"
#include "platform/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictorn::Picture24 picture;
  try {
    picture = pictorn::DecodeBmp(data, size);
  } catch (const platform::PictureError&) {
    return 0;
  }
  if (picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 3) std::abort();
  std::vector<std::uint8_t> written = pictorn::EncodeBmp24(picture);
  if (!(pictorn::DecodeBmp(written.data(), written.size()) == picture)) std::abort();
  if (size > 0 && picture.Width * static_cast<std::int64_t>(picture.Height) <= 1 << 16) {
    const int w = 1 + data[0] % 19, h = 1 + data[size - 1] % 23;
    pictorn::Picture24 scaled = pictorn::ScalePicture(picture, w, h);
    if (scaled.Width != w || scaled.Height != h) std::abort();
  }
  return 0;
}
