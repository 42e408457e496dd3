// PNG and DDS pictures in and out of textures: the PNG export is the BMP exports' two
// pictures in one file, a PNG import sets colours and alpha in one step, a DDS of a
// texture's own format goes back without a byte changed, and damaged files are refused
// with the dictionary left as it was.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstring>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/dds.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/scale.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/txd_fixture.h"

namespace picture_test {
namespace {

using pictorn::Picture24;
using pictorn::PictureFormat;
using pictorn::PictureRgba;
using pictorn::TDictionary;
using pictorn::TransferResult;
using pictorn::TTexture;
using pictorn::TxdBuilder;
namespace fx = pictorn::test;

class PictureFiles : public testing::Test {
 protected:
  TDictionary Open(const TxdBuilder& txd) {
    WriteAll(path_, txd.Build());
    return OpenDictionary(path_);
  }
  const TTexture& Named(const TDictionary& d, const std::string& name) {
    for (const TTexture& t : d.Textures)
      if (t.Name == name) return t;
    throw std::runtime_error("no texture " + name);
  }
  Picture24 Decoded(const TTexture& t, bool alpha) {
    Picture24 p;
    pictorn::DecodeTexture(path_, t, alpha, p);
    return p;
  }
  pictorn::TTransferOutcome Import(const TTexture& t, const std::string& file, bool alpha = false,
                                   std::string* notice = nullptr, int* sizeMessages = nullptr) {
    pictorn::TImportRequest request;
    request.BmpPath = file;
    request.Alpha = alpha;
    request.SizeMismatch = [=] {
      if (sizeMessages) ++*sizeMessages;
    };
    return pictorn::ImportTexture(TDictionary{.FileName = path_}, t, request, notice);
  }
  std::string Png(const std::string& name, const Picture24& colour, const Picture24* alpha) {
    const std::string file = folder_.Path(name);
    WriteAll(file, pictorn::EncodePng(colour, alpha));
    return file;
  }

  TempFolder folder_;
  std::string path_ = folder_.Path("pictures.txd");
};

// A grey picture of the given levels, as the alpha view shows them.
Picture24 GreyPicture(int width, int height, std::uint32_t seed) {
  Picture24 p = NoisePicture(width, height, seed);
  for (std::size_t i = 0; i < p.Pixels.size(); i += 3) p.Pixels[i + 1] = p.Pixels[i + 2] = p.Pixels[i];
  return p;
}

int MaxDifference(const Picture24& a, const Picture24& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i)
    most = std::max(most, std::abs(int{a.Pixels[i]} - int{b.Pixels[i]}));
  return most;
}

// Every layout's PNG holds the BMP export's colours, and where the layout holds alpha
// the alpha export's grey levels as its alpha channel; the alpha view alone is an RGB
// PNG equal to the alpha BMP.
TEST_F(PictureFiles, PngExportIsTheBmpExportsInOnePicture) {
  const TDictionary d = Open(fx::EveryLayout());
  for (const TTexture& t : d.Textures) {
    SCOPED_TRACE(t.Name);
    const std::string png = folder_.Path(t.Name + ".png"), bmp = folder_.Path(t.Name + ".bmp"),
                      alphaBmp = folder_.Path(t.Name + ".alpha.bmp"), alphaPng = folder_.Path(t.Name + ".alpha.png");
    ASSERT_EQ(pictorn::ExportTexture(path_, t, false, png), TransferResult::kDone);
    ASSERT_EQ(pictorn::ExportTexture(path_, t, false, bmp), TransferResult::kDone);
    ASSERT_EQ(pictorn::ExportTexture(path_, t, true, alphaBmp), TransferResult::kDone);
    ASSERT_EQ(pictorn::ExportTexture(path_, t, true, alphaPng), TransferResult::kDone);
    const PictureRgba read = pictorn::ReadPngFile(png);
    EXPECT_EQ(read.Colour, pictorn::ReadBmpFile(bmp));
    EXPECT_EQ(read.HasAlpha(), pictorn::HoldsAlpha(t));
    if (read.HasAlpha()) {
      EXPECT_EQ(read.Alpha, pictorn::ReadBmpFile(alphaBmp));
    }
    const PictureRgba alphaView = pictorn::ReadPngFile(alphaPng);
    EXPECT_FALSE(alphaView.HasAlpha());
    EXPECT_EQ(alphaView.Colour, pictorn::ReadBmpFile(alphaBmp));
  }
}

// The format follows the name's extension in any letter case, or the one given.
TEST_F(PictureFiles, ExportWritesTheFormatTheNameOrTheCallerChooses) {
  const TDictionary d = Open(TxdBuilder().Add(fx::Rgba32("rgba", 4, 4)));
  const TTexture& t = d.Textures[0];
  struct Case {
    const char* name;
    std::optional<PictureFormat> format;
    const char* magic;
  };
  const Case cases[] = {
      {"a.PNG", std::nullopt, "\x89PNG"}, {"a.Dds", std::nullopt, "DDS "},           {"a.bmp", std::nullopt, "BM"},
      {"a.pic", std::nullopt, "BM"},      {"a.bmp", PictureFormat::kPng, "\x89PNG"}, {"a", PictureFormat::kDds, "DDS "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder_.Path(c.name);
    ASSERT_EQ(pictorn::ExportTexture(path_, t, false, file, c.format), TransferResult::kDone);
    const Bytes bytes = ReadAll(file);
    ASSERT_GE(bytes.size(), std::strlen(c.magic));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::strlen(c.magic))), c.magic);
  }
}

// A PNG with alpha sets both channels in one step, in the layouts that hold alpha: a
// 32-bit texture and an 8-bit palette exactly, DXT5 within its compression.
TEST_F(PictureFiles, PngImportSetsColoursAndAlphaTogether) {
  struct Case {
    const char* name;
    int maxDifference;
  };
  const Case cases[] = {{"rgba", 0}, {"pal8", 0}, {"dxt5", 24}, {"r1555", 8}, {"pal4", 0}};
  TxdBuilder txd;
  txd.Add(fx::Rgba32("rgba", 8, 8)).Add(fx::Pal8("pal8", 8, 8)).Add(fx::Pal4("pal4", 8, 8));
  txd.Add(pictorn::DxtTexture("dxt5", 8, 8, 5, fx::Ramp(64, 5)))
      .Add(fx::Rgb16("r1555", 8, 8, pictorn::raster_format::k1555));
  const TDictionary d = Open(txd);
  // Four colours and four alpha levels in 2 x 2 squares: few enough for every palette,
  // smooth enough for DXT's blocks; 1555 alpha is 0 or 255.
  Picture24 colour(8, 8), alpha(8, 8);
  const std::uint8_t colours[4][3] = {{248, 0, 0}, {0, 252, 0}, {0, 0, 248}, {248, 252, 248}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int q = (y / 4) * 2 + (x / 4);
      std::copy_n(colours[q], 3, colour.Row(y) + 3 * x);
      std::fill_n(alpha.Row(y) + 3 * x, 3, static_cast<std::uint8_t>(q % 2 ? 255 : 0));
    }
  const std::string png = Png("both.png", colour, &alpha);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTexture& t = Named(d, c.name);
    ASSERT_EQ(Import(t, png), TransferResult::kDone);
    EXPECT_LE(MaxDifference(Decoded(t, false), colour), c.maxDifference);
    EXPECT_EQ(Decoded(t, true), alpha);
  }
}

// PNGs of every colour type and depth become the same 8-bit channels: grey, grey with
// alpha, palettes with transparency, 16 bits rounded to 8.
TEST_F(PictureFiles, PngOfEveryColourTypeIsReadAsEightBitRgba) {
  struct Case {
    const char* what;
    png_uint_32 format;
    std::vector<std::uint8_t> pixel;  // one pixel in the format (16-bit channels as stored in memory)
    std::uint8_t rgb[3];
    int alpha;  // -1: no alpha channel
  };
  const std::uint16_t grey16 = 0x8080;
  std::vector<std::uint8_t> g16(2), rgba16(8);
  std::memcpy(g16.data(), &grey16, 2);
  const std::uint16_t channels16[4] = {0xFFFF, 0x0000, 0x8080, 0x4040};
  std::memcpy(rgba16.data(), channels16, 8);
  const Case cases[] = {
      {"grey", PNG_FORMAT_GRAY, {77}, {77, 77, 77}, -1},
      {"grey with alpha", PNG_FORMAT_GA, {77, 200}, {77, 77, 77}, 200},
      {"RGB", PNG_FORMAT_RGB, {1, 2, 3}, {1, 2, 3}, -1},
      {"RGBA", PNG_FORMAT_RGBA, {1, 2, 3, 4}, {1, 2, 3}, 4},
      {"16-bit grey", PNG_FORMAT_LINEAR_Y, g16, {0x80, 0x80, 0x80}, -1},
      {"16-bit RGBA", PNG_FORMAT_LINEAR_RGB_ALPHA, rgba16, {0xFF, 0x00, 0x80}, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = 1;
    image.format = c.format;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, c.pixel.data(), 0, nullptr));
    Bytes bytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, c.pixel.data(), 0, nullptr));
    bytes.resize(size);
    const PictureRgba read = pictorn::DecodePng(bytes.data(), bytes.size());
    ASSERT_EQ(read.Colour.Width, 1);
    // Linear 16-bit channels are written with their alpha premultiplied; only their
    // size and whether alpha is there are compared.
    if (!(c.format & PNG_FORMAT_FLAG_LINEAR) || !(c.format & PNG_FORMAT_FLAG_ALPHA)) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(read.Colour.Pixels[static_cast<std::size_t>(i)], c.rgb[i], 1) << i;
    }
    EXPECT_EQ(read.HasAlpha(), c.alpha >= 0);
    if (c.alpha >= 0) {
      EXPECT_NEAR(read.Alpha.Pixels[0], c.alpha, 1);
    }
  }
  // A palette with transparency: each entry's alpha comes with it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 2;
  const std::uint8_t colormap[8] = {10, 20, 30, 0, 40, 50, 60, 255};
  const std::uint8_t indices[2] = {0, 1};
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, indices, 0, colormap));
  Bytes bytes(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, indices, 0, colormap));
  const PictureRgba read = pictorn::DecodePng(bytes.data(), size);
  ASSERT_TRUE(read.HasAlpha());
  EXPECT_EQ(read.Alpha.Pixels[0], 0);
  EXPECT_EQ(read.Alpha.Pixels[3], 255);
  EXPECT_EQ(read.Colour.Pixels[3], 40);
}

// What goes where from a PNG: an alpha import takes its alpha (its colours' grey when it
// has none), a layout without alpha takes the colours and says the alpha was left out,
// an alpha-only layout takes the alpha, and a picture of another size is scaled.
TEST_F(PictureFiles, PngImportIntoEachKindOfChannel) {
  TxdBuilder txd;
  txd.Add(fx::Rgba32("rgba", 4, 4)).Add(fx::Rgb16("r565", 4, 4));
  txd.Add(pictorn::Direct3D9Texture("a8", 4, 4, 28, 8, fx::Ramp(16, 30)));
  const TDictionary d = Open(txd);
  const Picture24 colour = NoisePicture(4, 4, 3), alpha = GreyPicture(4, 4, 4);
  const std::string withAlpha = Png("rgba.png", colour, &alpha), rgbOnly = Png("rgb.png", colour, nullptr);

  const TTexture& rgba = Named(d, "rgba");
  const Picture24 oldColour = Decoded(rgba, false);
  ASSERT_EQ(Import(rgba, withAlpha, true), TransferResult::kDone);
  EXPECT_EQ(Decoded(rgba, true), alpha);
  EXPECT_EQ(Decoded(rgba, false), oldColour);
  ASSERT_EQ(Import(rgba, rgbOnly, true), TransferResult::kDone);
  Picture24 grey = colour;
  for (std::size_t i = 0; i < grey.Pixels.size(); i += 3)
    std::fill_n(&grey.Pixels[i], 3, pictorn::GreyValue(&colour.Pixels[i]));
  EXPECT_EQ(Decoded(rgba, true), grey);
  // An RGB PNG's texture import keeps the alpha, as a BMP's does.
  ASSERT_EQ(Import(rgba, rgbOnly), TransferResult::kDone);
  EXPECT_EQ(Decoded(rgba, true), grey);
  EXPECT_EQ(Decoded(rgba, false), colour);

  const TTexture& r565 = Named(d, "r565");
  std::string notice;
  ASSERT_EQ(Import(r565, withAlpha, false, &notice), TransferResult::kDone);
  EXPECT_NE(notice.find("The picture's alpha channel was left out: this texture's layout (16bit) holds none."),
            std::string::npos)
      << notice;
  EXPECT_LE(MaxDifference(Decoded(r565, false), colour), 4);
  // An opaque alpha channel loses nothing: no word of it.
  Picture24 opaque(4, 4);
  std::fill(opaque.Pixels.begin(), opaque.Pixels.end(), 255);
  ASSERT_EQ(Import(r565, Png("opaque.png", colour, &opaque), false, &notice), TransferResult::kDone);
  EXPECT_EQ(notice.find("left out"), std::string::npos) << notice;

  const TTexture& a8 = Named(d, "a8");
  ASSERT_EQ(Import(a8, withAlpha), TransferResult::kDone);
  EXPECT_EQ(Decoded(a8, true), alpha);

  int sizeMessages = 0;
  const Picture24 big = NoisePicture(8, 8, 5), bigAlpha = GreyPicture(8, 8, 6);
  ASSERT_EQ(Import(rgba, Png("big.png", big, &bigAlpha), false, nullptr, &sizeMessages), TransferResult::kDone);
  EXPECT_EQ(sizeMessages, 1);
  EXPECT_EQ(Decoded(rgba, false), pictorn::ScalePicture(big, 4, 4));
  EXPECT_EQ(Decoded(rgba, true), pictorn::ScalePicture(bigAlpha, 4, 4));
}

// The 8-bit palette is rebuilt from both channels by the rules of a BMP import: more
// than 256 entries reduce the colours once, and an import that still overflows is
// refused with nothing written.
TEST_F(PictureFiles, PngImportIntoAPaletteFollowsThePaletteRules) {
  const TDictionary d = Open(TxdBuilder().Add(fx::Pal8("pal8", 32, 32)));
  const TTexture& t = d.Textures[0];
  // 4 colours x 64 alpha levels = 256 entries: they fit without a reduction.
  Picture24 colour(32, 32), alpha(32, 32);
  for (int i = 0; i < 32 * 32; ++i) {
    colour.Pixels[3 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i % 4) * 80);
    std::fill_n(&alpha.Pixels[3 * static_cast<std::size_t>(i)], 3, static_cast<std::uint8_t>((i / 4) % 64 * 4));
  }
  ASSERT_EQ(Import(t, Png("fits.png", colour, &alpha)), TransferResult::kDone);
  EXPECT_EQ(Decoded(t, false), colour);
  EXPECT_EQ(Decoded(t, true), alpha);
  // Noise in both channels overflows even once reduced: refused, the file unchanged.
  const Bytes before = ReadAll(path_);
  const Picture24 noise = NoisePicture(32, 32, 8), noiseAlpha = GreyPicture(32, 32, 9);
  EXPECT_EQ(Import(t, Png("noise.png", noise, &noiseAlpha)), TransferResult::kTextureOverflow);
  EXPECT_EQ(ReadAll(path_), before);
}

// Exported as DDS and imported back, DXT textures with every mipmap level and 32-bit
// textures change no byte of the dictionary: the levels go in as they are. Blocks
// changed in the DDS arrive unchanged too.
TEST_F(PictureFiles, DdsRoundTripOfTheTexturesOwnFormatChangesNoByte) {
  TxdBuilder txd;
  txd.Add(fx::Pal8("before", 2, 2)).Add(fx::MipmappedDxt("mipdxt1", 16, 1)).Add(fx::MipmappedDxt("mipdxt5", 16, 5));
  txd.Add(pictorn::AsDirect3D9(fx::MipmappedDxt("sadxt5", 8, 5))).Add(fx::Mipmapped("mip", 8, 4));
  txd.Add(fx::Rgba32("rgba", 5, 3)).Add(fx::Pal8("after", 2, 2));
  const TDictionary d = Open(txd);
  for (const char* name : {"mipdxt1", "mipdxt5", "sadxt5", "mip", "rgba"}) {
    SCOPED_TRACE(name);
    const TTexture& t = Named(d, name);
    const std::string dds = folder_.Path(std::string(name) + ".dds");
    ASSERT_EQ(pictorn::ExportTexture(path_, t, false, dds), TransferResult::kDone);
    const pictorn::DdsImage image = pictorn::ReadDdsFile(dds);
    EXPECT_EQ(static_cast<int>(image.Levels.size()), t.MipLevels);
    const Bytes before = ReadAll(path_);
    std::string notice = "stale";
    ASSERT_EQ(Import(t, dds, false, &notice), TransferResult::kDone);
    EXPECT_EQ(ReadAll(path_), before);
    EXPECT_EQ(notice, "");

    // The last byte of the smallest level, changed in the file, is the one byte changed.
    Bytes edited = ReadAll(dds);
    edited.back() ^= 0x5A;
    WriteAll(dds, edited);
    ASSERT_EQ(Import(t, dds), TransferResult::kDone);
    const Bytes after = ReadAll(path_);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_EQ(changed, 1u);
  }
}

// Other layouts export as 32-bit DDS holding each level's colours and alpha as the
// viewer decodes them.
TEST_F(PictureFiles, OtherLayoutsExportAs32BitDdsWithTheirLevels) {
  const TDictionary d = Open(fx::EveryLayout());
  for (const TTexture& t : d.Textures) {
    SCOPED_TRACE(t.Name);
    const std::string dds = folder_.Path(t.Name + ".dds");
    ASSERT_EQ(pictorn::ExportTexture(path_, t, false, dds), TransferResult::kDone);
    const pictorn::DdsImage image = pictorn::ReadDdsFile(dds);
    EXPECT_EQ(image.Width, t.Width);
    EXPECT_EQ(image.Height, t.Height);
    ASSERT_EQ(static_cast<int>(image.Levels.size()), t.MipLevels);
    if (pictorn::IsCompressedKind(t.Kind)) {
      EXPECT_NE(image.Format, pictorn::DdsFormat::kPlain);
      continue;
    }
    EXPECT_TRUE(image.IsBgra32());
    const PictureRgba first = pictorn::DdsPicture(image);
    EXPECT_EQ(first.Colour, Decoded(t, false));
    EXPECT_EQ(first.Alpha, Decoded(t, true));
  }
}

// A DDS of another size or format is decoded and imported as a picture: scaled, or
// compressed anew, with its alpha.
TEST_F(PictureFiles, DdsOfAnotherSizeOrFormatIsImportedAsAPicture) {
  TxdBuilder txd;
  txd.Add(fx::Rgba32("rgba", 4, 4)).Add(fx::Rgba32("small", 2, 2));
  txd.Add(pictorn::DxtTexture("dxt1", 4, 4, 1, fx::Dxt1Block(0xF800, 0x001F, 0)));
  const TDictionary d = Open(txd);
  const std::string dds = folder_.Path("rgba.dds");
  ASSERT_EQ(pictorn::ExportTexture(path_, Named(d, "rgba"), false, dds), TransferResult::kDone);
  int sizeMessages = 0;
  const TTexture& small = Named(d, "small");
  ASSERT_EQ(Import(small, dds, false, nullptr, &sizeMessages), TransferResult::kDone);
  EXPECT_EQ(sizeMessages, 1);
  EXPECT_EQ(Decoded(small, false), pictorn::ScalePicture(Decoded(Named(d, "rgba"), false), 2, 2));
  EXPECT_EQ(Decoded(small, true), pictorn::ScalePicture(Decoded(Named(d, "rgba"), true), 2, 2));
  // A 32-bit DDS into a DXT1 texture flagged opaque: compressed, its alpha left out.
  std::string notice;
  const TTexture& dxt1 = Named(d, "dxt1");
  ASSERT_EQ(Import(dxt1, dds, false, &notice), TransferResult::kDone);
  EXPECT_NE(notice.find("compressed as DXT1"), std::string::npos) << notice;
  EXPECT_NE(notice.find("alpha channel was left out"), std::string::npos) << notice;
  EXPECT_LE(MaxDifference(Decoded(dxt1, false), Decoded(Named(d, "rgba"), false)), 80);
}

// Damaged PNG and DDS files are refused with their reader's text, and the dictionary
// keeps every byte.
TEST_F(PictureFiles, DamagedPngAndDdsAreRefusedAndTheFileUnchanged) {
  const TDictionary d = Open(TxdBuilder().Add(fx::Rgba32("rgba", 8, 8)).Add(fx::MipmappedDxt("dxt5", 8, 5)));
  const Picture24 colour = NoisePicture(8, 8, 1), alpha = GreyPicture(8, 8, 2);
  const Bytes png = pictorn::EncodePng(colour, &alpha);
  const std::string ddsPath = folder_.Path("good.dds");
  ASSERT_EQ(pictorn::ExportTexture(path_, Named(d, "dxt5"), false, ddsPath), TransferResult::kDone);
  const Bytes dds = ReadAll(ddsPath);
  auto with = [](Bytes bytes, std::size_t at, std::uint32_t value) {
    platform::StoreU32(bytes.data() + at, value);
    return bytes;
  };
  auto cut = [](const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  Bytes badCrc = png;
  badCrc[33 - 4 + 2] ^= 1;  // inside the header chunk's CRC
  Bytes badData = png;
  for (std::size_t i = 45; i < 60 && i < badData.size(); ++i) badData[i] ^= 0xFF;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* extension;
    const char* text;
  };
  const Case cases[] = {
      {"PNG without its signature", with(png, 0, 0), ".png", pictorn::kPngNotValid},
      {"PNG cut in its header", cut(png, 20), ".png", pictorn::kPngNotValid},
      {"PNG cut in its data", cut(png, png.size() - 20), ".png", pictorn::kPngNotValid},
      {"PNG with a damaged CRC", badCrc, ".png", pictorn::kPngNotValid},
      {"PNG with damaged data", badData, ".png", pictorn::kPngNotValid},
      {"PNG of no bytes", {}, ".png", pictorn::kPngNotValid},
      {"DDS without its magic", with(dds, 0, 0x20534444 ^ 1), ".dds", pictorn::kDdsNotValid},
      {"DDS cut in its header", cut(dds, 100), ".dds", pictorn::kDdsNotValid},
      {"DDS cut in its last level", cut(dds, dds.size() - 1), ".dds", pictorn::kDdsNotValid},
      {"DDS of a wrong header size", with(dds, 4, 123), ".dds", pictorn::kDdsNotValid},
      {"DDS of width 0", with(dds, 16, 0), ".dds", pictorn::kDdsNotValid},
      {"DDS wider than any texture", with(dds, 16, 70000), ".dds", pictorn::kDdsNotValid},
      {"DDS of more levels than halvings", with(dds, 28, 5), ".dds", pictorn::kDdsNotValid},
      {"DDS cube map", with(dds, 112, 0x200), ".dds", pictorn::kDdsNotValid},
      {"DDS of the DX10 header", with(dds, 84, 0x30315844), ".dds", pictorn::kDdsNotValid},
      {"DDS of 12 bits a pixel", with(with(dds, 80, 0x41), 88, 12), ".dds", pictorn::kDdsNotValid},
      {"DDS of a mask past its pixel", with(with(with(dds, 80, 0x40), 88, 16), 92, 0x10000), ".dds",
       pictorn::kDdsNotValid},
  };
  for (const Case& c : cases) {
    for (const char* name : {"rgba", "dxt5"}) {
      SCOPED_TRACE(std::string(c.what) + " into " + name);
      const std::string file = folder_.Path(std::string("damaged") + c.extension);
      WriteAll(file, c.bytes);
      const Bytes before = ReadAll(path_);
      try {
        Import(Named(d, name), file);
        ADD_FAILURE() << "accepted";
      } catch (const platform::PictureError& e) {
        EXPECT_STREQ(e.what(), c.text);
      }
      EXPECT_EQ(ReadAll(path_), before);
    }
  }
}

// DDS files of uncompressed pixels by their masks: 16-bit 565, 24-bit RGB, luminance
// with alpha, alpha alone.
TEST(DdsReader, UncompressedPixelsAreReadByTheirMasks) {
  struct Case {
    const char* what;
    std::uint32_t formatFlags;
    int bits;
    std::array<std::uint32_t, 4> masks;
    std::vector<std::uint8_t> pixel;
    std::array<std::uint8_t, 3> rgb;
    int alpha;
  };
  const Case cases[] = {
      {"565", 0x40, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x1F, 0xF8}, {0xFF, 0x00, 0xFF}, -1},
      {"RGB 24", 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3}, {3, 2, 1}, -1},
      {"A8R8G8B8", 0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 4}, {3, 2, 1}, 4},
      {"A8L8", 0x20001, 16, {0xFF, 0, 0, 0xFF00}, {90, 30}, {90, 90, 90}, 30},
      {"A8", 0x2, 8, {0, 0, 0, 0xFF}, {77}, {0, 0, 0}, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file(pictorn::kDdsHeaderBytes);
    auto put = [&](std::size_t at, std::uint32_t v) { platform::StoreU32(file.data() + at, v); };
    put(0, 0x20534444);
    put(4, 124);
    put(8, 0x100F);
    put(12, 1);
    put(16, 1);
    put(76, 32);
    put(80, c.formatFlags);
    put(88, static_cast<std::uint32_t>(c.bits));
    for (std::size_t i = 0; i < 4; ++i) put(92 + 4 * i, c.masks[i]);
    file.insert(file.end(), c.pixel.begin(), c.pixel.end());
    const PictureRgba read = pictorn::DdsPicture(pictorn::DecodeDds(file.data(), file.size()));
    EXPECT_EQ(read.Colour.Pixels, Bytes(c.rgb.begin(), c.rgb.end()));
    EXPECT_EQ(read.HasAlpha(), c.alpha >= 0);
    if (c.alpha >= 0) {
      EXPECT_EQ(read.Alpha.Pixels[0], c.alpha);
    }
    // The writer gives back what was read.
    const pictorn::DdsImage image = pictorn::DecodeDds(file.data(), file.size());
    const Bytes again = pictorn::EncodeDds(image);
    EXPECT_EQ(pictorn::DdsPicture(pictorn::DecodeDds(again.data(), again.size())).Colour, read.Colour);
  }
}

}  // namespace
}  // namespace picture_test
