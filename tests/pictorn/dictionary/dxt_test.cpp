// DXT blocks: the block decoder gives libsquish's bytes for every kind of block, the
// picture decoder cuts them to the texture's size in both views, and the compressor gives
// libsquish's image bytes on any number of threads.
#include <gtest/gtest.h>

#include <squish.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/dxt_block.h"
#include "pictorn/dictionary/encode.h"

namespace pictorn {
namespace {

struct Kind {
  TRasterKind kind;
  int flags;
  const char* name;
};
constexpr Kind kKinds[] = {{TRasterKind::rkDxt1, squish::kDxt1, "DXT1"},
                           {TRasterKind::rkDxt3, squish::kDxt3, "DXT3"},
                           {TRasterKind::rkDxt5, squish::kDxt5, "DXT5"}};

void ExpectSameAsLibsquish(const std::uint8_t* block, const Kind& kind) {
  std::uint8_t ours[64], theirs[64];
  DecodeDxtBlock(block, kind.kind, ours);
  squish::Decompress(theirs, block, kind.flags);
  if (std::memcmp(ours, theirs, sizeof ours) != 0) {
    std::vector<int> bytes(block, block + DxtBlockBytes(kind.kind));
    ADD_FAILURE() << kind.name << " block " << ::testing::PrintToString(bytes);
  }
}

// Every colour end as colour 0, with a colour 1 below, equal and above it (DXT1's four
// and three-colour modes, and the equal ends that are three-colour too), under index
// words that use every index; the alpha half random.
TEST(DxtBlock, ColourHalfIsLibsquishsForEveryEndOrdering) {
  std::mt19937 random(24);
  const std::uint32_t indexWords[] = {0x00000000u, 0xFFFFFFFFu, 0xE4E4E4E4u, 0x1B1B1B1Bu};
  for (const Kind& kind : kKinds) {
    const int colourAt = kind.kind == TRasterKind::rkDxt1 ? 0 : 8;
    for (unsigned c0 = 0; c0 < 65536; ++c0) {
      const unsigned below = c0 == 0 ? 0 : random() % c0;
      const unsigned above = c0 == 65535 ? 65535 : c0 + 1 + random() % (65535 - c0);
      for (const unsigned c1 : {below, c0, above}) {
        std::uint8_t block[16];
        for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
        block[colourAt] = static_cast<std::uint8_t>(c0), block[colourAt + 1] = static_cast<std::uint8_t>(c0 >> 8);
        block[colourAt + 2] = static_cast<std::uint8_t>(c1), block[colourAt + 3] = static_cast<std::uint8_t>(c1 >> 8);
        const std::uint32_t indices = c0 % 5 == 4 ? static_cast<std::uint32_t>(random()) : indexWords[c0 % 4];
        std::memcpy(block + colourAt + 4, &indices, 4);
        ExpectSameAsLibsquish(block, kind);
        if (HasFailure()) return;
      }
    }
  }
}

// Every pair of DXT5 alpha ends (six values between them, or four with 0 and 255), and
// DXT3's explicit alphas, under random indices and a random colour half.
TEST(DxtBlock, AlphaHalfIsLibsquishsForEveryEndPair) {
  std::mt19937 random(5);
  for (unsigned a0 = 0; a0 < 256; ++a0)
    for (unsigned a1 = 0; a1 < 256; ++a1) {
      std::uint8_t block[16];
      for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
      ExpectSameAsLibsquish(block, kKinds[1]);
      block[0] = static_cast<std::uint8_t>(a0), block[1] = static_cast<std::uint8_t>(a1);
      ExpectSameAsLibsquish(block, kKinds[2]);
      if (HasFailure()) return;
    }
}

// Random rasters of sides that are and are not multiples of 4, decoded as a texture:
// each pixel is its block's, as libsquish decodes the whole image, in the texture view
// (R, G, B) and the alpha view (A as grey).
TEST(DxtBlock, PicturesAreLibsquishsImageCutToTheirSize) {
  std::mt19937 random(3);
  const int sides[][2] = {{1, 1}, {3, 2}, {4, 4}, {6, 5}, {13, 8}, {32, 17}};
  for (const Kind& kind : kKinds)
    for (const auto& side : sides) {
      const int width = side[0], height = side[1];
      SCOPED_TRACE(::testing::Message() << kind.name << " " << width << "x" << height);
      const std::size_t blocks = static_cast<std::size_t>((width + 3) / 4) * ((height + 3) / 4);
      std::vector<std::uint8_t> raster(4 + blocks * DxtBlockBytes(kind.kind));
      for (std::size_t i = 4; i < raster.size(); ++i) raster[i] = static_cast<std::uint8_t>(random());
      const std::uint32_t size = static_cast<std::uint32_t>(raster.size() - 4);
      std::memcpy(raster.data(), &size, 4);
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
      squish::DecompressImage(rgba.data(), width, height, raster.data() + 4, kind.flags);
      TTexture texture;
      texture.Kind = kind.kind;
      texture.Width = width;
      texture.Height = height;
      for (const bool alpha : {false, true}) {
        Picture24 picture;
        DecodeRasterBlock(raster.data(), raster.size(), texture, alpha, picture);
        ASSERT_EQ(picture.Width, width);
        ASSERT_EQ(picture.Height, height);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const std::uint8_t* want = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const std::uint8_t* got = picture.Row(y) + 3 * x;
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(got[c], alpha ? want[3] : want[c]) << (alpha ? "alpha" : "texture") << " at " << x << "," << y;
          }
      }
    }
}

// Levels of odd sizes and levels large enough to be shared out: the blocks are
// libsquish's image call's (cluster fit), whatever the number of threads, DXT1 forced
// opaque as of alpha 255.
TEST(DxtCompress, SameBytesAsLibsquishsImageOnAnyNumberOfThreads) {
  std::mt19937 random(7);
  const int sides[][2] = {{1, 1}, {3, 5}, {6, 5}, {17, 9}, {128, 64}, {130, 67}, {1, 300}};
  std::vector<std::vector<std::uint8_t>> pixels;
  std::vector<TRgbaLevel> levels;
  for (const auto& side : sides) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side[0]) * side[1] * 4);
    // Smooth colours with noise and alpha on either side of 128, as a picture has.
    for (std::size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = static_cast<std::uint8_t>((i / 4) % 251 + random() % 5 + (i % 4 == 3 ? random() % 200 : 0));
    pixels.push_back(std::move(rgba));
  }
  for (std::size_t l = 0; l < pixels.size(); ++l) levels.push_back({pixels[l].data(), sides[l][0], sides[l][1]});
  for (const Kind& kind : kKinds)
    for (const bool opaque : {false, true}) {
      if (opaque && kind.kind != TRasterKind::rkDxt1) continue;
      SCOPED_TRACE(::testing::Message() << kind.name << (opaque ? " opaque" : ""));
      std::vector<std::vector<std::uint8_t>> expected;
      for (std::size_t l = 0; l < levels.size(); ++l) {
        std::vector<std::uint8_t> rgba = pixels[l];
        if (opaque)
          for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        expected.emplace_back(
            static_cast<std::size_t>(squish::GetStorageRequirements(levels[l].Width, levels[l].Height, kind.flags)));
        squish::CompressImage(rgba.data(), levels[l].Width, levels[l].Height, expected.back().data(),
                              kind.flags | squish::kColourClusterFit);
      }
      for (const int threads : {1, 2, 3, 16}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        EXPECT_EQ(CompressDxtLevels(levels, kind.kind, opaque, threads), expected);
      }
    }
}

}  // namespace
}  // namespace pictorn
