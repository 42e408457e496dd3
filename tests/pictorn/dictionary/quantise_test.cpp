// Palettes quantised for an import come out the same on every machine: the quantiser's
// threads do not change them, and entries used alike are ordered by their colour, not
// by the sort of a C library.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if GTA_QUANTISER_OPENMP
#include <omp.h>
#endif

#include "pictorn/dictionary/encode.h"

namespace {

using pictorn::Picture24;
using pictorn::TEncodedRaster;
using pictorn::TLevelPicture;
using pictorn::TRasterKind;
using pictorn::TTexture;

TTexture PaletteTexture(TRasterKind kind, int side, int levels) {
  TTexture t;
  t.Kind = kind;
  t.Width = t.Height = side;
  t.MipLevels = levels;
  return t;
}

// A gradient under noise: thousands of colours, so that the quantiser works on its
// threads both while it clusters and while it remaps.
TLevelPicture NoisyGradient(int side, std::uint32_t seed) {
  std::mt19937 random(seed);
  TLevelPicture level{Picture24(side, side), Picture24(side, side)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::uint8_t* p = level.Colour.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 255 / side ^ (random() & 31));
      p[1] = static_cast<std::uint8_t>(y * 255 / side ^ (random() & 31));
      p[2] = static_cast<std::uint8_t>((x + y) * 127 / side ^ (random() & 63));
      std::fill_n(level.Alpha.Row(y) + 3 * x, 3, static_cast<std::uint8_t>(x < side / 8 ? 0 : 255));
    }
  return level;
}

// How many pixels of all levels use each palette entry.
std::vector<std::uint64_t> Uses(const TEncodedRaster& raster) {
  std::vector<std::uint64_t> uses(static_cast<std::size_t>(raster.Colours));
  for (const auto& level : raster.Levels)
    for (std::uint8_t index : level) {
      EXPECT_LT(index, raster.Colours);
      if (index < raster.Colours) ++uses[index];
    }
  return uses;
}

std::uint32_t Value(const TEncodedRaster& raster, int entry) {
  const std::uint8_t* c = &raster.Palette[4 * static_cast<std::size_t>(entry)];
  return std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | c[3];
}

struct Layout {
  const char* what;
  TRasterKind kind;
  int levels;
};
const Layout kLayouts[] = {
    {"4-bit palette", TRasterKind::rkPalette4, 1},
    {"4-bit palette, mipmapped", TRasterKind::rkPalette4, 4},
    {"8-bit palette, mipmapped", TRasterKind::rkPalette8, 3},
};

// The caller's thread count does not reach the quantiser, and is the caller's again
// afterwards.
TEST(Quantise, TheSameBytesWithAnyNumberOfThreads) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    const TTexture texture = PaletteTexture(layout.kind, 256, layout.levels);
    const std::vector<TLevelPicture> levels = pictorn::MipChain(NoisyGradient(256, 7), layout.levels);
    std::vector<TEncodedRaster> results;
    for (const int threads : {1, 2, 3, 8, 16}) {
#if GTA_QUANTISER_OPENMP
      omp_set_num_threads(threads);
#endif
      results.push_back(pictorn::EncodeRaster(texture, levels));
#if GTA_QUANTISER_OPENMP
      EXPECT_EQ(omp_get_max_threads(), threads);
#endif
      const TEncodedRaster& r = results.back();
      ASSERT_TRUE(r.Reduced);
      EXPECT_EQ(r.Palette, results.front().Palette) << threads << " threads";
      EXPECT_EQ(r.Levels, results.front().Levels) << threads << " threads";
    }
  }
}

// Entries used by more pixels come first; entries used by as many pixels, by their
// colour's value. The pictures are made of more colours than the palette holds, in
// stripes of equal width, so that many entries tie.
TEST(Quantise, EntriesByTheirUseThenByTheirColour) {
  const struct {
    const char* what;
    TRasterKind kind;
    int stripes;
  } cases[] = {
      {"4-bit palette", TRasterKind::rkPalette4, 40},
      {"8-bit palette", TRasterKind::rkPalette8, 320},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int side = 2 * c.stripes;
    TLevelPicture level{Picture24(side, side), Picture24(side, side)};
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int stripe = x / 2;
        std::uint8_t* p = level.Colour.Row(y) + 3 * x;
        p[0] = static_cast<std::uint8_t>(stripe * 251 / c.stripes);
        p[1] = static_cast<std::uint8_t>(255 - stripe * 97 % 256);
        p[2] = static_cast<std::uint8_t>(stripe % 2 ? 200 : 40);
        std::fill_n(level.Alpha.Row(y) + 3 * x, 3, 255);
      }
    const TEncodedRaster r = pictorn::EncodeRaster(PaletteTexture(c.kind, side, 1), {level});
    ASSERT_TRUE(r.Reduced);
    const std::vector<std::uint64_t> uses = Uses(r);
    int ties = 0;
    for (int i = 1; i < r.Colours; ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(uses[i - 1], uses[i]);
      if (uses[i - 1] == uses[i]) {
        ++ties;
        EXPECT_LT(Value(r, i - 1), Value(r, i));
      }
    }
    EXPECT_GT(ties, 0) << "the picture gives no entries used alike";
  }
}

}  // namespace
