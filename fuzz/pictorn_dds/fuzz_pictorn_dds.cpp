// The DDS reader on arbitrary bytes, as an import uses it: it either refuses them as not
// valid or yields levels of the sizes its header names, whose first level decodes into
// colours and alpha of the picture's size, and which the writer carries through
// unchanged.
#include <cstdint>
#include <cstdlib>

#include "pictorn/dictionary/dds.h"
#include "platform/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictorn::DdsImage image;
  try {
    image = pictorn::DecodeDds(data, size);
  } catch (const platform::PictureError&) {
    return 0;
  }
  if (image.Levels.empty() || image.Levels.size() > pictorn::kMaxDdsLevels) std::abort();
  std::size_t total = 0;
  for (std::size_t l = 0; l < image.Levels.size(); ++l) {
    const std::int64_t bytes =
        pictorn::DdsLevelBytes(image.Format, image.BitCount, image.Width, image.Height, static_cast<int>(l));
    if (static_cast<std::int64_t>(image.Levels[l].size()) != bytes) std::abort();
    total += image.Levels[l].size();
  }
  if (total + pictorn::kDdsHeaderBytes > size) std::abort();
  if (image.Width * static_cast<std::int64_t>(image.Height) <= 1 << 20) {
    const pictorn::PictureRgba picture = pictorn::DdsPicture(image);
    if (picture.Colour.Width != image.Width || picture.Colour.Height != image.Height) std::abort();
    if (picture.HasAlpha() && picture.Alpha.Pixels.size() != picture.Colour.Pixels.size()) std::abort();
  }
  const std::vector<std::uint8_t> written = pictorn::EncodeDds(image);
  const pictorn::DdsImage again = pictorn::DecodeDds(written.data(), written.size());
  if (again.Levels != image.Levels || again.Width != image.Width || again.Masks != image.Masks) std::abort();
  return 0;
}
