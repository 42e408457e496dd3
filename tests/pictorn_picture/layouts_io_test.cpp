// Export and import over every raster layout of the PC games, on dictionaries built as
// real files hold them: every layout that decodes exports the picture the viewer draws;
// an import into a layout it does not write, or into a record whose sizes disagree with
// its layout, is refused and leaves the file byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "tests/pictorn/support/txd_fixture.h"
#include "tests/pictorn_picture/fixtures.h"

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
    TDictionary d;
    pictorn::SetDictionaryFile(d, path_);
    pictorn::ReadDictionary(d);
    return d;
  }
  TDictionary Open(const TxdBuilder& txd) { return Open(txd.Build()); }
  TransferResult Import(const pictorn::TTexture& texture, bool alpha) {
    pictorn::WriteBmpFile(bmp_, NoisePicture(texture.Width, texture.Height, 9));
    return pictorn::ImportTexture(path_, texture, bmp_, alpha);
  }

  TempFolder folder_;
  std::string path_ = folder_.Path("layouts.txd");
  std::string bmp_ = folder_.Path("in.bmp");
};

TxdTexture Dxt(const std::string& name, int dxt, bool alpha = false) {
  const std::size_t bytes = dxt == 1 ? 8 : 16;
  return pictorn::DxtTexture(name, 8, 8, dxt, fx::Ramp(4 * bytes, dxt), alpha);
}

TEST_F(LayoutsIo, EveryLayoutThatDecodesExportsThePictureTheViewerDraws) {
  TxdTexture rgb888 = fx::Rgba32("rgb888", 5, 3);
  rgb888.rasterFormat = pictorn::raster_format::k888;
  TxdBuilder txd;
  txd.Add(fx::Pal4("four", 5, 3)).Add(pictorn::Lum8Texture("grey", 3, 2, fx::Ramp(6, 40))).Add(rgb888);
  txd.Add(fx::Rgb16("r1555", 3, 3, pictorn::raster_format::k1555)).Add(fx::Rgb16("r4444", 3, 3, pictorn::raster_format::k4444));
  txd.Add(Dxt("dxt1", 1)).Add(Dxt("dxt1a", 1, true)).Add(Dxt("dxt3", 3)).Add(Dxt("dxt5", 5));
  txd.Add(pictorn::AsDirect3D9(Dxt("sa", 5))).Add(fx::Mipmapped("mip", 8, 4));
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
  txd.Add(fx::Pal4("four", 4, 4)).Add(plugin).Add(pictorn::AsDirect3D9(fx::Pal8("sa", 8, 8))).Add(fx::Pal8("last", 2, 2));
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
    outside.erase(outside.begin() + static_cast<std::ptrdiff_t>(begin), outside.begin() + static_cast<std::ptrdiff_t>(end));
    outsideBefore.erase(outsideBefore.begin() + static_cast<std::ptrdiff_t>(begin),
                        outsideBefore.begin() + static_cast<std::ptrdiff_t>(end));
    EXPECT_EQ(outside, outsideBefore);
  }
}

}  // namespace
}  // namespace picture_test
