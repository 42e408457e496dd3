// The exact area-average scaling of an import.
#include "pictorn/dictionary/scale.h"

#include <gtest/gtest.h>

#include "tests/support/picture_fixtures.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::ScalePicture;

struct ScaleCase {
  const char* name;
  int sw, sh;
  std::vector<std::uint32_t> source;
  int tw, th;
  std::vector<std::uint32_t> expected;
};

class Scaling : public testing::TestWithParam<ScaleCase> {};

TEST_P(Scaling, AveragesTheCoveredArea) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(ScalePicture(MakePicture(c.sw, c.sh, c.source), c.tw, c.th), MakePicture(c.tw, c.th, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scaling,
    testing::Values(
        ScaleCase{"SameSizeIsUnchanged", 2, 1, {0x010203, 0xFFFEFD}, 2, 1, {0x010203, 0xFFFEFD}},
        // (1 + 2 + 3 + 4) / 4 = 2.5 rounds up; (10 + 20 + 30 + 41) / 4 = 25.25 rounds down.
        ScaleCase{"FourIntoOne", 2, 2, {0x010A00, 0x021400, 0x031E00, 0x042900}, 1, 1, {0x031900}},
        ScaleCase{"OneIntoNine", 1, 1, {0x7F3355}, 3, 3, std::vector<std::uint32_t>(9, 0x7F3355)},
        // Three into two: the first target pixel is 2/3 of source 0 and 1/3 of source 1.
        ScaleCase{"ThreeIntoTwo", 3, 1, {0x000000, 0x0000FF, 0x00FF00}, 2, 1, {0x000055, 0x00AA55}},
        // Halved across, doubled down.
        ScaleCase{"SqueezedAndStretched", 4, 1, {0x100000, 0x300000, 0x000010, 0x000030}, 2, 2,
                  {0x200000, 0x000020, 0x200000, 0x000020}},
        ScaleCase{"NothingToScaleGivesBlack", 0, 0, {}, 2, 1, {0, 0}},
        ScaleCase{"ToNothing", 2, 2, {1, 2, 3, 4}, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scaling, TextureOfHalfTheWidthAndTwiceTheHeight) {
  // A 128 × 32 picture onto a 64 × 64 texture: each target pixel averages two
  // neighbours of one source row, and every source row gives two target rows.
  Picture24 source = NoisePicture(128, 32, 7);
  Picture24 scaled = ScalePicture(source, 64, 64);
  ASSERT_EQ(scaled.Width, 64);
  ASSERT_EQ(scaled.Height, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) {
        const int a = source.Row(y / 2)[6 * x + c], b = source.Row(y / 2)[6 * x + 3 + c];
        ASSERT_EQ(scaled.Row(y)[3 * x + c], (a + b + 1) / 2) << x << "," << y;
      }
}

TEST(Scaling, UniformPicturesStayUniformAtAnySize) {
  const std::pair<int, int> sizes[][2] = {{{7, 3}, {5, 11}}, {{1, 97}, {64, 1}}, {{300, 200}, {17, 13}}, {{3, 3}, {256, 255}}};
  for (const auto& pair : sizes) {
    auto [sw, sh] = pair[0];
    auto [tw, th] = pair[1];
    Picture24 source = MakePicture(sw, sh, std::vector<std::uint32_t>(static_cast<std::size_t>(sw * sh), 0xC0FFEE));
    EXPECT_EQ(ScalePicture(source, tw, th), MakePicture(tw, th, std::vector<std::uint32_t>(static_cast<std::size_t>(tw * th), 0xC0FFEE)))
        << sw << "x" << sh << " to " << tw << "x" << th;
  }
}

}  // namespace
}  // namespace picture_test
