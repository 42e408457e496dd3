// The BMP reader over the forms it accepts and the damaged files it must refuse, and the
// 24-bit writer.
#include "pictorn/dictionary/bmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "platform/core/errors.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {
namespace {

using pictorn::Picture24;

// Builds bitmap files in memory from a form and rows of raw pixel bytes, then checks what the
// decoder and encoder make of them. Accepted forms and damaged files are tables that drive two
// parameterised tests, each running the same bytes through DecodeBmp and, by way of a temporary
// file, through ReadBmpFile. Expected pixels are 0xRRGGBB values listed from the top row, while
// the raw rows hold bytes in file order, which Le16 and Le32 produce from words, low byte first.
// The writer is checked byte by byte first, then by a round trip through the reader.
Bytes Le16(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (auto v : values) out.push_back(static_cast<std::uint8_t>(v)), out.push_back(static_cast<std::uint8_t>(v >> 8));
  return out;
}
Bytes Le32(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (auto v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// One form with its raw pixel rows and the picture they must decode to. The rows are listed from
// the top whether or not the form is top-down, so both orders can share the same data. They carry
// pixel bytes only, without the padding to 4 bytes. The name becomes part of the test's name, so
// it must be unique and made of letters, digits or underscores.
struct AcceptedCase {
  const char* name;
  BmpForm form;
  int width, height;
  std::vector<Bytes> rows;
  std::vector<std::uint32_t> expected;  // RGB, rows from the top
};

// Every entry differs in all three channels, so a wrong index shows up as a wrong colour: entry 5
// is (80, 175, 5).
const std::vector<std::uint32_t> kSixteen = [] {
  std::vector<std::uint32_t> c;
  for (std::uint32_t i = 0; i < 16; ++i) c.push_back(Rgb(static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), static_cast<std::uint8_t>(i)));
  return c;
}();

// Blue comes first in the file: 03 02 01 is the pixel 0x010203. Three pixels make 9 bytes, a
// length that needs padding, so a reader that ignored the stride would get the second row wrong.
const Bytes kBgrRow0 = {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07};
const Bytes kBgrRow1 = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70};
const std::vector<std::uint32_t> kRgbRows = {0x010203, 0x040506, 0x070809, 0x102030, 0x405060, 0x708090};

std::vector<AcceptedCase> AcceptedCases() {
  const std::uint32_t c0 = Rgb(10, 20, 30), c1 = Rgb(200, 100, 50), c2 = Rgb(1, 2, 3);
  // The highest bit is the leftmost pixel: 0xB0 is 10110000, and its first five bits give c1, c0,
  // c1, c1, c0. The last three bits are filler.
  BmpForm one{.bpp = 1, .colours = {c0, c1}};
  // The high nibble comes first: 05 F0 gives indices 0, 5 and 15, and the last nibble is unused at
  // width 3.
  BmpForm four{.bpp = 4, .colours = kSixteen};
  // The table holds 3 entries instead of the full 256, so the pixels start right after those
  // three.
  BmpForm eightUsed{.bpp = 8, .colours = {c0, c1, c2}, .coloursUsed = 3};
  BmpForm eightTopDown{.bpp = 8, .topDown = true, .colours = {c0, c1, c2}, .coloursUsed = 3};
  // Five bits widen to eight: 0x4210 holds 16 in each channel, and 16 * 255 / 31 rounds to 132.
  BmpForm rgb555{.bpp = 16};
  // Green has six bits here: 0x0400 holds 32, and 32 * 255 / 63 rounds to 130.
  BmpForm fields565{.bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
  BmpForm fields565v4{.infoSize = 108, .bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
  // The fourth mask is alpha, which must not affect the colour: 0x0080 has alpha 0 and still gives
  // green 8 * 17 = 136.
  BmpForm fields4444{.bpp = 16, .compression = 6, .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}};
  BmpForm xrgb{.bpp = 32};
  // Red is in the lowest byte, the reverse of the usual order, so bytes 1, 2, 3 decode to
  // 0x010203. A reader that ignored the masks would swap red and blue.
  BmpForm rgbx{.infoSize = 124, .bpp = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000}};
  // Ten bits a channel must be scaled down: green 512 of 1023 becomes 128.
  BmpForm ten{.infoSize = 56, .bpp = 32, .compression = 3, .masks = {0x3FF00000, 0x000FFC00, 0x3FF}};
  return {
      {"OneBit", one, 5, 2, {{0xB0}, {0x48}}, {c1, c0, c1, c1, c0, c0, c1, c0, c0, c1}},
      {"FourBit", four, 3, 2, {{0x05, 0xF0}, {0x12, 0x30}},
       {kSixteen[0], kSixteen[5], kSixteen[15], kSixteen[1], kSixteen[2], kSixteen[3]}},
      {"EightBitShortTable", eightUsed, 3, 1, {{2, 0, 1}}, {c2, c0, c1}},
      {"EightBitTopDown", eightTopDown, 2, 2, {{0, 1}, {2, 2}}, {c0, c1, c2, c2}},
      {"SixteenBit555", rgb555, 3, 2, {Le16({0x7C00, 0x03E0, 0x001F}), Le16({0x7FFF, 0x0000, 0x4210})},
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, Rgb(132, 132, 132)}},
      {"SixteenBit565Fields", fields565, 3, 1, {Le16({0xF800, 0x07E0, 0x0400})}, {0xFF0000, 0x00FF00, Rgb(0, 130, 0)}},
      {"SixteenBit565V4", fields565v4, 2, 1, {Le16({0x001F, 0xFFFF})}, {0x0000FF, 0xFFFFFF}},
      {"SixteenBit4444AlphaFields", fields4444, 2, 1, {Le16({0xFF00, 0x0080})}, {0xFF0000, Rgb(0, 136, 0)}},
      {"TwentyFourBottomUp", BmpForm{}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"TwentyFourTopDown", BmpForm{.topDown = true}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"TwentyFourV2Header52", BmpForm{.infoSize = 52}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"TwentyFourV3Header56", BmpForm{.infoSize = 56}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"TwentyFourV4", BmpForm{.infoSize = 108}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"TwentyFourV5TopDown", BmpForm{.infoSize = 124, .topDown = true}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"TwentyFourCoreHeader", BmpForm{.infoSize = 12}, 3, 2, {kBgrRow0, kBgrRow1}, kRgbRows},
      {"EightBitCoreHeader", BmpForm{.infoSize = 12, .bpp = 8, .colours = [] {
         // A 12-byte header has no field for the number of colours, so the table has all 256
         // entries. Only entry 7 is not black.
         std::vector<std::uint32_t> c(256, 0);
         c[7] = Rgb(7, 8, 9);
         return c;
       }()}, 2, 1, {{7, 0}}, {Rgb(7, 8, 9), 0}},
      {"ThirtyTwoIgnoresFourthByte", xrgb, 2, 1, {{3, 2, 1, 0xFF, 6, 5, 4, 0x00}}, {0x010203, 0x040506}},
      {"ThirtyTwoRgbxFieldsV5", rgbx, 2, 1, {{1, 2, 3, 0x80, 4, 5, 6, 0}}, {0x010203, 0x040506}},
      {"ThirtyTwoTenBitFields", ten, 2, 1, {Le32({0x3FF00000u | (512u << 10), 0x3FF})}, {Rgb(255, 128, 0), 0x0000FF}},
  };
}

class BmpAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(BmpAccepted, DecodesEveryPixelFromMemoryAndFromFile) {
  const AcceptedCase& c = GetParam();
  Bytes file = MakeBmp(c.form, c.width, c.height, c.rows);
  Picture24 expected = MakePicture(c.width, c.height, c.expected);
  EXPECT_EQ(pictorn::DecodeBmp(file.data(), file.size()), expected);
  TempFolder folder;
  WriteAll(folder.Path("in.bmp"), file);
  EXPECT_EQ(pictorn::ReadBmpFile(folder.Path("in.bmp")), expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, BmpAccepted, testing::ValuesIn(AcceptedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged file and how it was damaged, from one of three well-formed files.
struct DamagedCase {
  const char* name;
  enum Base { k24, k8, k16Fields } base;
  std::function<void(Bytes&)> damage;
};

// Builds a fresh file for each case. With 54 header bytes the sizes are 78 for k24 (two rows of
// 12), 74 for k8 (12 table bytes, two rows of 4) and 70 for k16Fields (12 mask bytes, one row of
// 4).
Bytes BaseFile(DamagedCase::Base base) {
  switch (base) {
    case DamagedCase::k24: return MakeBmp(BmpForm{}, 3, 2, {kBgrRow0, kBgrRow1});
    case DamagedCase::k8: return MakeBmp(BmpForm{.bpp = 8, .colours = {1, 2, 3}, .coloursUsed = 3}, 3, 2, {{0, 1, 2}, {2, 1, 0}});
    case DamagedCase::k16Fields:
      return MakeBmp(BmpForm{.bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}}, 2, 1, {Le16({1, 2})});
  }
  return {};
}

std::vector<DamagedCase> DamagedCases() {
  // The returned functions capture by value because they run long after this call has ended.
  // Offsets count from the start of the file: 10 is the pixel offset, 14 the header size, 18 the
  // width, 22 the height, 26 the planes, 28 the bits per pixel, 30 the compression, 46 the colours
  // used, and 54 the first mask or colour entry.
  auto set32 = [](std::size_t at, std::uint32_t v) { return [=](Bytes& b) { Put(b, at, v, 4); }; };
  auto set16 = [](std::size_t at, std::uint32_t v) { return [=](Bytes& b) { Put(b, at, v, 2); }; };
  // The size must be below that of the base file, since resize would otherwise append zeros.
  auto cut = [](std::size_t size) { return [=](Bytes& b) { b.resize(size); }; };
  return {
      {"Empty", DamagedCase::k24, cut(0)},
      {"OnlyTheMagic", DamagedCase::k24, cut(2)},
      {"WrongMagic", DamagedCase::k24, [](Bytes& b) { b[1] = 'A'; }},
      {"CutInFileHeader", DamagedCase::k24, cut(10)},
      {"CutInInfoHeader", DamagedCase::k24, cut(40)},
      {"CutInPixelsByOneByte", DamagedCase::k24, [](Bytes& b) { b.pop_back(); }},
      {"CutInColourTable", DamagedCase::k8, cut(60)},
      {"PixelOffsetPastTheEnd", DamagedCase::k24, set32(10, 100000)},
      {"PixelOffsetInsideTheHeader", DamagedCase::k24, set32(10, 20)},
      {"PixelOffsetInsideTheColourTable", DamagedCase::k8, set32(10, 58)},
      {"UnknownHeaderSize", DamagedCase::k24, set32(14, 64)},
      {"HeaderLargerThanFile", DamagedCase::k24, set32(14, 124)},
      {"NegativeWidth", DamagedCase::k24, set32(18, static_cast<std::uint32_t>(-3))},
      {"ImpossibleWidth", DamagedCase::k24, set32(18, 100000)},
      {"HundredThousandSquare", DamagedCase::k24, [](Bytes& b) { Put(b, 18, 100000, 4), Put(b, 22, 100000, 4); }},
      {"SmallestHeight", DamagedCase::k24, set32(22, static_cast<std::uint32_t>(INT32_MIN))},
      {"TallerThanTheData", DamagedCase::k24, set32(22, 3)},
      {"TwoPlanes", DamagedCase::k24, set16(26, 2)},
      {"ZeroBits", DamagedCase::k24, set16(28, 0)},
      {"SevenBits", DamagedCase::k24, set16(28, 7)},
      {"RunLength8", DamagedCase::k8, set32(30, 1)},
      {"RunLength4", DamagedCase::k8, set32(30, 2)},
      {"BitFieldsOn24Bits", DamagedCase::k24, set32(30, 3)},
      {"EmbeddedJpeg", DamagedCase::k24, set32(30, 4)},
      {"EmbeddedPng", DamagedCase::k24, set32(30, 5)},
      {"UnknownCompression", DamagedCase::k24, set32(30, 11)},
      {"MoreColoursThanTheDepthAllows", DamagedCase::k8, set32(46, 257)},
      {"IndexBeyondTheColourTable", DamagedCase::k8, [](Bytes& b) { b[b.size() - 4] = 3; }},
      {"GappedMask", DamagedCase::k16Fields, set32(54, 0xF0F0)},
      {"OverlappingMasks", DamagedCase::k16Fields, set32(58, 0x1800)},
      {"MaskWiderThanThePixel", DamagedCase::k16Fields, set32(54, 0x1F0000)},
      {"MasksCutShort", DamagedCase::k16Fields, cut(60)},
  };
}

class BmpDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(BmpDamaged, IsRefusedAsNotValid) {
  Bytes file = BaseFile(GetParam().base);
  // Without this check a broken base file would let every case built on it pass for the wrong
  // reason.
  ASSERT_NO_THROW(pictorn::DecodeBmp(file.data(), file.size()));  // the base file is valid
  GetParam().damage(file);
  try {
    pictorn::DecodeBmp(file.data(), file.size());
    // ADD_FAILURE lets the test go on, so the file path below is still checked.
    ADD_FAILURE() << "accepted";
  } catch (const platform::PictureError& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  TempFolder folder;
  WriteAll(folder.Path("bad.bmp"), file);
  try {
    pictorn::ReadBmpFile(folder.Path("bad.bmp"));
    ADD_FAILURE() << "accepted from a file";
  } catch (const platform::PictureError& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpDamaged, testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, RefusesAWidthBeyondTheLimitEvenWithAllItsPixelsPresent) {
  // The row is complete, 300000 bytes and already a multiple of 4, so missing data cannot be the
  // reason for the refusal as it could be in ImpossibleWidth.
  std::vector<Bytes> rows = {Bytes(100000 * 3, 0x40)};
  Bytes file = MakeBmp(BmpForm{}, 100000, 1, rows);
  EXPECT_THROW(pictorn::DecodeBmp(file.data(), file.size()), platform::PictureError);
}

TEST(BmpReader, MissingFileCannotBeOpened) {
  TempFolder folder;
  const std::string path = folder.Path("missing.bmp");
  try {
    pictorn::ReadBmpFile(path);
    FAIL() << "read a missing file";
  } catch (const platform::PictureError& e) {
    // The message names the path, which tells a file that cannot be opened from one whose contents
    // are bad.
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
  }
}

TEST(BmpWriter, WritesTheStandardTwentyFourBitLayout) {
  // 2 × 1 picture: 54 header bytes, one row of 6 pixel bytes padded to 8.
  Bytes written = pictorn::EncodeBmp24(MakePicture(2, 1, {0x102030, 0x405060}));
  // The file size is 54 + 8 = 62, and the 8 appears again as the image size. The resolution bytes
  // 13 0B are 2835 pixels per metre.
  Bytes expected = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                    40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                    0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0};
  EXPECT_EQ(written, expected);
}

TEST(BmpWriter, StoresTheBottomRowFirst) {
  // Blue is on top and red below, so the file starts with red as 0, 0, FF and one padding byte.
  Bytes written = pictorn::EncodeBmp24(MakePicture(1, 2, {0x0000FF, 0xFF0000}));
  ASSERT_EQ(written.size(), 54u + 2 * 4);
  EXPECT_EQ(Bytes(written.begin() + 54, written.end()), (Bytes{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
}

TEST(BmpWriter, RoundTripsThroughTheReader) {
  TempFolder folder;
  // The widths cover every padding length from 0 to 3 bytes, and the empty sizes must come back
  // with their dimensions intact.
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 1}, {1, 5}, {7, 5}, {0, 0}, {0, 3}, {64, 33}};
  std::uint32_t seed = 1;
  for (auto [w, h] : sizes) {
    Picture24 picture = NoisePicture(w, h, seed++);
    Bytes bytes = pictorn::EncodeBmp24(picture);
    EXPECT_EQ(pictorn::DecodeBmp(bytes.data(), bytes.size()), picture) << w << "x" << h;
    pictorn::WriteBmpFile(folder.Path("p.bmp"), picture);
    // The same path is reused, so a shorter file must fully replace a longer one: 4x4 takes 102
    // bytes and the 5x1 after it 70.
    EXPECT_EQ(ReadAll(folder.Path("p.bmp")), bytes);
    EXPECT_EQ(pictorn::ReadBmpFile(folder.Path("p.bmp")), picture) << w << "x" << h;
  }
}

}  // namespace
}  // namespace picture_test
