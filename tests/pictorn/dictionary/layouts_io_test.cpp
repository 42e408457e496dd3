// Export and import over every raster layout of the PC games, on dictionaries built as
// real files hold them: every layout that decodes exports the picture the viewer draws;
// an import into a layout it does not write, or into a record whose sizes disagree with
// its layout, is refused and leaves the file byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/encode.h"
#include "pictorn/dictionary/palette.h"
#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::TDictionary;
using pictorn::TransferResult;
using pictorn::TxdBuilder;
using pictorn::TxdTexture;
namespace fx = pictorn::test;

class LayoutsIo : public testing::Test {
 protected:
  // Writes the dictionary's bytes and indexes them as the window does.
  TDictionary Open(const Bytes& bytes) {
    WriteAll(path_, bytes);
    return OpenDictionary(path_);
  }
  TDictionary Open(const TxdBuilder& txd) { return Open(txd.Build()); }
  TransferResult Import(const pictorn::TTexture& texture, bool alpha) {
    pictorn::WriteBmpFile(bmp_, NoisePicture(texture.Width, texture.Height, 9));
    return pictorn::ImportTexture(pictorn::TDictionary{.FileName = path_}, texture, {.BmpPath = bmp_, .Alpha = alpha});
  }

  TempFolder folder_;
  std::string path_ = folder_.Path("layouts.txd");
  std::string bmp_ = folder_.Path("in.bmp");
};

TxdTexture Dxt(const std::string& name, int dxt, bool alpha = false, int side = 8) {
  const std::size_t bytes = dxt == 1 ? 8 : 16;
  const auto blocks = static_cast<std::size_t>(side / 4) * static_cast<std::size_t>(side / 4);
  return pictorn::DxtTexture(name, side, side, dxt, fx::Ramp(blocks * bytes, dxt), alpha);
}

TEST_F(LayoutsIo, EveryLayoutThatDecodesExportsThePictureTheViewerDraws) {
  TxdTexture rgb888 = fx::Rgba32("rgb888", 5, 3);
  rgb888.rasterFormat = pictorn::raster_format::k888;
  TxdBuilder txd;
  txd.Add(fx::Pal4("four", 5, 3)).Add(pictorn::Lum8Texture("grey", 3, 2, fx::Ramp(6, 40))).Add(rgb888);
  txd.Add(fx::Rgb16("r1555", 3, 3, pictorn::raster_format::k1555))
      .Add(fx::Rgb16("r4444", 3, 3, pictorn::raster_format::k4444));
  txd.Add(Dxt("dxt1", 1)).Add(Dxt("dxt1a", 1, true)).Add(Dxt("dxt3", 3)).Add(Dxt("dxt5", 5));
  txd.Add(pictorn::AsDirect3D9(Dxt("sa", 5))).Add(fx::Mipmapped("mip", 8, 4));
  txd.Add(pictorn::Direct3D9Texture("a8l8", 3, 2, 51, 16, fx::Ramp(12, 90)));
  txd.Add(pictorn::Direct3D9Texture("a8", 3, 2, 28, 8, fx::Ramp(6, 30)));
  txd.Add(pictorn::Direct3D9Texture("a4l4", 3, 2, 52, 8, fx::Ramp(6, 30)));
  txd.Add(pictorn::Direct3D9Texture("l16", 3, 2, 81, 16, fx::Ramp(12, 30), false));
  txd.Add(pictorn::Direct3D9Texture("332", 3, 2, 27, 8, fx::Ramp(6, 30), false));
  txd.Add(pictorn::Direct3D9Texture("8332", 3, 2, 29, 16, fx::Ramp(12, 30)));
  txd.Add(pictorn::Direct3D9Texture("x444", 3, 2, 30, 16, fx::Ramp(12, 30), false));
  txd.Add(pictorn::AsDirect3D9(pictorn::DxtTexture("clear", 4, 4, 1, fx::Dxt1Block(0x001F, 0xF800, 0xE4))));
  const TDictionary d = Open(txd);
  ASSERT_EQ(d.Textures.size(), txd.textures().size());
  for (const pictorn::TTexture& t : d.Textures) {
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(t.Name + (alpha ? " alpha" : ""));
      const std::string out = folder_.Path(t.Name + ".bmp");
      ASSERT_EQ(pictorn::ExportTexture(path_, t, alpha, out), TransferResult::kDone);
      Picture24 drawn;
      pictorn::DecodeTexture(path_, t, alpha, drawn);
      EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(drawn));
      EXPECT_EQ(drawn.Width, t.Width);
    }
  }
}

// An import into a layout it cannot encode, and an alpha import into a layout without
// alpha, are refused after the picture was read, and nothing is written.
TEST_F(LayoutsIo, ImportsItCannotWriteAreRefusedAndTheFileUnchanged) {
  TxdTexture noLayout = fx::Rgb16("nolayout", 8, 8, 0);  // 16 bits of no known pixel layout
  struct Case {
    TxdTexture texture;
    bool alpha;
    TransferResult result;
    const char* text;
  };
  const Case cases[] = {
      {fx::Console("ps2", 8, 8), false, TransferResult::kUnsupportedKind,
       "Sorry, this texture cannot be imported: its layout (Unknown) is not supported."},
      {noLayout, false, TransferResult::kUnsupportedKind,
       "Sorry, this texture cannot be imported: its layout (16bit) is not supported."},
      {fx::Rgb16("r565", 8, 8), true, TransferResult::kNoAlpha,
       "Sorry, this texture has no alpha channel to import into: its layout (16bit) holds none."},
      {fx::Rgb16("r555", 8, 8, pictorn::raster_format::k555), true, TransferResult::kNoAlpha, nullptr},
      {pictorn::Lum8Texture("grey", 8, 8, fx::Ramp(64)), true, TransferResult::kNoAlpha, nullptr},
      {Dxt("dxt1", 1, false), true, TransferResult::kNoAlpha,
       "Sorry, this texture has no alpha channel to import into: its layout (DXT1) holds none."},
      // An alpha-only layout has no colours to import into.
      {pictorn::Direct3D9Texture("a8", 8, 8, 28, 8, fx::Ramp(64)), false, TransferResult::kUnsupportedKind,
       "Sorry, this texture cannot be imported: its layout (Alpha (8bit)) is not supported."},
      // A Direct3D 9 format without a layout here (V8U8) is Unknown in both channels.
      {pictorn::Direct3D9Texture("v8u8", 8, 8, 60, 16, fx::Ramp(128)), false, TransferResult::kUnsupportedKind,
       "Sorry, this texture cannot be imported: its layout (Unknown) is not supported."},
      {pictorn::Direct3D9Texture("v8u8", 8, 8, 60, 16, fx::Ramp(128)), true, TransferResult::kUnsupportedKind, nullptr},
      {pictorn::Direct3D9Texture("l16", 8, 8, 81, 16, fx::Ramp(128), false), true, TransferResult::kNoAlpha,
       "Sorry, this texture has no alpha channel to import into: its layout (Luminance (16bit)) holds none."},
      {pictorn::Direct3D9Texture("332", 8, 8, 27, 8, fx::Ramp(64), false), true, TransferResult::kNoAlpha, nullptr},
      {pictorn::Direct3D9Texture("x444", 8, 8, 30, 16, fx::Ramp(128), false), true, TransferResult::kNoAlpha, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture.name);
    TxdBuilder txd;
    txd.Add(c.texture).Add(fx::Pal8("after", 8, 8));
    const TDictionary d = Open(txd);
    const Bytes before = ReadAll(path_);
    EXPECT_EQ(Import(d.Textures[0], c.alpha), c.result);
    EXPECT_EQ(ReadAll(path_), before);
    if (c.text) {
      EXPECT_EQ(pictorn::RefusalText(c.result, d.Textures[0]), c.text);
    }
  }
}

// A record whose own sizes disagree with the layout the import would write is refused,
// whatever the index says, and nothing is written.
TEST_F(LayoutsIo, ImportIntoARecordThatDisagreesWithItsLayoutIsRefused) {
  struct Case {
    const char* what;
    TxdTexture texture;
    std::size_t offset;  // from the record's start
    std::uint32_t value;
  };
  TxdTexture noFlag = fx::Pal8("pal", 8, 8);
  noFlag.rasterFormat = pictorn::raster_format::k8888;  // an 8-bit raster without its palette flag
  const Case cases[] = {
      {"palette size field", fx::Pal8("pal", 8, 8), 112 + 1024, 65},
      {"32-bit size field", fx::Rgba32("rgba", 8, 8), 112, 4 * 64 + 4},
      {"raster format without the palette flag", noFlag, 0, 0},
      {"texture chunk ends inside the raster", fx::Rgba32("rgba", 8, 8), 4, 100 + 4 + 200},
      {"struct ends inside the raster", fx::Pal8("pal", 8, 8), 16, 88 + 1024},
      {"not a texture chunk", fx::Rgba32("rgba", 8, 8), 0, 0x16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(c.texture).Add(fx::Rgba32("after", 8, 8));
    Bytes bytes = txd.Build();
    if (c.value != 0) std::memcpy(&bytes[28 + c.offset], &c.value, 4);
    const TDictionary d = Open(bytes);
    ASSERT_GE(d.Textures.size(), 1u);
    const Bytes before = ReadAll(path_);
    for (bool alpha : {false, true}) {
      EXPECT_EQ(Import(d.Textures[0], alpha), TransferResult::kInconsistentTexture);
      EXPECT_EQ(ReadAll(path_), before);
    }
    EXPECT_NE(pictorn::RefusalText(TransferResult::kInconsistentTexture, d.Textures[0])
                  .find("(" + pictorn::KindText(d.Textures[0].Kind) + ")"),
              std::string::npos);
  }
}

// The layouts the import writes still import, in dictionaries with extension data and
// in Direct3D 9 records, and only their own raster changes.
TEST_F(LayoutsIo, ImportIntoConsistentRecordsChangesOnlyTheirRaster) {
  TxdTexture plugin = fx::Rgba32("plugin", 8, 8);
  plugin.extension = pictorn::PluginChunk(0x110, 1);
  TxdBuilder txd;
  txd.Add(fx::Pal4("four", 4, 4))
      .Add(plugin)
      .Add(pictorn::AsDirect3D9(fx::Pal8("sa", 8, 8)))
      .Add(fx::Pal8("last", 2, 2));
  const TDictionary d = Open(txd);
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(d.Textures[i].Name);
    const Bytes before = ReadAll(path_);
    ASSERT_EQ(Import(d.Textures[i], false), TransferResult::kDone);
    const Bytes after = ReadAll(path_);
    ASSERT_EQ(after.size(), before.size());
    const auto begin = static_cast<std::size_t>(d.Textures[i].RasterOffset);
    const auto end = begin + static_cast<std::size_t>(pictorn::RasterBlockSize(d.Textures[i]));
    Bytes outside = after, outsideBefore = before;
    outside.erase(outside.begin() + static_cast<std::ptrdiff_t>(begin),
                  outside.begin() + static_cast<std::ptrdiff_t>(end));
    outsideBefore.erase(outsideBefore.begin() + static_cast<std::ptrdiff_t>(begin),
                        outsideBefore.begin() + static_cast<std::ptrdiff_t>(end));
    EXPECT_EQ(outside, outsideBefore);
  }
}

}  // namespace
}  // namespace picture_test

namespace picture_test {
namespace {

// The largest and the mean difference of two pictures' channels.
struct Difference {
  int max = 0;
  double mean = 0;
};
Difference Compare(const Picture24& a, const Picture24& b) {
  Difference d;
  if (a.Pixels.size() != b.Pixels.size() || a.Pixels.empty()) return {999, 999};
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    const int diff = std::abs(int{a.Pixels[i]} - int{b.Pixels[i]});
    d.max = std::max(d.max, diff);
    sum += diff;
  }
  d.mean = sum / static_cast<double>(a.Pixels.size());
  return d;
}

// A smooth picture, as real textures mostly are: two gradients and a soft ring.
Picture24 SmoothPicture(int w, int h) {
  Picture24 p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = p.Row(y) + 3 * x;
      const int ring = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
      px[0] = static_cast<std::uint8_t>(255 * x / std::max(1, w - 1));
      px[1] = static_cast<std::uint8_t>(255 * y / std::max(1, h - 1));
      px[2] = static_cast<std::uint8_t>(std::min(255, ring * 4));
    }
  return p;
}

// A picture of n colours (n <= 64) in blocks.
Picture24 FewColours(int w, int h, int n) {
  Picture24 p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = ((x / 2) + (y / 2) * 7) % n;
      std::uint8_t* px = p.Row(y) + 3 * x;
      px[0] = static_cast<std::uint8_t>(40 * (c % 4) + 10), px[1] = static_cast<std::uint8_t>(60 * ((c / 4) % 4) + 5);
      px[2] = static_cast<std::uint8_t>(80 * (c / 16) + 3);
    }
  return p;
}

Picture24 GreyOf(const Picture24& picture, std::uint8_t (*grey)(const std::uint8_t*)) {
  Picture24 out = picture;
  for (std::size_t i = 0; i < out.Pixels.size(); i += 3) std::fill_n(&out.Pixels[i], 3, grey(&picture.Pixels[i]));
  return out;
}
std::uint8_t Luma(const std::uint8_t* rgb) { return pictorn::Luminance(rgb[0], rgb[1], rgb[2]); }

// Import, then decode: the imported channel comes back within the layout's precision and
// the kept one as it was; only the texture's raster block changes.
TEST_F(LayoutsIo, ImportThenDecodeGivesThePictureBackWithinItsLayoutsPrecision) {
  namespace rf = pictorn::raster_format;
  // Transparent pixels (index 3 of three-colour blocks) in every block.
  TxdTexture dxt1Alpha =
      pictorn::DxtTexture("dxt1a", 64, 64, 1, fx::Repeat(fx::Dxt1Block(0x001F, 0xF800, 0x3C3C), 256), true);
  // A 4-bit palette of one alpha whose pixels use four of its colours.
  TxdTexture pal4 = fx::Pal4("p4", 16, 16);
  for (int i = 0; i < 32; ++i) pal4.palette[4 * i + 3] = 255;
  for (std::uint8_t& index : pal4.levels[0]) index &= 3;
  TxdTexture pal8Mip = fx::Pal8("pal8mip", 8, 8);
  pal8Mip.levels.push_back(fx::Ramp(16)), pal8Mip.levels.push_back(fx::Ramp(4)), pal8Mip.levels.push_back(fx::Ramp(1));
  pal8Mip.mipLevels = 4;
  // Flagged opaque, yet every block is in three-colour mode with clear texels (index 3).
  TxdTexture dxt1Clear =
      pictorn::DxtTexture("dxt1c", 64, 64, 1, fx::Repeat(fx::Dxt1Block(0x001F, 0xF800, 0x3C3C), 256), false);
  // San Andreas A8L8 and A8 records.
  const TxdTexture a8l8 = pictorn::Direct3D9Texture("a8l8", 16, 16, 51, 16, fx::Ramp(512, 3));
  const TxdTexture a8 = pictorn::Direct3D9Texture("a8", 16, 16, 28, 8, fx::Ramp(256, 5));
  struct Case {
    const char* what;
    TxdTexture texture;
    Picture24 picture;
    bool alpha;
    int maxImported;      // largest channel difference of the imported channel; -1: only the mean
    double meanImported;  // bound on its mean difference
    int maxKept;          // largest difference of the kept channel
    const char* notice;
  };
  const Picture24 noise = NoisePicture(16, 16, 4), smooth = SmoothPicture(64, 64);
  const Case cases[] = {
      {"4-bit palette, 12 colours", pal4, FewColours(16, 16, 12), false, 0, 0, 0, ""},
      {"4-bit palette, noise", pal4, noise, false, -1, 48, 0, "The texture was reduced to 16 colours."},
      {"4-bit palette, 4 alpha levels", pal4, FewColours(16, 16, 4), true, 0, 0, 0, ""},
      {"565", fx::Rgb16("r565", 16, 16), noise, false, 4, 4, 0, "The picture's colours were rounded to 16 bits."},
      {"555", fx::Rgb16("r555", 16, 16, rf::k555), noise, false, 4, 4, 0, nullptr},
      {"1555 keeps its alpha", fx::Rgb16("r1555", 16, 16, rf::k1555), noise, false, 4, 4, 0, nullptr},
      {"4444 keeps its alpha", fx::Rgb16("r4444", 16, 16, rf::k4444), noise, false, 8, 8, 0, nullptr},
      {"4444 alpha", fx::Rgb16("r4444", 16, 16, rf::k4444), noise, true, 8, 8, 0,
       "The alpha channel was rounded to the bits the texture's pixels hold."},
      {"1555 alpha", fx::Rgb16("r1555", 16, 16, rf::k1555), noise, true, 127, 128, 0, nullptr},
      {"luminance", pictorn::Lum8Texture("grey", 16, 16, fx::Ramp(256)), noise, false, 0, 0, 0,
       "The picture was turned into grey levels."},
      {"DXT1", Dxt("dxt1", 1, false, 64), smooth, false, -1, 3, 0, "The picture was compressed as DXT1."},
      {"DXT1 keeps its 1-bit alpha", dxt1Alpha, smooth, false, -1, 3, 0, "The picture was compressed as DXT1."},
      {"DXT1 flagged opaque keeps its clear texels", dxt1Clear, smooth, false, -1, 3, 0,
       "The picture was compressed as DXT1."},
      {"A8L8", a8l8, noise, false, 0, 0, 0, "The picture was turned into grey levels."},
      {"A8L8 alpha", a8l8, noise, true, 0, 0, 0, ""},
      {"A8 alpha", a8, noise, true, 0, 0, 0, ""},
      {"A4L4", pictorn::Direct3D9Texture("a4l4", 16, 16, 52, 8, fx::Ramp(256, 1)), noise, false, 8, 8, 0,
       "The picture was turned into grey levels."},
      {"A4L4 alpha", pictorn::Direct3D9Texture("a4l4", 16, 16, 52, 8, fx::Ramp(256, 1)), noise, true, 8, 8, 0,
       "The alpha channel was rounded to the bits the texture's pixels hold."},
      {"L16", pictorn::Direct3D9Texture("l16", 16, 16, 81, 16, fx::Ramp(512, 1), false), noise, false, 0, 0, 0,
       "The picture was turned into grey levels."},
      {"R3G3B2", pictorn::Direct3D9Texture("332", 16, 16, 27, 8, fx::Ramp(256, 1), false), noise, false, 42, 30, 0,
       "The picture's colours were rounded to the bits the texture's pixels hold."},
      {"A8R3G3B2 keeps its alpha", pictorn::Direct3D9Texture("8332", 16, 16, 29, 16, fx::Ramp(512, 1)), noise, false,
       42, 30, 0, nullptr},
      {"A8R3G3B2 alpha", pictorn::Direct3D9Texture("8332", 16, 16, 29, 16, fx::Ramp(512, 1)), noise, true, 0, 0, 0, ""},
      {"X4R4G4B4", pictorn::Direct3D9Texture("x444", 16, 16, 30, 16, fx::Ramp(512, 1), false), noise, false, 8, 8, 0,
       nullptr},
      {"DXT3", Dxt("dxt3", 3, false, 64), smooth, false, -1, 3, 0, nullptr},
      {"DXT3 alpha", Dxt("dxt3", 3, false, 64), smooth, true, 8, 5, 12, nullptr},
      {"DXT5", Dxt("dxt5", 5, false, 64), smooth, false, -1, 3, 8, nullptr},
      {"DXT5 alpha", Dxt("dxt5", 5, false, 64), smooth, true, -1, 3, 12, "The alpha channel was compressed as DXT5."},
      // Clear pixels of DXT1 are black: the colours of the pixels that become clear go.
      {"DXT1 alpha", dxt1Alpha, smooth, true, 0, 0, 255,
       "The alpha channel was compressed as DXT1: each pixel is either opaque or clear."},
      {"Direct3D 9 DXT5", pictorn::AsDirect3D9(Dxt("sa", 5, false, 64)), smooth, false, -1, 3, 8, nullptr},
      {"mipmapped 32-bit", fx::Mipmapped("mip", 16, 16), noise, false, 0, 0, 0,
       "Its 4 smaller mipmap levels were rebuilt from it."},
      {"mipmapped 32-bit alpha", fx::Mipmapped("mip", 16, 16), noise, true, 0, 0, 0, nullptr},
      {"mipmapped 8-bit palette", pal8Mip, NoisePicture(8, 8, 2), false, 0, 0, 0,
       "Its 3 smaller mipmap levels were rebuilt from it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(fx::Pal8("before", 2, 2)).Add(c.texture).Add(fx::Pal8("after", 2, 2));
    const TDictionary d = Open(txd);
    const pictorn::TTexture& t = d.Textures.at(1);
    Picture24 oldColour, oldAlpha;
    pictorn::DecodeTexture(path_, t, false, oldColour);
    pictorn::DecodeTexture(path_, t, true, oldAlpha);
    const Bytes before = ReadAll(path_);

    pictorn::WriteBmpFile(bmp_, c.picture);
    std::string notice;
    ASSERT_EQ(pictorn::ImportTexture(pictorn::TDictionary{.FileName = path_}, t, {.BmpPath = bmp_, .Alpha = c.alpha},
                                     &notice),
              TransferResult::kDone);
    if (c.notice) {
      EXPECT_EQ(notice, c.notice);
    }

    Picture24 colour, alpha;
    pictorn::DecodeTexture(path_, t, false, colour);
    pictorn::DecodeTexture(path_, t, true, alpha);
    const bool grey = t.Kind == pictorn::TRasterKind::rkLum8 || t.Kind == pictorn::TRasterKind::rkLumAlpha16 ||
                      t.Kind == pictorn::TRasterKind::rkLumAlpha8 || t.Kind == pictorn::TRasterKind::rkLum16;
    Picture24 expected = c.alpha ? GreyOf(c.picture, pictorn::GreyValue) : grey ? GreyOf(c.picture, Luma) : c.picture;
    if (t.Kind == pictorn::TRasterKind::rkDxt1 && !c.alpha) {
      // A transparent DXT1 pixel is black.
      for (std::size_t i = 0; i < expected.Pixels.size(); i += 3)
        if (oldAlpha.Pixels[i] == 0) std::fill_n(&expected.Pixels[i], 3, 0);
    }
    if (t.Kind == pictorn::TRasterKind::rkDxt1 && c.alpha) {
      // DXT1's alpha is on from 128.
      for (std::uint8_t& a : expected.Pixels) a = a >= 128 ? 255 : 0;
    }
    const Difference imported = Compare(c.alpha ? alpha : colour, expected);
    const Difference kept = Compare(c.alpha ? colour : alpha, c.alpha ? oldColour : oldAlpha);
    if (c.maxImported >= 0) {
      EXPECT_LE(imported.max, c.maxImported);
    }
    EXPECT_LE(imported.mean, c.meanImported);
    EXPECT_LE(kept.max, c.maxKept);

    // Only the texture's raster block changed.
    Bytes after = ReadAll(path_), unchanged = before;
    ASSERT_EQ(after.size(), before.size());
    const auto begin = static_cast<std::ptrdiff_t>(t.RasterOffset);
    const auto end = begin + static_cast<std::ptrdiff_t>(pictorn::RasterBlockSize(t));
    after.erase(after.begin() + begin, after.begin() + end);
    unchanged.erase(unchanged.begin() + begin, unchanged.begin() + end);
    EXPECT_EQ(after, unchanged);
  }
}

}  // namespace
}  // namespace picture_test

namespace picture_test {
namespace {

// The texture with `levels` levels in all, the smaller ones zero.
TxdTexture WithLevels(TxdTexture t, int levels) {
  const std::size_t pixels = std::size_t{t.width} * t.height;
  const std::size_t blockBytes = t.compression == 1 ? 8 : 16;
  t.levels.resize(1);
  for (int l = 1; l < levels; ++l) {
    const auto w = static_cast<std::size_t>(pictorn::LevelExtent(t.width, l));
    const auto h = static_cast<std::size_t>(pictorn::LevelExtent(t.height, l));
    t.levels.emplace_back(t.compression ? ((w + 3) / 4) * ((h + 3) / 4) * blockBytes
                                        : w * h * (t.levels[0].size() / pixels));
  }
  t.mipLevels = static_cast<std::uint8_t>(levels);
  t.rasterFormat |= pictorn::raster_format::kMipmaps;
  return t;
}

// Level `level` of a texture of tight levels as the viewer would draw it, from the
// file's bytes.
Picture24 DecodeLevel(const Bytes& file, const pictorn::TTexture& t, int level, bool alpha = false) {
  const auto palette = static_cast<std::size_t>(pictorn::PaletteBytes(t.Kind));
  auto at = static_cast<std::size_t>(t.RasterOffset) + palette;
  for (int l = 0; l < level; ++l)
    at += 4 + static_cast<std::size_t>(
                  pictorn::LevelBytes(t.Kind, pictorn::LevelExtent(t.Width, l), pictorn::LevelExtent(t.Height, l)));
  pictorn::TTexture one = t;
  one.Width = static_cast<int>(pictorn::LevelExtent(t.Width, level));
  one.Height = static_cast<int>(pictorn::LevelExtent(t.Height, level));
  one.MipLevels = 1;
  const auto bytes = 4 + static_cast<std::size_t>(pictorn::LevelBytes(t.Kind, one.Width, one.Height));
  Bytes block(file.begin() + t.RasterOffset, file.begin() + t.RasterOffset + static_cast<std::ptrdiff_t>(palette));
  block.insert(block.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  Picture24 picture;
  pictorn::DecodeRasterBlock(block.data(), block.size(), one, alpha, picture);
  return picture;
}

// A picture whose left half is red and right half blue: every smaller level keeps the
// halves, until the 1 x 1 level averages them. Each level is encoded in the layout.
TEST_F(LayoutsIo, EveryLevelOfAMipmappedTextureIsRebuiltFromTheOneAbove) {
  Picture24 halves(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) halves.Row(y)[3 * x + (x < 4 ? 0 : 2)] = 255;
  struct Case {
    const char* what;
    TxdTexture texture;
    int tolerance;  // of each channel
  };
  const Case cases[] = {
      {"32-bit", fx::Mipmapped("rgba", 8, 8), 0},
      {"8-bit palette", WithLevels(fx::Pal8("pal8", 8, 8), 4), 0},
      {"4-bit palette", WithLevels(fx::Pal4("pal4", 8, 8), 4), 0},
      {"565", WithLevels(fx::Rgb16("r565", 8, 8), 4), 4},
      // Four-colour blocks: no clear texels for the import to keep.
      {"DXT1", WithLevels(pictorn::DxtTexture("dxt1", 8, 8, 1, fx::Repeat(fx::Dxt1Block(0xF800, 0x001F, 0xE4), 4)), 4),
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(c.texture).Add(fx::Pal8("after", 2, 2));
    const TDictionary d = Open(txd);
    const pictorn::TTexture& t = d.Textures[0];
    ASSERT_EQ(t.MipLevels, 4);
    ASSERT_EQ(Import(t, false), TransferResult::kDone);
    pictorn::WriteBmpFile(bmp_, halves);
    ASSERT_EQ(pictorn::ImportTexture(pictorn::TDictionary{.FileName = path_}, t, {.BmpPath = bmp_}),
              TransferResult::kDone);
    const Bytes file = ReadAll(path_);
    for (int level = 0; level < 4; ++level) {
      SCOPED_TRACE(level);
      const int side = 8 >> level;
      Picture24 expected(side, side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          std::uint8_t* px = expected.Row(y) + 3 * x;
          if (side == 1) {
            px[0] = px[2] = 128;
          } else {
            px[x < side / 2 ? 0 : 2] = 255;
          }
        }
      EXPECT_LE(Compare(DecodeLevel(file, t, level), expected).max, c.tolerance);
    }
  }
}

}  // namespace
}  // namespace picture_test

namespace picture_test {
namespace {

TEST(LevelShape, RowsAreTightOrPaddedToWholeWordsAndDxtRowsAreWholeBlocks) {
  using pictorn::TRasterKind;
  struct Case {
    TRasterKind kind;
    int width, height;
    std::int64_t tight, padded;  // bytes of the level
  };
  const Case cases[] = {
      {TRasterKind::rkPalette8, 2, 2, 4, 8},
      {TRasterKind::rkPalette8, 1, 1, 1, 4},
      {TRasterKind::rkPalette4, 2, 2, 4, 8},
      {TRasterKind::rkPalette4, 5, 3, 15, 24},
      {TRasterKind::rkPalette8, 64, 64, 4096, 4096},
      {TRasterKind::rkLum8, 3, 1, 3, 4},
      {TRasterKind::rk16Bit, 1, 1, 2, 4},
      {TRasterKind::rk16Bit, 3, 2, 12, 16},
      {TRasterKind::rk16Bit, 2, 2, 8, 8},
      {TRasterKind::rk32Bit, 3, 3, 36, 36},
      {TRasterKind::rkDxt1, 1, 1, 8, 8},
      {TRasterKind::rkDxt5, 2, 6, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pictorn::KindText(c.kind) << " " << c.width << "x" << c.height);
    const pictorn::TLevelShape tight = pictorn::LevelShape(c.kind, c.width, c.height);
    const pictorn::TLevelShape padded = pictorn::LevelShape(c.kind, c.width, c.height, true);
    EXPECT_EQ(tight.Bytes(), c.tight);
    EXPECT_EQ(tight.Bytes(), pictorn::LevelBytes(c.kind, c.width, c.height));
    EXPECT_EQ(padded.Bytes(), c.padded);
    EXPECT_TRUE(padded.Pitch % 4 == 0 || pictorn::IsCompressedKind(c.kind));
    // A size field names the shape whose bytes it holds, and no other size names one.
    EXPECT_EQ(pictorn::StoredLevelShape(c.kind, c.width, c.height, c.tight), tight);
    EXPECT_EQ(pictorn::StoredLevelShape(c.kind, c.width, c.height, c.padded), padded);
    for (const std::int64_t other : {std::int64_t{0}, c.tight - 1, c.tight + 1, c.padded + 1, 2 * c.padded})
      if (other != c.tight && other != c.padded) {
        EXPECT_EQ(pictorn::StoredLevelShape(c.kind, c.width, c.height, other), std::nullopt) << other;
      }
  }
}

// A texture of the given smaller levels after its first, flagged mipmapped.
TxdTexture WithSmallerLevels(TxdTexture t, std::vector<Bytes> smaller) {
  for (Bytes& level : smaller) t.levels.push_back(std::move(level));
  t.mipLevels = static_cast<std::uint8_t>(t.levels.size());
  t.rasterFormat |= pictorn::raster_format::kMipmaps;
  return t;
}

// Mipmapped textures whose small levels differ when their rows are padded: an 8 x 8
// 8-bit palette whose 2 x 2 and 1 x 1 levels hold the indices of a real file, a 4-bit one,
// and a 565 one (only its 1 x 1 level, 2 bytes tight, differs).
TxdTexture Palette8Mip() {
  return WithSmallerLevels(fx::Pal8("pal8mip", 8, 8), {fx::Ramp(16, 100), {0x1c, 0x22, 0x1c, 0x1c}, {0x1c}});
}
TxdTexture Palette4Mip() {
  Bytes four = fx::Ramp(16);
  for (std::uint8_t& index : four) index &= 15;
  return WithSmallerLevels(fx::Pal4("pal4mip", 8, 8), {four, {3, 5, 7, 1}, {9}});
}
TxdTexture Rgb565Mip() {
  auto pixels = [](int side) { return fx::Rgb16("", side, side).levels[0]; };
  return WithSmallerLevels(fx::Rgb16("r565mip", 8, 8), {pixels(4), pixels(2), pixels(1)});
}

// The texture as a file holds it: its palette and levels read back from the raster block
// at rasterOffset, each level as long as in `tight`.
TxdTexture ReadBack(const Bytes& file, std::int64_t rasterOffset, TxdTexture tight) {
  auto at = file.begin() + rasterOffset;
  std::copy_n(at, tight.palette.size(), tight.palette.begin());
  at += static_cast<std::ptrdiff_t>(tight.palette.size());
  for (Bytes& level : tight.levels) {
    at += 4;
    std::copy_n(at, level.size(), level.begin());
    at += static_cast<std::ptrdiff_t>(level.size());
  }
  return tight;
}

TxdBuilder Between(const TxdTexture& texture) {
  TxdBuilder txd;
  txd.Add(fx::Pal8("before", 2, 2)).Add(texture).Add(fx::Pal8("after", 2, 2));
  return txd;
}

// Textures whose levels are stored with rows padded to 4 bytes, as real files store
// their small levels, against a twin of the same pixels stored tight: the padded one is
// indexed, drawn, exported and imported as its twin is, and an import writes its twin's
// new levels in the padded rows, zero in the padding, and changes nothing else.
TEST_F(LayoutsIo, LevelsStoredWithPaddedRowsAreReadAndWrittenInTheirPitch) {
  struct Case {
    const char* what;
    TxdTexture texture;  // tight
    std::uint8_t fill;   // of the padding as the file holds it
    pictorn::TRasterKind kind;
  };
  const Case cases[] = {
      {"8-bit palette, 8 x 8 to 1 x 1", Palette8Mip(), 0x00, pictorn::TRasterKind::rkPalette8},
      {"4-bit palette, 8 x 8 to 1 x 1", Palette4Mip(), 0xEE, pictorn::TRasterKind::rkPalette4},
      {"565, 8 x 8 to 1 x 1", Rgb565Mip(), 0xEE, pictorn::TRasterKind::rk16Bit},
      {"luminance, 6 x 6 to 1 x 1",
       WithSmallerLevels(pictorn::Lum8Texture("grey", 6, 6, fx::Ramp(36, 9)), {fx::Ramp(9, 200), {77}}), 0xEE,
       pictorn::TRasterKind::rkLum8},
      {"8-bit palette of one 3 x 3 level", fx::Pal8("pal8", 3, 3), 0xEE, pictorn::TRasterKind::rkPalette8},
  };
  const std::string twin = folder_.Path("twin.txd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TxdBuilder txd = Between(pictorn::WithPaddedRows(c.texture, c.fill));
    const TDictionary d = Open(txd);
    WriteAll(twin, Between(c.texture).Build());
    TDictionary twinDictionary;
    pictorn::SetDictionaryFile(twinDictionary, twin);
    pictorn::ReadDictionary(twinDictionary);
    ASSERT_EQ(d.Textures.size(), 3u);
    const pictorn::TTexture &t = d.Textures[1], &tt = twinDictionary.Textures[1];
    EXPECT_EQ(t.Kind, c.kind);
    EXPECT_EQ(t.MipLevels, c.texture.mipLevels);
    EXPECT_EQ(d.Textures[2].Name, "after");
    EXPECT_EQ(d.Textures[2].RasterOffset, txd.RecordPositions()[2] + pictorn::kTextureHeaderSize);

    // Every level in both views, the padding never read as pixels.
    const Bytes file = ReadAll(path_), twinFile = ReadAll(twin);
    for (int level = 0; level < t.MipLevels; ++level)
      for (bool alpha : {false, true}) {
        SCOPED_TRACE(testing::Message() << "level " << level << (alpha ? " alpha" : ""));
        Picture24 drawn;
        pictorn::DecodeRasterLevel(file.data() + t.RasterOffset, file.size() - static_cast<std::size_t>(t.RasterOffset),
                                   t, level, alpha, drawn);
        const Picture24 expected = DecodeLevel(twinFile, tt, level, alpha);
        EXPECT_EQ(drawn.Width, expected.Width);
        EXPECT_EQ(drawn.Height, expected.Height);
        EXPECT_EQ(drawn.Pixels, expected.Pixels);
      }
    for (bool alpha : {false, true}) {
      const std::string out = folder_.Path("padded.bmp"), twinOut = folder_.Path("tight.bmp");
      ASSERT_EQ(pictorn::ExportTexture(path_, t, alpha, out), TransferResult::kDone);
      ASSERT_EQ(pictorn::ExportTexture(twin, tt, alpha, twinOut), TransferResult::kDone);
      EXPECT_EQ(ReadAll(out), ReadAll(twinOut));
    }

    for (bool alpha : {false, true}) {
      if (alpha && !pictorn::HoldsAlpha(t)) continue;
      SCOPED_TRACE(alpha ? "alpha import" : "texture import");
      const Bytes before = ReadAll(path_);
      pictorn::WriteBmpFile(bmp_, FewColours(t.Width, t.Height, alpha ? 4 : 12));
      ASSERT_EQ(pictorn::ImportTexture(TDictionary{.FileName = path_}, t, {.BmpPath = bmp_, .Alpha = alpha}),
                TransferResult::kDone);
      ASSERT_EQ(pictorn::ImportTexture(TDictionary{.FileName = twin}, tt, {.BmpPath = bmp_, .Alpha = alpha}),
                TransferResult::kDone);
      EXPECT_NE(ReadAll(path_), before);
      const TxdTexture imported = ReadBack(ReadAll(twin), tt.RasterOffset, c.texture);
      EXPECT_EQ(ReadAll(path_), Between(pictorn::WithPaddedRows(imported, 0)).Build());
    }
  }
}

// A level whose size field holds neither its tight nor its padded bytes, and padded
// levels that reach past the struct, are refused as inconsistent, and nothing is written.
TEST_F(LayoutsIo, ALevelSizeThatFitsNoPitchIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    TxdTexture texture;
    std::size_t level;
    std::size_t bytes;              // of that level; 0 leaves it as it is
    std::uint32_t structShortened;  // bytes taken off the struct's size field
  };
  const TxdTexture pal8 = pictorn::WithPaddedRows(Palette8Mip());
  const Case cases[] = {
      {"8-bit 2 x 2 level of 6 bytes", pal8, 2, 6, 0},
      {"8-bit 2 x 2 level of 12 bytes", pal8, 2, 12, 0},
      {"8-bit 1 x 1 level of 2 bytes", pal8, 3, 2, 0},
      {"4-bit 1 x 1 level of 8 bytes", pictorn::WithPaddedRows(Palette4Mip()), 3, 8, 0},
      {"565 1 x 1 level of 3 bytes", Rgb565Mip(), 3, 3, 0},
      {"8-bit 3 x 3 level of 10 bytes", fx::Pal8("pal8", 3, 3), 0, 10, 0},
      // The struct holds the levels as if they were tight.
      {"padded levels past the struct", pal8, 0, 0, (8 - 4) + (4 - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdTexture texture = c.texture;
    if (c.bytes != 0) texture.levels[c.level].resize(c.bytes, 0x1c);
    const TxdBuilder txd = Between(texture);
    Bytes bytes = txd.Build();
    const auto structSize = static_cast<std::size_t>(txd.RecordPositions()[1]) + 16;
    std::uint32_t size = 0;
    std::memcpy(&size, &bytes[structSize], 4);
    size -= c.structShortened;
    std::memcpy(&bytes[structSize], &size, 4);
    const TDictionary d = Open(bytes);
    ASSERT_EQ(d.Textures.size(), 3u);
    const Bytes before = ReadAll(path_);
    for (bool alpha : {false, true}) {
      if (alpha && !pictorn::HoldsAlpha(d.Textures[1])) continue;
      EXPECT_EQ(Import(d.Textures[1], alpha), TransferResult::kInconsistentTexture);
      EXPECT_EQ(ReadAll(path_), before);
    }
  }
}

// Padded levels that reach past the dictionary's region (the end of its archive entry)
// fail as a raster past the end does, though the same levels tight would fit, and
// nothing is written.
TEST_F(LayoutsIo, PaddedLevelsPastTheDictionarysRegionFailAndNothingIsWritten) {
  const TDictionary d = Open(Between(pictorn::WithPaddedRows(Palette8Mip())));
  const pictorn::TTexture& t = d.Textures.at(1);
  const Bytes before = ReadAll(path_);
  Picture24 picture = FewColours(t.Width, t.Height, 12);
  platform::File file(path_, platform::OpenMode::kReadWrite);
  EXPECT_THROW(pictorn::ImportPicture(file, t, picture, {.RegionEnd = t.RasterOffset + pictorn::RasterBlockSize(t)}),
               platform::InOutError);
  file.Close();
  EXPECT_EQ(ReadAll(path_), before);
}

// DXT1 blocks of a smooth picture whose pixels in a diagonal band are clear, compressed
// with 1-bit alpha (three-colour blocks where a block holds clear pixels).
Bytes BlocksWithClearTexels(int side) {
  pictorn::TTexture layout;
  layout.Kind = pictorn::TRasterKind::rkDxt1;
  layout.Width = layout.Height = side;
  layout.HasAlpha = true;
  pictorn::TLevelPicture level{SmoothPicture(side, side), Picture24(side, side)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::abs(x - y) > 3) std::fill_n(level.Alpha.Row(y) + 3 * x, 3, 255);
  return pictorn::EncodeRaster(layout, {level}).Levels.at(0);
}

// An unchanged export and import of the layouts that hold alpha beside their colours:
// the channel not imported stays as it was, and the imported one comes back within the
// layout's own error. A DXT1 texture flagged opaque whose blocks hold clear texels keeps
// exactly those texels clear, and its colours move no more than a compression of the
// exported picture does.
TEST_F(LayoutsIo, AnUnchangedExportAndImportChangesNothingTheLayoutKeeps) {
  struct Case {
    const char* what;
    TxdTexture texture;
    bool alpha;
    int maxColour;  // largest difference of the colours after the round trip; -1: the same bytes
  };
  const Case cases[] = {
      {"A8L8", pictorn::Direct3D9Texture("a8l8", 16, 16, 51, 16, fx::Ramp(512, 11)), false, -1},
      {"A8L8 alpha", pictorn::Direct3D9Texture("a8l8", 16, 16, 51, 16, fx::Ramp(512, 11)), true, -1},
      {"A8 alpha", pictorn::Direct3D9Texture("a8", 16, 16, 28, 8, fx::Ramp(256, 7)), true, -1},
      {"A4L4", pictorn::Direct3D9Texture("a4l4", 16, 16, 52, 8, fx::Ramp(256, 7)), false, -1},
      {"A4L4 alpha", pictorn::Direct3D9Texture("a4l4", 16, 16, 52, 8, fx::Ramp(256, 7)), true, -1},
      {"R3G3B2", pictorn::Direct3D9Texture("332", 16, 16, 27, 8, fx::Ramp(256, 7), false), false, -1},
      {"A8R3G3B2", pictorn::Direct3D9Texture("8332", 16, 16, 29, 16, fx::Ramp(512, 7)), false, -1},
      {"A8R3G3B2 alpha", pictorn::Direct3D9Texture("8332", 16, 16, 29, 16, fx::Ramp(512, 7)), true, -1},
      {"DXT1 flagged opaque with clear texels", pictorn::DxtTexture("dxt1", 32, 32, 1, BlocksWithClearTexels(32)),
       false, 12},
      {"Direct3D 9 DXT1 flagged opaque with clear texels",
       pictorn::AsDirect3D9(pictorn::DxtTexture("sa", 32, 32, 1, BlocksWithClearTexels(32))), false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(fx::Pal8("before", 2, 2)).Add(c.texture).Add(fx::Pal8("after", 2, 2));
    const TDictionary d = Open(txd);
    const pictorn::TTexture& t = d.Textures.at(1);
    Picture24 oldColour, oldAlpha;
    pictorn::DecodeTexture(path_, t, false, oldColour);
    pictorn::DecodeTexture(path_, t, true, oldAlpha);
    const Bytes before = ReadAll(path_);

    ASSERT_EQ(pictorn::ExportTexture(path_, t, c.alpha, bmp_), TransferResult::kDone);
    ASSERT_EQ(pictorn::ImportTexture(pictorn::TDictionary{.FileName = path_}, t, {.BmpPath = bmp_, .Alpha = c.alpha}),
              TransferResult::kDone);
    if (c.maxColour < 0) {
      EXPECT_EQ(ReadAll(path_), before);
      continue;
    }
    Picture24 colour, alpha;
    pictorn::DecodeTexture(path_, t, false, colour);
    pictorn::DecodeTexture(path_, t, true, alpha);
    EXPECT_EQ(alpha, oldAlpha);  // the clear texels, and only they, are clear
    EXPECT_NE(std::count(oldAlpha.Pixels.begin(), oldAlpha.Pixels.end(), 0), 0);
    EXPECT_LE(Compare(colour, oldColour).max, c.maxColour);
  }
}

// The clear texels of a DXT1 texture flagged opaque are found in its first level's
// blocks and named in its kind text; every other texture has none to name.
TEST_F(LayoutsIo, ClearTexelsOfDxt1FlaggedOpaqueAreNamedInItsKind) {
  const auto clear = fx::Dxt1Block(0x001F, 0xF800, 0xC0);           // three colours, index 3 used
  const auto threeColours = fx::Dxt1Block(0x001F, 0xF800, 0x2424);  // three colours, index 3 not used
  const auto fourColours = fx::Dxt1Block(0xF800, 0x001F, 0xFFFF);   // index 3 is a colour
  const auto equal = fx::Dxt1Block(0x1234, 0x1234, 0x03);           // equal end points: three-colour mode
  struct Case {
    const char* what;
    TxdTexture texture;
    bool clearTexels;
    const char* kind;
  };
  Bytes lastClear = fx::Repeat(fourColours, 3);
  lastClear.insert(lastClear.end(), clear.begin(), clear.end());
  TxdTexture mipmapped = pictorn::DxtTexture("mip", 8, 8, 1, lastClear);
  mipmapped.levels.push_back(fourColours), mipmapped.levels.push_back(fourColours);
  mipmapped.levels.push_back(fourColours);
  mipmapped.mipLevels = 4;
  mipmapped.rasterFormat |= pictorn::raster_format::kMipmaps;
  // Clear texels only in a smaller level: the kind names the first level's.
  TxdTexture smallerOnly = pictorn::DxtTexture("small", 4, 4, 1, fourColours);
  smallerOnly.levels.push_back(clear);
  smallerOnly.mipLevels = 2;
  const Case cases[] = {
      {"the last block", pictorn::DxtTexture("a", 8, 8, 1, lastClear), true, "DXT1 (1-bit alpha in blocks)"},
      {"Direct3D 9", pictorn::AsDirect3D9(pictorn::DxtTexture("a", 4, 4, 1, clear)), true,
       "DXT1 (1-bit alpha in blocks)"},
      {"equal end points", pictorn::DxtTexture("a", 4, 4, 1, equal), true, "DXT1 (1-bit alpha in blocks)"},
      {"mipmapped", mipmapped, true, "DXT1 (1-bit alpha in blocks, 4 mipmap levels)"},
      {"three colours without index 3", pictorn::DxtTexture("a", 4, 4, 1, threeColours), false, "DXT1"},
      {"four colours", pictorn::DxtTexture("a", 4, 4, 1, fourColours), false, "DXT1"},
      {"a smaller level only", smallerOnly, false, "DXT1 (2 mipmap levels)"},
      // The record already says so.
      {"flagged with alpha", pictorn::DxtTexture("a", 4, 4, 1, clear, true), false, "DXT1"},
      {"DXT3", pictorn::DxtTexture("a", 4, 4, 3, fx::Dxt3Block(0, clear)), false, "DXT3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxdBuilder txd;
    txd.Add(c.texture);
    TDictionary d = Open(txd);
    pictorn::TTexture& t = d.Textures.at(0);
    EXPECT_FALSE(t.ClearTexels);  // the index reads no pixels
    pictorn::FindClearTexels(path_, t);
    EXPECT_EQ(t.ClearTexels, c.clearTexels);
    EXPECT_EQ(pictorn::TextureKindText(t), c.kind);
  }
  // A raster cut short is looked at as far as it goes.
  TxdBuilder txd;
  txd.Add(pictorn::DxtTexture("cut", 8, 8, 1, lastClear));
  const TDictionary d = Open(txd);
  for (const auto& [blocks, clearTexels] : {std::pair{3, false}, std::pair{4, true}}) {
    Bytes bytes = txd.Build();
    bytes.resize(static_cast<std::size_t>(d.Textures[0].RasterOffset) + 4 + 8 * static_cast<std::size_t>(blocks));
    WriteAll(path_, bytes);
    pictorn::TTexture t = d.Textures[0];
    pictorn::FindClearTexels(path_, t);
    EXPECT_EQ(t.ClearTexels, clearTexels) << blocks;
  }
}

}  // namespace
}  // namespace picture_test
