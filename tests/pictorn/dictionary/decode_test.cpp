#include <gtest/gtest.h>

#include <cstring>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

using test::TempDir;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

Rgb At(const Picture24& p, int x, int y) {
  const std::uint8_t* px = p.Row(y) + 3 * x;
  return {px[0], px[1], px[2]};
}

// Writes the dictionary, indexes it and decodes texture `index`.
Picture24 Decode(const TempDir& dir, const TxdBuilder& txd, std::size_t index, bool alpha) {
  TDictionary d;
  SetDictionaryFile(d, dir.Write("d.txd", txd));
  ReadDictionary(d);
  Picture24 picture;
  DecodeTexture(d.FileName, d.Textures.at(index), alpha, picture);
  return picture;
}

TEST(Decode, PaletteAnd32BitPixelsByView) {
  TempDir dir;
  std::vector<std::uint8_t> palette(1024);
  palette[28] = 10, palette[29] = 20, palette[30] = 30, palette[31] = 40;  // entry 7
  palette[0] = 1, palette[1] = 2, palette[2] = 3, palette[3] = 4;          // entry 0
  TxdBuilder txd;
  txd.Add(Palette8Texture("pal", 2, 1, palette, {7, 0}));
  txd.Add(Bgra32Texture("rgba", 2, 1, {10, 20, 30, 40, 0, 0, 255, 128}));
  struct Case {
    std::size_t texture;
    bool alpha;
    Rgb first, second;
  };
  const Case cases[] = {
      {0, false, {10, 20, 30}, {1, 2, 3}},
      {0, true, {40, 40, 40}, {4, 4, 4}},
      {1, false, {30, 20, 10}, {255, 0, 0}},
      {1, true, {40, 40, 40}, {128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.texture << (c.alpha ? " alpha" : " texture"));
    const Picture24 p = Decode(dir, txd, c.texture, c.alpha);
    ASSERT_EQ(p.Width, 2);
    ASSERT_EQ(p.Height, 1);
    EXPECT_EQ(At(p, 0, 0), c.first);
    EXPECT_EQ(At(p, 1, 0), c.second);
  }
}

// The layouts beyond 8-bit palettes and 32 bits, pixel by pixel against values worked
// out by hand from their definitions (DXT interpolation as (2a + b) / 3 and (a + b) / 2,
// DXT5 alpha as ((8 - i) a0 + (i - 1) a1) / 7).
TEST(Decode, EveryPcLayoutByView) {
  using test::Dxt1Block;
  // Entry 3 of a 4-bit palette, and an index past its 32 entries.
  std::vector<std::uint8_t> palette4(128);
  palette4[12] = 10, palette4[13] = 20, palette4[14] = 30, palette4[15] = 40;
  // Red and blue end points; pixels 0 to 3 take indices 0, 1, 2, 3.
  const auto fourColours = Dxt1Block(0xF800, 0x001F, 0xE4);
  // End points in the other order: three colours and transparent black.
  const auto threeColours = Dxt1Block(0x001F, 0xF800, 0xE4);
  TxdTexture rgb888 = Bgra32Texture("888", 2, 1, {10, 20, 30, 40, 1, 2, 3, 0});
  rgb888.rasterFormat = raster_format::k888;
  struct Case {
    const char* what;
    TxdTexture texture;
    std::vector<Rgb> texture_view, alpha_view;  // the first pixels of row 0
  };
  const Case cases[] = {
      {"4-bit palette",
       Palette4Texture("p4", 3, 1, palette4, {3, 0, 40}),
       {{10, 20, 30}, {0, 0, 0}, {0, 0, 0}},
       {{40, 40, 40}, {0, 0, 0}, {0, 0, 0}}},
      {"luminance",
       Lum8Texture("l", 3, 1, {0, 100, 255}),
       {{0, 0, 0}, {100, 100, 100}, {255, 255, 255}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
      {"888 shows its fourth byte as alpha", rgb888, {{30, 20, 10}, {3, 2, 1}}, {{40, 40, 40}, {0, 0, 0}}},
      {"DXT1, four colours",
       DxtTexture("d", 4, 4, 1, fourColours),
       {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
      {"DXT1 with alpha",
       DxtTexture("d", 4, 4, 1, threeColours, true),
       {{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}},
      {"DXT1 without alpha shows the clear texels of its three-colour blocks",
       DxtTexture("d", 4, 4, 1, threeColours),
       {{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}},
      {"Direct3D 9 DXT1 without alpha, three colours",
       AsDirect3D9(DxtTexture("d", 4, 4, 1, threeColours)),
       {{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}},
      {"Direct3D 9 DXT1 with alpha",
       AsDirect3D9(DxtTexture("d", 4, 4, 1, threeColours, true)),
       {{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}},
      // Direct3D 9 A8L8: the grey level in the low byte, the alpha in the high one.
      {"A8L8",
       Direct3D9Texture("la", 3, 1, 51, 16, {10, 200, 128, 0, 255, 77}),
       {{10, 10, 10}, {128, 128, 128}, {255, 255, 255}},
       {{200, 200, 200}, {0, 0, 0}, {77, 77, 77}}},
      {"A8 has no colour",
       Direct3D9Texture("a", 3, 1, 28, 8, {0, 100, 255}),
       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
       {{0, 0, 0}, {100, 100, 100}, {255, 255, 255}}},
      {"Direct3D 9 L8",
       Direct3D9Texture("l", 2, 1, 50, 8, {0, 100}, false),
       {{0, 0, 0}, {100, 100, 100}},
       {{255, 255, 255}, {255, 255, 255}}},
      {"A4L4: grey in the low four bits",
       Direct3D9Texture("la", 2, 1, 52, 8, {0xF0, 0x1A}),
       {{0, 0, 0}, {170, 170, 170}},
       {{255, 255, 255}, {17, 17, 17}}},
      {"L16 shows its high byte",
       Direct3D9Texture("l16", 2, 1, 81, 16, {0xFF, 0x00, 0x00, 0xC8}, false),
       {{0, 0, 0}, {200, 200, 200}},
       {{255, 255, 255}, {255, 255, 255}}},
      {"R3G3B2",
       Direct3D9Texture("332", 3, 1, 27, 8, {0xE0, 0x1C, 0x03}, false),
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
       {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
      {"A8R3G3B2",
       Direct3D9Texture("8332", 2, 1, 29, 16, {0x49, 0x80, 0x92, 0x00}),
       {{73, 73, 85}, {146, 146, 170}},
       {{128, 128, 128}, {0, 0, 0}}},
      {"X4R4G4B4 has no alpha",
       Direct3D9Texture("x444", 2, 1, 30, 16, {0x21, 0xF3, 0x00, 0x0F}, false),
       {{51, 34, 17}, {255, 0, 0}},
       {{255, 255, 255}, {255, 255, 255}}},
      // A format without a layout here is black in both views, never a wrong picture.
      {"Direct3D 9 V8U8",
       Direct3D9Texture("u", 2, 1, 60, 16, {0xF0, 0x1F, 0x12, 0x34}),
       {{0, 0, 0}, {0, 0, 0}},
       {{0, 0, 0}, {0, 0, 0}}},
      {"DXT3",
       DxtTexture("d", 4, 4, 3, test::Dxt3Block(0x08F, Dxt1Block(0x001F, 0xF800, 0xE4))),
       // DXT3 colour is always four colours, whatever the order of the end points.
       {{0, 0, 255}, {255, 0, 0}, {85, 0, 170}, {170, 0, 85}},
       {{255, 255, 255}, {136, 136, 136}, {0, 0, 0}, {0, 0, 0}}},
      {"DXT5",
       DxtTexture("d", 4, 4, 5, test::Dxt5Block(255, 0, 0x88, fourColours)),
       {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}},
       {{255, 255, 255}, {0, 0, 0}, {218, 218, 218}, {255, 255, 255}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(c.texture);
    for (bool alpha : {false, true}) {
      const Picture24 p = Decode(dir, txd, 0, alpha);
      ASSERT_EQ(p.Width, c.texture.width);
      ASSERT_EQ(p.Height, c.texture.height);
      const std::vector<Rgb>& want = alpha ? c.alpha_view : c.texture_view;
      for (std::size_t x = 0; x < want.size(); ++x) EXPECT_EQ(At(p, static_cast<int>(x), 0), want[x]) << x;
    }
  }
}

// A DXT texture whose sides are not multiples of 4 is cut from its blocks: each pixel
// comes from its own block, row by row of blocks.
TEST(Decode, DxtBlocksAreCutToTheTexturesSize) {
  using test::Dxt1Block;
  std::vector<std::uint8_t> blocks;
  const std::uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // red, green, blue, white
  for (std::uint16_t c : colours) {
    const auto block = Dxt1Block(c, 0, 0);
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  TempDir dir;
  TxdBuilder txd;
  txd.Add(DxtTexture("odd", 6, 5, 1, blocks));
  const Picture24 p = Decode(dir, txd, 0, false);
  ASSERT_EQ(p.Width, 6);
  ASSERT_EQ(p.Height, 5);
  EXPECT_EQ(At(p, 3, 3), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(p, 4, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(p, 0, 4), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(p, 5, 4), (Rgb{255, 255, 255}));
}

// A mipmapped texture shows its first level, exactly as the same pixels of one level.
TEST(Decode, MipmappedTexturesShowTheirFirstLevel) {
  TempDir dir;
  const std::vector<std::uint8_t> bgra = test::Ramp(16 * 8 * 4, 5);
  TxdBuilder txd;
  txd.Add(MipmappedTexture("mip", 16, 8, bgra)).Add(Bgra32Texture("one", 16, 8, bgra));
  for (bool alpha : {false, true}) EXPECT_EQ(Decode(dir, txd, 0, alpha), Decode(dir, txd, 1, alpha));
}

TEST(Decode, SixteenBitLayoutsExpandTheirBits) {
  namespace rf = raster_format;
  struct Case {
    const char* what;
    std::uint32_t format;
    std::uint16_t value;
    Rgb texture;
    int alpha;
  };
  const Case cases[] = {
      {"565 red", rf::k565, 0xF800, {255, 0, 0}, 255},
      {"565 green", rf::k565, 0x07E0, {0, 255, 0}, 255},
      {"565 blue", rf::k565, 0x001F, {0, 0, 255}, 255},
      {"565 middle", rf::k565, 0x8410, {132, 130, 132}, 255},
      {"1555 opaque red", rf::k1555, 0xFC00, {255, 0, 0}, 255},
      {"1555 clear red", rf::k1555, 0x7C00, {255, 0, 0}, 0},
      {"1555 level 1", rf::k1555, 0x8421, {8, 8, 8}, 255},
      {"555 white", rf::k555, 0x7FFF, {255, 255, 255}, 255},
      {"555 top bit ignored", rf::k555, 0x8000, {0, 0, 0}, 255},
      {"4444", rf::k4444, 0x1234, {34, 51, 68}, 17},
      {"4444 opaque green", rf::k4444, 0xF0F0, {0, 255, 0}, 255},
      {"flags above the layout", rf::k565 | rf::kMipmaps, 0x001F, {0, 0, 255}, 255},
      {"unknown layout: grey of the value", rf::k8888, 0xAB12, {171, 171, 171}, 255},
      {"no layout", 0, 0x0100, {1, 1, 1}, 255},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(Texture16("t", 1, 1, c.format, {c.value}));
    EXPECT_EQ(At(Decode(dir, txd, 0, false), 0, 0), c.texture);
    EXPECT_EQ(At(Decode(dir, txd, 0, true), 0, 0), (Rgb{c.alpha, c.alpha, c.alpha}));
  }
}

// Large 16-bit textures go through a table: it must agree with the per-pixel rule for
// every value of every layout.
TEST(Decode, SixteenBitTableAgreesWithThePixelRule) {
  TempDir dir;
  std::vector<std::uint16_t> all(65536);
  for (std::size_t v = 0; v < all.size(); ++v) all[v] = static_cast<std::uint16_t>(v);
  for (std::uint32_t format :
       {raster_format::k1555, raster_format::k565, raster_format::k4444, raster_format::k555, raster_format::k888}) {
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::hex << format << (alpha ? " alpha" : ""));
      TxdBuilder txd;
      txd.Add(Texture16("all", 256, 256, format, all));
      const Picture24 p = Decode(dir, txd, 0, alpha);
      int mismatches = 0;
      for (unsigned v = 0; v < 65536; ++v) {
        std::uint8_t rgb[3];
        Decode16(static_cast<std::uint16_t>(v), Pixel16Layout(format), alpha, rgb);
        mismatches += std::memcmp(rgb, p.Pixels.data() + 3 * v, 3) != 0;
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// Every width (narrow ones, odd ones, wide ones that go through the fast paths) gives
// each pixel by the rule of its kind: palette entry R, G, B (alpha A); stored B, G, R, A
// to R, G, B (alpha A).
TEST(Decode, EveryPixelFollowsTheRuleAtAnyWidth) {
  TempDir dir;
  const std::vector<std::uint8_t> palette = test::Ramp(1024, 3);
  for (auto [w, h] : std::vector<std::pair<int, int>>{
           {1, 3}, {2, 2}, {3, 5}, {5, 1}, {7, 2}, {8, 3}, {9, 2}, {13, 7}, {515, 513}, {1031, 260}}) {
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const std::vector<std::uint8_t> indices = test::Ramp(n, 11);
    std::vector<std::uint8_t> bgra(n * 4);
    for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    TxdBuilder txd;
    txd.Add(Palette8Texture("p", w, h, palette, indices)).Add(Bgra32Texture("t", w, h, bgra));
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << (alpha ? " alpha" : ""));
      const Picture24 p8 = Decode(dir, txd, 0, alpha), p32 = Decode(dir, txd, 1, alpha);
      int wrong8 = 0, wrong32 = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = &palette[4 * indices[i]];
        const Rgb want8 = alpha ? Rgb{e[3], e[3], e[3]} : Rgb{e[0], e[1], e[2]};
        const std::uint8_t* q = &bgra[4 * i];
        const Rgb want32 = alpha ? Rgb{q[3], q[3], q[3]} : Rgb{q[2], q[1], q[0]};
        const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
        wrong8 += !(At(p8, x, y) == want8);
        wrong32 += !(At(p32, x, y) == want32);
      }
      EXPECT_EQ(wrong8, 0);
      EXPECT_EQ(wrong32, 0);
    }
  }
}

TEST(Decode, FirstStoredRowIsTheTopRow) {
  TempDir dir;
  for (auto kind : {TRasterKind::rkPalette8, TRasterKind::rk16Bit, TRasterKind::rk32Bit}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TxdBuilder txd;
    // Row y of a 3 x 4 texture holds the value 50 * y in every channel.
    if (kind == TRasterKind::rkPalette8) {
      txd.Add(Palette8Texture("rows", 3, 4, test::TestPalette(), {0, 0, 0, 50, 50, 50, 100, 100, 100, 150, 150, 150}));
    } else if (kind == TRasterKind::rk32Bit) {
      std::vector<std::uint8_t> bgra;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) bgra.insert(bgra.end(), 4, static_cast<std::uint8_t>(50 * y));
      txd.Add(Bgra32Texture("rows", 3, 4, bgra));
    } else {
      std::vector<std::uint16_t> px;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) px.push_back(static_cast<std::uint16_t>((50 * y) << 8));
      txd.Add(Texture16("rows", 3, 4, raster_format::k888, px));
    }
    const Picture24 p = Decode(dir, txd, 0, false);
    for (int y = 0; y < 4; ++y) {
      const int expected = kind == TRasterKind::rkPalette8 ? 50 * y : 50 * y;  // palette entry i has red i
      EXPECT_EQ(At(p, 2, y).r, expected) << "row " << y;
    }
  }
}

TEST(Decode, EmptyAndUnknownTexturesGiveBlackPicturesOfTheirSize) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Pal8("zero_w", 0, 5)).Add(test::Rgba32("zero_h", 7, 0)).Add(test::Console("mip", 16, 8));
  const Picture24 zw = Decode(dir, txd, 0, false);
  EXPECT_EQ(zw.Width, 0);
  EXPECT_EQ(zw.Height, 5);
  EXPECT_TRUE(zw.Pixels.empty());
  EXPECT_TRUE(Decode(dir, txd, 1, true).Pixels.empty());
  const Picture24 mip = Decode(dir, txd, 2, false);
  EXPECT_EQ(mip, Picture24(16, 8));
}

// Rows are read in blocks; a raster cut short keeps every complete row before the cut
// (and only those), whichever block the cut falls in. (A raster cut much shorter is
// refused before its picture is sized, see below.)
TEST(Decode, RasterCutShortKeepsTheRowsBeforeTheCut) {
  TempDir dir;
  struct Case {
    const char* what;
    TxdTexture texture;
    std::int64_t header;  // bytes before the first row
    int rowBytes;
  };
  const Case cases[] = {
      {"8-bit", test::Pal8("p", 64, 64), 1028, 64},
      {"16-bit", test::Rgb16("s", 512, 600), 4, 1024},
      {"32-bit", test::Rgba32("t", 300, 400), 4, 1200},
  };
  for (const Case& c : cases) {
    TxdBuilder txd;
    txd.Add(c.texture);
    const std::vector<std::uint8_t> full = txd.Build();
    const Picture24 whole = Decode(dir, txd, 0, false);
    for (int rows : {c.texture.height / 2 + 1, c.texture.height * 3 / 4, c.texture.height - 1}) {
      SCOPED_TRACE(::testing::Message() << c.what << " cut after " << rows << " rows and a half");
      const std::size_t length =
          140 + static_cast<std::size_t>(c.header) + static_cast<std::size_t>(rows) * c.rowBytes + c.rowBytes / 2;
      const std::string path = dir.Write("cut.txd", std::vector<std::uint8_t>(full.begin(), full.begin() + length));
      TDictionary d;
      SetDictionaryFile(d, path);
      ReadDictionary(d);  // the index does not notice the cut
      Picture24 p;
      try {
        DecodeTexture(path, d.Textures[0], false, p);
        ADD_FAILURE() << "no error";
      } catch (const platform::InOutError& e) {
        EXPECT_EQ(e.code(), platform::io::kReadBeyondEnd);
      }
      ASSERT_EQ(p.Pixels.size(), whole.Pixels.size());
      const std::size_t kept = static_cast<std::size_t>(rows) * c.texture.width * 3;
      EXPECT_TRUE(std::equal(p.Pixels.begin(), p.Pixels.begin() + kept, whole.Pixels.begin()));
      EXPECT_TRUE(std::all_of(p.Pixels.begin() + kept, p.Pixels.end(), [](std::uint8_t v) { return v == 0; }));
    }
  }
}

TEST(Decode, CutInsideThePaletteAndMissingFile) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Pal8("p", 4, 4));
  const std::vector<std::uint8_t> full = txd.Build();
  const std::string path = dir.Write("cut.txd", std::vector<std::uint8_t>(full.begin(), full.begin() + 140 + 600));
  TTexture t;
  t.Kind = TRasterKind::rkPalette8;
  t.Width = t.Height = 4;
  t.RasterOffset = 140;
  Picture24 p;
  EXPECT_THROW(DecodeTexture(path, t, false, p), platform::InOutError);
  EXPECT_EQ(p, Picture24(4, 4));
  try {
    DecodeTexture(dir.File("gone.txd"), t, false, p);
    ADD_FAILURE();
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.code(), platform::io::kFileNotFound);
  }
}

// A texture that claims far more pixels than its file could hold is refused before the
// picture is sized; the picture keeps what it showed.
TEST(Decode, PicturesBeyondTheFilesSizeAreRefusedBeforeAllocation) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Pal8("small", 2, 2));
  const std::string path = dir.Write("d.txd", txd);
  Picture24 p;
  TDictionary d;
  SetDictionaryFile(d, path);
  ReadDictionary(d);
  DecodeTexture(path, d.Textures[0], false, p);
  const Picture24 before = p;
  for (auto kind : {TRasterKind::rkPalette8, TRasterKind::rk16Bit, TRasterKind::rk32Bit, TRasterKind::rkUnknown}) {
    TTexture huge = d.Textures[0];
    huge.Kind = kind;
    huge.Width = huge.Height = 65535;
    EXPECT_THROW(DecodeTexture(path, huge, false, p), platform::InOutError);
    EXPECT_EQ(p, before);
  }
  // A raster of which only a small part is in the file.
  TxdBuilder big;
  big.Add(test::Pal8("p", 256, 256));
  std::vector<std::uint8_t> bytes = big.Build();
  bytes.resize(140 + 1028 + 300);
  const std::string cut = dir.Write("cut.txd", bytes);
  TTexture t = d.Textures[0];
  t.Width = t.Height = 256;
  EXPECT_THROW(DecodeTexture(cut, t, false, p), platform::InOutError);
  EXPECT_EQ(p, before);
}

// Inside a large archive the limit is the rest of the file after the raster, not the
// whole file: a texture near the end that claims many pixels is refused unallocated, as
// is one whose raster starts past the end. A small texture at the very end still takes
// its size and fails on its first read.
TEST(Decode, PicturesBeyondTheRestOfAnArchiveAreRefusedBeforeAllocation) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Rgba32("small", 2, 2));
  const std::vector<std::uint8_t> dictionary = txd.Build();
  const std::size_t others = std::size_t{4} << 20;  // 4 MiB of other entries first
  std::vector<std::uint8_t> archive(others + dictionary.size(), 0x55);
  std::copy(dictionary.begin(), dictionary.end(), archive.begin() + static_cast<std::ptrdiff_t>(others));
  const auto base = static_cast<std::int64_t>(others);
  const std::string path = dir.Write("gta3.img", archive);
  TDictionary d;
  d.FileName = path;
  d.BaseOffset = base;
  ReadDictionary(d);
  Picture24 p;
  DecodeTexture(path, d.Textures[0], false, p);
  const Picture24 before = p;
  struct Case {
    const char* what;
    int width, height;
    std::int64_t rasterOffset;
  };
  const Case cases[] = {
      {"4 MiB picture, a few bytes left", 1024, 1024, d.Textures[0].RasterOffset},
      {"raster at the end of the file", 1, 1, static_cast<std::int64_t>(archive.size())},
      {"raster beyond the end of the file", 1, 1, static_cast<std::int64_t>(archive.size()) + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTexture t = d.Textures[0];
    t.Width = c.width;
    t.Height = c.height;
    t.RasterOffset = c.rasterOffset;
    EXPECT_THROW(DecodeTexture(path, t, false, p), platform::InOutError);
    EXPECT_EQ(p, before);
  }
  TTexture last = d.Textures[0];
  last.Width = last.Height = 8;
  last.RasterOffset = static_cast<std::int64_t>(archive.size()) - 10;
  EXPECT_THROW(DecodeTexture(path, last, false, p), platform::InOutError);
  EXPECT_EQ(p, Picture24(8, 8));
  // A kind that reads nothing has nothing to run past.
  last.Kind = TRasterKind::rkUnknown;
  last.RasterOffset = static_cast<std::int64_t>(archive.size()) + 100;
  DecodeTexture(path, last, false, p);
  EXPECT_EQ(p, Picture24(8, 8));
}

TEST(Decode, ReusedPictureIsFullyRewritten) {
  TempDir dir;
  TxdBuilder txd;
  txd.Add(test::Rgba32("a", 16, 16)).Add(test::Pal8("b", 16, 16)).Add(test::Mipmapped("c", 16, 16));
  TDictionary d;
  SetDictionaryFile(d, dir.Write("d.txd", txd));
  ReadDictionary(d);
  for (std::size_t i = 0; i < 3; ++i) {
    Picture24 fresh, reused(16, 16);
    std::fill(reused.Pixels.begin(), reused.Pixels.end(), 0xEE);
    DecodeTexture(d.FileName, d.Textures[i], false, fresh);
    DecodeTexture(d.FileName, d.Textures[i], false, reused);
    EXPECT_EQ(reused, fresh) << i;
  }
}

}  // namespace
}  // namespace pictorn
