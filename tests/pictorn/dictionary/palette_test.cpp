// The palette rebuilding of 8-bit imports: the palette in order of first use, the
// indices, the 256-entry limit, and its agreement with the plain two-pass algorithm.
#include "pictorn/dictionary/palette.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/picture_fixtures.h"
#include "tests/support/reference_rebuild.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::RebuildPalette;
using pictorn::RebuiltPalette;

// An old palette whose entry i is (i, 255 - i, i / 2, alpha(i)).
Bytes OldPalette(const std::function<std::uint8_t(int)>& alpha) {
  Bytes palette(1024);
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = static_cast<std::uint8_t>(i);
    palette[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    palette[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
    palette[4 * i + 3] = alpha(i);
  }
  return palette;
}

Bytes Entries(const RebuiltPalette& rebuilt) {
  return Bytes(rebuilt.Palette.begin(), rebuilt.Palette.begin() + 4 * rebuilt.Count);
}

TEST(PaletteRebuilding, TextureImportListsColoursInOrderOfFirstUse) {
  // Every old entry shows alpha 255; the picture's top row is red, blue, its bottom row
  // red, green.
  Bytes palette = OldPalette([](int) { return 255; });
  Bytes indices = {9, 3, 200, 9};
  Picture24 picture = MakePicture(2, 2, {0xFF0000, 0x0000FF, 0xFF0000, 0x00FF00});
  RebuiltPalette rebuilt;
  ASSERT_TRUE(RebuildPalette(palette.data(), indices.data(), picture, false, rebuilt));
  EXPECT_EQ(rebuilt.Count, 3);
  EXPECT_EQ(Entries(rebuilt), (Bytes{255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255}));
  EXPECT_EQ(rebuilt.Indices, (Bytes{0, 1, 0, 2}));
  EXPECT_TRUE(std::all_of(rebuilt.Palette.begin() + 12, rebuilt.Palette.end(), [](auto b) { return b == 0; }));
}

TEST(PaletteRebuilding, TextureImportKeepsEachPixelsOldAlpha) {
  Bytes palette = OldPalette([](int i) { return i == 1 ? 0 : 255; });
  Bytes indices = {1, 2};
  Picture24 picture = MakePicture(2, 1, {0x123456, 0x123456});
  RebuiltPalette rebuilt;
  ASSERT_TRUE(RebuildPalette(palette.data(), indices.data(), picture, false, rebuilt));
  // One colour at two alpha levels: two entries.
  EXPECT_EQ(Entries(rebuilt), (Bytes{0x12, 0x34, 0x56, 0, 0x12, 0x34, 0x56, 255}));
  EXPECT_EQ(rebuilt.Indices, (Bytes{0, 1}));
}

TEST(PaletteRebuilding, AlphaImportOfAUniformGreyKeepsEachDistinctOldColourOnce) {
  Bytes palette = OldPalette([](int i) { return static_cast<std::uint8_t>(i); });
  // Entries 4 and 5 share their colour but not their alpha: with one grey they merge.
  palette[4 * 5] = 4, palette[4 * 5 + 1] = 251, palette[4 * 5 + 2] = 2;
  Bytes indices = {7, 4, 5, 7, 9, 4};
  Picture24 picture = MakePicture(3, 2, std::vector<std::uint32_t>(6, Rgb(90, 100, 110)));
  RebuiltPalette rebuilt;
  ASSERT_TRUE(RebuildPalette(palette.data(), indices.data(), picture, true, rebuilt));
  EXPECT_EQ(Entries(rebuilt), (Bytes{7, 248, 3, 100, 4, 251, 2, 100, 9, 246, 4, 100}));
  EXPECT_EQ(rebuilt.Indices, (Bytes{0, 1, 1, 0, 2, 1}));
}

TEST(PaletteRebuilding, GreyValueDropsTheRemainder) {
  const std::uint8_t cases[][4] = {{255, 0, 0, 85}, {255, 255, 255, 255}, {1, 1, 0, 0}, {0, 0, 0, 0}, {2, 2, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(pictorn::GreyValue(c), c[3]);
}

// A picture of n distinct colours on a texture of one alpha level.
Picture24 DistinctPicture(int n) {
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < n; ++i) colours.push_back(Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7));
  return MakePicture(n, 1, colours);
}

TEST(PaletteRebuilding, TwoHundredFiftySixCombinationsFillThePalette) {
  Bytes palette = OldPalette([](int) { return 255; });
  Bytes indices(256, 0);
  RebuiltPalette rebuilt;
  ASSERT_TRUE(RebuildPalette(palette.data(), indices.data(), DistinctPicture(256), false, rebuilt));
  EXPECT_EQ(rebuilt.Count, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rebuilt.Indices[static_cast<std::size_t>(i)], i);
}

TEST(PaletteRebuilding, TheTwoHundredFiftySeventhCombinationOverflows) {
  Bytes palette = OldPalette([](int) { return 255; });
  Bytes indices(257, 0);
  RebuiltPalette rebuilt;
  EXPECT_FALSE(RebuildPalette(palette.data(), indices.data(), DistinctPicture(257), false, rebuilt));
}

TEST(PaletteRebuilding, EmptyTextureGivesAnEmptyPalette) {
  Bytes palette = OldPalette([](int) { return 255; });
  RebuiltPalette rebuilt;
  ASSERT_TRUE(RebuildPalette(palette.data(), nullptr, Picture24(0, 0), false, rebuilt));
  EXPECT_EQ(rebuilt.Count, 0);
  EXPECT_TRUE(rebuilt.Indices.empty());
}

// Random textures and pictures drawn from small colour sets, some of them beyond 256
// combinations: the hashed rebuilding and the plain one agree on every case.
TEST(PaletteRebuilding, AgreesWithThePlainTwoPassAlgorithm) {
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    const int width = 1 + static_cast<int>(random() % 40), height = 1 + static_cast<int>(random() % 40);
    const bool alpha = random() % 2;
    const unsigned colours = 1 + random() % 400, alphas = 1 + random() % 4, used = 1 + random() % 256;
    Bytes palette(1024);
    for (int i = 0; i < 256; ++i) {
      std::uint32_t c = random() % colours;
      palette[4 * i] = static_cast<std::uint8_t>(c), palette[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
      palette[4 * i + 2] = static_cast<std::uint8_t>(c * 7);
      palette[4 * i + 3] = static_cast<std::uint8_t>((random() % alphas) * 80);
    }
    Bytes indices(static_cast<std::size_t>(width * height));
    for (auto& i : indices) i = static_cast<std::uint8_t>(random() % used);
    Picture24 picture(width, height);
    for (std::size_t p = 0; p < indices.size(); ++p) {
      std::uint32_t c = random() % colours;
      picture.Pixels[3 * p] = static_cast<std::uint8_t>(c * 3);
      picture.Pixels[3 * p + 1] = static_cast<std::uint8_t>(c >> 4);
      picture.Pixels[3 * p + 2] = static_cast<std::uint8_t>(c);
    }
    auto expected = ReferenceRebuild(palette.data(), indices.data(), picture, alpha);
    RebuiltPalette rebuilt;
    const bool ok = RebuildPalette(palette.data(), indices.data(), picture, alpha, rebuilt);
    ASSERT_EQ(ok, expected.has_value()) << "round " << round;
    if (!ok) continue;
    Bytes entries;
    for (const auto& e : expected->entries) entries.insert(entries.end(), e.begin(), e.end());
    ASSERT_EQ(Entries(rebuilt), entries) << "round " << round;
    ASSERT_EQ(rebuilt.Indices, expected->indices) << "round " << round;
  }
}

}  // namespace
}  // namespace picture_test
