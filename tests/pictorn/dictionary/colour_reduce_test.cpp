// The reduction to 236 colours through libjpeg.
#include "pictorn/dictionary/colour_reduce.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <cmath>

#include "platform/core/errors.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {
namespace {

using pictorn::ConvertTo256Colours;
using pictorn::Picture24;

// A smooth picture of many colours: a gradient with some noise.
Picture24 Gradient(int width, int height) {
  Picture24 picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
    }
  return picture;
}

TEST(ColourReduction, LeavesAtMost236ColoursAndKeepsTheSize) {
  const std::pair<int, int> sizes[] = {{64, 64}, {33, 17}, {1, 300}, {300, 1}, {1, 1}};
  for (auto [w, h] : sizes) {
    Picture24 picture = Gradient(w, h);
    ConvertTo256Colours(picture);
    EXPECT_EQ(picture.Width, w);
    EXPECT_EQ(picture.Height, h);
    EXPECT_LE(DistinctColours(picture), 236u) << w << "x" << h;
  }
}

TEST(ColourReduction, StaysCloseToThePicture) {
  // Quality 100 and a colour map from the picture's own histogram: a picture of two
  // flat halves keeps its colours within a few levels on average (the dithering moves
  // single pixels further).
  Picture24 picture = MakePicture(16, 16, [] {
    std::vector<std::uint32_t> c(256, 0x204060);
    for (std::size_t i = 128; i < 256; ++i) c[i] = 0xC08040;
    return c;
  }());
  Picture24 reduced = picture;
  ConvertTo256Colours(reduced);
  double total = 0;
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) total += std::abs(reduced.Pixels[i] - picture.Pixels[i]);
  EXPECT_LT(total / static_cast<double>(picture.Pixels.size()), 8.0);
}

TEST(ColourReduction, IsDeterministic) {
  Picture24 a = NoisePicture(50, 40, 99), b = a;
  ConvertTo256Colours(a);
  ConvertTo256Colours(b);
  EXPECT_EQ(a, b);
}

TEST(ColourReduction, LibraryErrorsBecomeJpegErrorsAndLeaveThePicture) {
  struct Case {
    int width, height, code;
  } cases[] = {{0, 4, JERR_EMPTY_IMAGE}, {4, 0, JERR_EMPTY_IMAGE}, {65501, 1, JERR_IMAGE_TOO_BIG}};
  for (const Case& c : cases) {
    Picture24 picture = NoisePicture(c.width, c.height, 3), before = picture;
    try {
      ConvertTo256Colours(picture);
      ADD_FAILURE() << c.width << "x" << c.height << " was encoded";
    } catch (const platform::JpegError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(c.code));
    }
    EXPECT_EQ(picture, before);
  }
}

}  // namespace
}  // namespace picture_test
