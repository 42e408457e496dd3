// Export of textures to BMP files and import of BMP files into textures, on dictionary
// files built in the tests: the pixels written, the bytes left alone, the refusals and
// the failures that must leave the file as it was.
#include "pictorn/dictionary/texture_io.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/colour_reduce.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/scale.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "tests/support/picture_fixtures.h"

namespace picture_test {
namespace {

using pictorn::ExportTexture;
using pictorn::ImportTexture;
using pictorn::Picture24;
using pictorn::TransferResult;
using pictorn::TTexture;

// Fixture shared by the tests below. A test calls Write to build a dictionary file in its own
// temporary folder, runs Import or Exported on a texture by its position in textures_, then
// compares whole files or the bytes returned by Raster.
class TextureIo : public testing::Test {
 protected:
  // The hooks capture locals of the test by reference. Clearing the hook here keeps a test that
  // ended early on a failed assertion from leaving one that refers to variables which no longer
  // exist.
  void TearDown() override { platform::SetFileFaultHook(nullptr); }

  // Writes a dictionary of the given textures and remembers its index.
  void Write(const std::vector<TextureSpec>& specs) {
    // A second call replaces both the file and textures_, so offsets copied out of textures_
    // before it describe the previous file.
    BuiltDictionary built = BuildDictionary(specs);
    textures_ = built.textures;
    WriteAll(dict_, built.bytes);
  }
  // The picture passes through a real BMP file, as in an import by a user. A repeated name
  // overwrites the earlier file.
  std::string Bmp(const std::string& name, const Picture24& picture) {
    std::string path = folder_.Path(name);
    pictorn::WriteBmpFile(path, picture);
    return path;
  }
  // Reads the texture back by way of a BMP file, so a comparison with the result covers the
  // decoding and the file format together. The status is checked with EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  Picture24 Exported(int index, bool alpha) {
    std::string out = folder_.Path("export.bmp");
    EXPECT_EQ(ExportTexture(dict_, textures_[static_cast<std::size_t>(index)], alpha, out), TransferResult::kDone);
    return pictorn::ReadBmpFile(out);
  }
  // Writes the picture to in.bmp and imports it with no EndOffset given. The callback holds a copy
  // of the sizeMessages pointer and counts into the caller's variable; with null the announcements
  // go uncounted.
  TransferResult Import(int index, const Picture24& picture, bool alpha, int* sizeMessages = nullptr) {
    return ImportTexture(pictorn::TDictionary{.FileName = dict_}, textures_[static_cast<std::size_t>(index)],
                         {.BmpPath = Bmp("in.bmp", picture), .Alpha = alpha, .SizeMismatch = [=] {
                            if (sizeMessages) ++*sizeMessages;
                          }});
  }
  // The raster bytes of texture index (palette, size field, pixels) in the file.
  Bytes Raster(int index) {
    // The length comes from the kind and dimensions, not from the size field in the file. A 2 × 2
    // palette texture gives 1024 + 4 + 4 = 1032 bytes, a 3 × 1 texture of 32 bits gives 4 + 12 =
    // 16. Use it just for these two layouts.
    Bytes all = ReadAll(dict_);
    const TTexture& t = textures_[static_cast<std::size_t>(index)];
    std::size_t size = t.Kind == pictorn::TRasterKind::rkPalette8 ? 1028u + std::size_t(t.Width * t.Height)
                                                                  : 4u + 4u * std::size_t(t.Width * t.Height);
    return Bytes(all.begin() + t.RasterOffset, all.begin() + t.RasterOffset + static_cast<std::ptrdiff_t>(size));
  }

  // Must stay declared before dict_, whose initialiser calls folder_.Path; members are initialised
  // in the order of declaration.
  TempFolder folder_;
  std::string dict_ = folder_.Path("test.txd");
  std::vector<TTexture> textures_;
};

// Joins the entries as red, green, blue, alpha, without padding: three entries give 12 bytes.
// Tests that compare with a full palette from the file extend the result to 1024 bytes themselves.
Bytes PaletteOf(std::initializer_list<std::array<std::uint8_t, 4>> entries) {
  Bytes out;
  for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// A palette texture of n pixels with entry i = (i, 2i, 3i, alpha).
TextureSpec PaletteTexture(const std::string& name, int w, int h, std::uint8_t alpha = 255) {
  Bytes palette(1024);
  // The products wrap at 256, so entry 200 is (200, 144, 88, alpha). The first byte equals the
  // index, which keeps all 256 entries different.
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = static_cast<std::uint8_t>(i), palette[4 * i + 1] = static_cast<std::uint8_t>(2 * i);
    palette[4 * i + 2] = static_cast<std::uint8_t>(3 * i), palette[4 * i + 3] = alpha;
  }
  Bytes indices(static_cast<std::size_t>(w * h));
  // Indices count up and start again after 255. A 32 × 32 texture uses each entry four times,
  // while a 4 × 4 one uses just entries 0 to 15.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 256);
  return {name, w, h, kPalette8, Palette8Raster(palette, indices)};
}

// Takes its bytes from a noise picture four times as wide, which holds more than the 4 · w · h
// needed. Alpha is therefore noise too, so a test can notice when an import disturbs it.
TextureSpec Texture32(const std::string& name, int w, int h, std::uint32_t seed) {
  Picture24 noise = NoisePicture(w * 4, h, seed);
  Bytes bgra(noise.Pixels.begin(), noise.Pixels.begin() + 4 * w * h);
  return {name, w, h, k32Bit, Raster32(bgra)};
}

// ---- Export ----

TEST_F(TextureIo, ExportsPaletteColoursAndAlpha) {
  // The pixels use entries 1 and 2 and leave entry 0 out, so an index shifted by one would show.
  // Alpha is exported as grey: 0 becomes black and 200 becomes (200, 200, 200).
  Write({{"p", 2, 1, kPalette8, Palette8Raster(PaletteOf({{0, 0, 0, 0}, {10, 20, 30, 0}, {1, 2, 3, 200}}), {1, 2})}});
  EXPECT_EQ(Exported(0, false), MakePicture(2, 1, {Rgb(10, 20, 30), Rgb(1, 2, 3)}));
  EXPECT_EQ(Exported(0, true), MakePicture(2, 1, {0x000000, Rgb(200, 200, 200)}));
}

TEST_F(TextureIo, Exports32BitColoursAndAlpha) {
  // Pixels of 32 bits are stored blue first, unlike palette entries: the bytes 10, 20, 30, 40 come
  // out as red 30, green 20, blue 10 and, in the alpha export, as grey 40.
  Write({{"t", 1, 2, k32Bit, Raster32({10, 20, 30, 40, 0, 0, 0, 255})}});
  EXPECT_EQ(Exported(0, false), MakePicture(1, 2, {Rgb(30, 20, 10), 0}));
  EXPECT_EQ(Exported(0, true), MakePicture(1, 2, {Rgb(40, 40, 40), 0xFFFFFF}));
}

TEST_F(TextureIo, ExportWritesExactlyTheStandardFileOfThePicture) {
  // Widths 5 and 3 make rows of 15 and 9 bytes, which a BMP pads to 16 and 12, so the byte
  // comparison covers the row padding as well.
  Write({Texture32("a", 5, 3, 1), PaletteTexture("b", 3, 7)});
  for (int i = 0; i < 2; ++i)
    for (bool alpha : {false, true}) {
      std::string out = folder_.Path("x.bmp");
      Picture24 expected;
      // The expected file is decoded and encoded separately, so this test checks that export adds
      // nothing of its own; the tests above check the decoded colours.
      pictorn::DecodeTexture(dict_, textures_[static_cast<std::size_t>(i)], alpha, expected);
      ASSERT_EQ(ExportTexture(dict_, textures_[static_cast<std::size_t>(i)], alpha, out), TransferResult::kDone);
      EXPECT_EQ(ReadAll(out), pictorn::EncodeBmp24(expected));
    }
}

TEST_F(TextureIo, ExportRefusesUnknownKindsAndWritesNothing) {
  // A depth no PC layout has, and DXT2 (premultiplied alpha).
  Write({{"s", 2, 2, 0x00040118, Bytes(4 + 12, 0x11)}, {"m", 4, 4, 0x02040110, Bytes(4 + 16, 0)}});
  // Two targets are tried: a file that exists must keep its contents, and one that does not must
  // not appear, not even empty.
  const std::string existing = folder_.Path("existing.bmp");
  WriteAll(existing, {1, 2, 3});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ExportTexture(dict_, textures_[static_cast<std::size_t>(i)], false, existing),
              TransferResult::kNotExportable);
    EXPECT_EQ(ReadAll(existing), (Bytes{1, 2, 3}));
    EXPECT_EQ(ExportTexture(dict_, textures_[static_cast<std::size_t>(i)], true, folder_.Path("new.bmp")),
              TransferResult::kNotExportable);
    EXPECT_FALSE(platform::FileExists(folder_.Path("new.bmp")));
  }
  EXPECT_EQ(pictorn::RefusalText(TransferResult::kNotExportable, textures_[0]),
            "Sorry, this texture cannot be exported: its layout (Unknown) is not supported.");
}

TEST_F(TextureIo, ExportOfARasterCutShortFailsAndWritesNoPicture) {
  Write({Texture32("a", 8, 8, 2)});
  Bytes bytes = ReadAll(dict_);
  // The raster needs 4 + 8 · 8 · 4 = 260 bytes, but the file now ends 40 bytes into it. The
  // texture's index still describes the full size, so the shortage shows up while reading.
  bytes.resize(static_cast<std::size_t>(textures_[0].RasterOffset) + 40);
  WriteAll(dict_, bytes);
  const std::string existing = folder_.Path("existing.bmp");
  WriteAll(existing, {9});
  try {
    ExportTexture(dict_, textures_[0], false, existing);
    FAIL() << "exported";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.code(), platform::io::kReadBeyondEnd);
  }
  // The old contents survive because the raster is read completely before the target is replaced.
  EXPECT_EQ(ReadAll(existing), Bytes{9});
}

TEST_F(TextureIo, ExportOfAMissingDictionaryFails) {
  Write({Texture32("a", 1, 1, 2)});
  // The index is still in memory, so the export gets as far as opening the file and fails there,
  // before creating its target.
  std::filesystem::remove(dict_);
  EXPECT_THROW(ExportTexture(dict_, textures_[0], false, folder_.Path("o.bmp")), platform::InOutError);
  EXPECT_FALSE(platform::FileExists(folder_.Path("o.bmp")));
}

// ---- 32-bit import ----

TEST_F(TextureIo, AlphaImportInto32BitWritesTheGreyAndKeepsTheColours) {
  Write({{"t", 3, 1, k32Bit, Raster32({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}});
  ASSERT_EQ(Import(0, MakePicture(3, 1, {0xFF0000, 0xFFFFFF, Rgb(1, 1, 0)}), true), TransferResult::kDone);
  // The new alpha is the mean of the three channels, rounded down: red gives 255 / 3 = 85, white
  // gives 255, and (1, 1, 0) gives 2 / 3 = 0. The other three bytes of each pixel stay as they
  // were.
  EXPECT_EQ(Raster(0), Raster32({1, 2, 3, 85, 5, 6, 7, 255, 9, 10, 11, 0}));
}

TEST_F(TextureIo, TextureImportInto32BitKeepsEveryAlphaAndReturnsTheColours) {
  // The texture under test lies between two others, so a write that starts too early or runs too
  // long would damage a neighbour and be found by the byte comparison.
  Write({PaletteTexture("before", 3, 3), Texture32("t", 16, 9, 5), PaletteTexture("after", 4, 4)});
  const Bytes before = ReadAll(dict_);
  const Picture24 alphaBefore = Exported(1, true);
  const Picture24 picture = NoisePicture(16, 9, 77);
  ASSERT_EQ(Import(1, picture, false), TransferResult::kDone);
  EXPECT_EQ(Exported(1, false), picture);
  EXPECT_EQ(Exported(1, true), alphaBefore);
  // Only the colour bytes of the texture's pixels changed.
  const Bytes after = ReadAll(dict_);
  ASSERT_EQ(after.size(), before.size());
  // The first pixel byte, after the four bytes of the size field. Counted from here, positions 3,
  // 7, 11 and so on are alpha and must match the old file; the range ends after 16 · 9 · 4 = 576
  // bytes.
  const std::size_t first = static_cast<std::size_t>(textures_[1].RasterOffset) + 4;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (i < first || i >= first + 16 * 9 * 4 || (i - first) % 4 == 3) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
}

// ---- 8-bit import ----

TEST_F(TextureIo, PaletteImportWritesTheNewPaletteAndIndices) {
  // All old entries have alpha 255, so the new palette needs one entry per colour.
  Write({{"p", 2, 2, kPalette8, Palette8Raster(Bytes(1024, 255), {5, 6, 7, 8})}});
  const Bytes before = ReadAll(dict_);
  ASSERT_EQ(Import(0, MakePicture(2, 2, {0xFF0000, 0x0000FF, 0xFF0000, 0x00FF00}), false), TransferResult::kDone);
  // Entries are numbered in the order their colours first appear: red 0, blue 1, then red again as
  // 0, green 2. Unused entries are filled with zeros, so nothing of the old palette is left
  // behind.
  Bytes palette = PaletteOf({{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}});
  palette.resize(1024, 0);
  EXPECT_EQ(Raster(0), Palette8Raster(palette, {0, 1, 0, 2}));
  const Bytes after = ReadAll(dict_);
  ASSERT_EQ(after.size(), before.size());
  const std::size_t raster = static_cast<std::size_t>(textures_[0].RasterOffset);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(raster), after.begin()));
  // The raster ends after 1028 bytes and four indices; what follows it in the file must be
  // unchanged.
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(raster + 1028 + 4), before.end(),
                         after.begin() + static_cast<std::ptrdiff_t>(raster + 1028 + 4)));
}

TEST_F(TextureIo, PaletteImportOf257ColoursReducesOnceAndImportsTheReducedPicture) {
  Write({PaletteTexture("p", 32, 32)});
  Picture24 picture = NoisePicture(32, 32, 11);
  // Guards the premise: with 256 colours or fewer the picture would fit the palette as it is and
  // the reduction would not be exercised.
  ASSERT_GT(DistinctColours(picture), 256u);
  ASSERT_EQ(Import(0, picture, false), TransferResult::kDone);
  Picture24 reduced = picture;
  // The same reduction is applied to a copy here, so the comparison holds because equal input
  // gives equal output. Equality also shows that the import loses nothing beyond this one
  // reduction.
  pictorn::ConvertTo256Colours(reduced);
  EXPECT_EQ(Exported(0, false), reduced);
  EXPECT_LE(DistinctColours(Exported(0, false)), 236u);
}

TEST_F(TextureIo, PaletteImportIsDeterministic) {
  Write({PaletteTexture("p", 40, 30)});
  const std::string bmp = Bmp("same.bmp", NoisePicture(40, 30, 21));
  ASSERT_EQ(ImportTexture(pictorn::TDictionary{.FileName = dict_}, textures_[0], {.BmpPath = bmp}),
            TransferResult::kDone);
  const Bytes first = ReadAll(dict_);
  // The second import starts from the file the first one produced, so its old palette and indices
  // differ from those of the first run and must not influence the result.
  ASSERT_EQ(ImportTexture(pictorn::TDictionary{.FileName = dict_}, textures_[0], {.BmpPath = bmp}),
            TransferResult::kDone);
  EXPECT_EQ(ReadAll(dict_), first);
}

TEST_F(TextureIo, TextureImportThatStillOverflowsAfterTheReductionIsRefused) {
  // Two alpha levels in a checkerboard: the reduced colours appear at both levels.
  TextureSpec spec = PaletteTexture("p", 64, 64);
  // The raster starts with the palette, so byte 4 · i + 3 is the alpha of entry i: odd entries
  // become opaque, even ones transparent.
  for (int i = 0; i < 256; ++i)
    spec.raster[static_cast<std::size_t>(4 * i + 3)] = static_cast<std::uint8_t>(i % 2 ? 255 : 0);
  // Adding the row number shifts the pattern by one on each row: pixel 0 gets index 0, pixel 1
  // gets 1, and pixel 64, which starts the second row, gets 1.
  for (std::size_t p = 0; p < 64 * 64; ++p) spec.raster[1028 + p] = static_cast<std::uint8_t>((p + p / 64) % 2);
  Write({spec});
  const Bytes before = ReadAll(dict_);
  int reductions = 0;
  Picture24 picture = NoisePicture(64, 64, 5);
  // ImportPicture is called directly on an open file here, so that the test can supply a Reduce of
  // its own and count its calls. A palette entry holds a colour together with an alpha, so 129
  // colours seen at both levels would already need 258 entries.
  platform::File file(dict_, platform::OpenMode::kReadWrite);
  EXPECT_EQ(pictorn::ImportPicture(file, textures_[0], picture,
                                   {.Reduce =
                                        [&](Picture24& p) {
                                          ++reductions;
                                          pictorn::ConvertTo256Colours(p);
                                        }}),
            TransferResult::kTextureOverflow);
  file.Close();
  // The import tries once more after a reduction and then gives up; it does not go on reducing
  // until the picture fits.
  EXPECT_EQ(reductions, 1);
  EXPECT_EQ(ReadAll(dict_), before);
  EXPECT_EQ(std::string(pictorn::RefusalText(TransferResult::kTextureOverflow, textures_[0])),
            "This texture bitmap cannot be used with the current alpha channel!\n\nTo fix this problem, lower the "
            "amount of colours used in the texture or lower the amount of transparency levels in the alpha "
            "channel.\n\nFor more info see Readme.txt");
}

TEST_F(TextureIo, AlphaImportOf400CombinationsIsRefusedWithoutReduction) {
  // 200 colours, each in both halves of a 400 × 1 texture; the picture's left half is
  // white and its right half black.
  Bytes palette(1024, 0);
  // Entry i is (i, 0, 0, 255) for i below 200, and the remaining entries stay zero and unused.
  for (int i = 0; i < 200; ++i) palette[4 * i] = static_cast<std::uint8_t>(i), palette[4 * i + 3] = 255;
  Bytes indices(400);
  for (int x = 0; x < 400; ++x) indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x % 200);
  Write({{"p", 400, 1, kPalette8, Palette8Raster(palette, indices)}});
  const Bytes before = ReadAll(dict_);
  std::vector<std::uint32_t> halves(400, 0);
  // Each of the 200 colours now meets white once and black once, so the new palette would need 200
  // · 2 = 400 entries where 256 fit.
  std::fill(halves.begin(), halves.begin() + 200, 0xFFFFFF);
  Picture24 picture = MakePicture(400, 1, halves);
  int reductions = 0;
  platform::File file(dict_, platform::OpenMode::kReadWrite);
  EXPECT_EQ(
      pictorn::ImportPicture(file, textures_[0], picture, {.Alpha = true, .Reduce = [&](Picture24&) { ++reductions; }}),
      TransferResult::kAlphaOverflow);
  // Closed before the file is compared and before ImportTexture below opens it for itself.
  file.Close();
  EXPECT_EQ(reductions, 0);
  EXPECT_EQ(ReadAll(dict_), before);
  // The same refusal must come through the full path, with the picture read from a BMP file and
  // the default reduction in place.
  EXPECT_EQ(Import(0, picture, true), TransferResult::kAlphaOverflow);
  EXPECT_EQ(ReadAll(dict_), before);
}

TEST_F(TextureIo, AlphaImportOfAUniformGreyGivesEachOldColourWithThatAlpha) {
  // Entries 0 and 2 have the same colour and differ just in alpha, which is what the import
  // replaces.
  Write(
      {{"p", 4, 1, kPalette8, Palette8Raster(PaletteOf({{1, 1, 1, 0}, {2, 2, 2, 50}, {1, 1, 1, 99}}), {0, 1, 2, 1})}});
  ASSERT_EQ(Import(0, MakePicture(4, 1, std::vector<std::uint32_t>(4, Rgb(30, 60, 90))), true), TransferResult::kDone);
  // The grey is (30 + 60 + 90) / 3 = 60. With that alpha, old entries 0 and 2 become identical and
  // share new entry 0, so the indices 0, 1, 2, 1 turn into 0, 1, 0, 1.
  Bytes palette = PaletteOf({{1, 1, 1, 60}, {2, 2, 2, 60}});
  palette.resize(1024, 0);
  EXPECT_EQ(Raster(0), Palette8Raster(palette, {0, 1, 0, 1}));
}

// ---- Sizes and kinds ----

TEST_F(TextureIo, PictureOfAnotherSizeIsAnnouncedAndScaled) {
  Write({Texture32("t", 64, 64, 3)});
  Picture24 picture = NoisePicture(128, 32, 4);
  int messages = 0;
  ASSERT_EQ(Import(0, picture, false, &messages), TransferResult::kDone);
  EXPECT_EQ(messages, 1);
  // The stored pixels must equal the output of ScalePicture itself, whose arithmetic has its own
  // tests.
  EXPECT_EQ(Exported(0, false), pictorn::ScalePicture(picture, 64, 64));
  ASSERT_EQ(Import(0, NoisePicture(64, 64, 4), false, &messages), TransferResult::kDone);
  EXPECT_EQ(messages, 1);  // the same size: no message
}

TEST_F(TextureIo, OtherKindsAreRefusedAfterTheSizeMessageAndNothingIsWritten) {
  // 16 bits of no known pixel layout, and a depth no PC layout has.
  Write({{"s", 4, 4, k16Bit, Bytes(4 + 32, 0x22)}, {"u", 4, 4, 0x00040118, Bytes(80, 0x33)}});
  const Bytes before = ReadAll(dict_);
  for (int i = 0; i < 2; ++i)
    for (bool alpha : {false, true}) {
      int messages = 0;
      // A 3 × 5 picture never matches the 4 × 4 textures, so the size is announced first and the
      // refusal follows. Colour and alpha imports must behave alike.
      EXPECT_EQ(Import(i, NoisePicture(3, 5, 1), alpha, &messages), TransferResult::kUnsupportedKind);
      EXPECT_EQ(messages, 1);
      EXPECT_EQ(ReadAll(dict_), before);
    }
}

// ---- Failures before the write leave the file as it was ----

TEST_F(TextureIo, DictionaryThatCannotBeWrittenFailsBeforeThePictureIsRead) {
  Write({Texture32("t", 2, 2, 1)});
  std::vector<std::string> opened;
  // Records each path before deciding whether to fail, so the list includes the refused open of
  // the dictionary.
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
    if (op != platform::FileOp::kOpen) return;
    opened.push_back(path);
    if (path == dict_) throw platform::InOutError(platform::io::kAccessDenied);
  });
  try {
    ImportTexture(pictorn::TDictionary{.FileName = dict_}, textures_[0], {.BmpPath = folder_.Path("never-read.bmp")});
    FAIL() << "imported";
  } catch (const platform::InOutError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
  // One entry means that the dictionary was tried first and the picture not at all. The BMP named
  // in the call does not exist, so reading it first would have raised a different error.
  EXPECT_EQ(opened, std::vector<std::string>{dict_});
}

TEST_F(TextureIo, MissingOrDamagedPictureFailsAndTheDictionaryIsUnchanged) {
  Write({PaletteTexture("p", 2, 2)});
  const Bytes before = ReadAll(dict_);
  const std::string missing = folder_.Path("missing.bmp");
  try {
    ImportTexture(pictorn::TDictionary{.FileName = dict_}, textures_[0], {.BmpPath = missing});
    FAIL();
  } catch (const platform::PictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
  }
  const std::string damaged = folder_.Path("damaged.bmp");
  // Four bytes: a correct signature, but a file far too short to hold the headers.
  WriteAll(damaged, {'B', 'M', 0, 0});
  try {
    ImportTexture(pictorn::TDictionary{.FileName = dict_}, textures_[0], {.BmpPath = damaged});
    FAIL();
  } catch (const platform::PictureError& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  // A picture without pixels, for a texture that has some.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 2}, std::pair{2, 0}}) {
    // These sizes differ from the 2 × 2 texture, yet no size message may appear: an empty picture
    // is rejected before the sizes are compared.
    int messages = 0;
    try {
      Import(0, Picture24(w, h), false, &messages);
      FAIL() << w << " x " << h;
    } catch (const platform::PictureError& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_EQ(messages, 0);
  }
  EXPECT_EQ(ReadAll(dict_), before);
}

TEST_F(TextureIo, JpegErrorDuringTheReductionWritesNothing) {
  // 65501 pixels across is beyond what the JPEG library encodes.
  Write({PaletteTexture("wide", 65501, 1)});
  const Bytes before = ReadAll(dict_);
  try {
    Import(0, NoisePicture(65501, 1, 8), false);
    FAIL() << "imported";
  } catch (const platform::JpegError& e) {
    EXPECT_EQ(e.code(), JERR_IMAGE_TOO_BIG);
  }
  EXPECT_EQ(ReadAll(dict_), before);
}

TEST_F(TextureIo, ReadFailureBeforeTheWriteLeavesTheFileUnchanged) {
  for (const TextureSpec& spec : {PaletteTexture("p", 8, 8), Texture32("t", 8, 8, 1)}) {
    Write({spec});
    const Bytes before = ReadAll(dict_);
    // The read of the old raster block.
    int reads = 0;
    // The path check lets reads of the BMP through uncounted, and just the first read of the
    // dictionary fails.
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
      if (path == dict_ && op == platform::FileOp::kRead && ++reads == 1) throw platform::InOutError(5);
    });
    EXPECT_THROW(Import(0, NoisePicture(8, 8, 1), false), platform::InOutError);
    // Must be cleared within the loop body, since the hook refers to reads and the next round
    // starts by writing a new dictionary.
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(ReadAll(dict_), before);
  }
}

// The new raster block goes out in one write, so a failing write leaves the file as it
// was: never a new palette over the old indices.
TEST_F(TextureIo, ImportWritesTheRasterBlockInOnePiece) {
  for (const TextureSpec& spec : {PaletteTexture("p", 8, 8), Texture32("t", 8, 8, 1)}) {
    SCOPED_TRACE(spec.name);
    Write({spec});
    const Bytes before = ReadAll(dict_);
    int writes = 0;
    // Counts writes to the dictionary alone; writes to other files, such as in.bmp, are ignored.
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
      if (path == dict_ && op == platform::FileOp::kWrite) ++writes;
    });
    EXPECT_EQ(Import(0, NoisePicture(8, 8, 2), false), TransferResult::kDone);
    EXPECT_EQ(writes, 1);
    const Bytes imported = ReadAll(dict_);
    // Puts the old contents back, so that the failing import below starts from the same file as
    // the successful one. The count was compared before this, so this write cannot affect it.
    WriteAll(dict_, before);
    // From here each write to the dictionary fails, including an attempt to put the old bytes
    // back.
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
      if (path == dict_ && op == platform::FileOp::kWrite) throw platform::InOutError(platform::io::kDiskFull);
    });
    EXPECT_THROW(Import(0, NoisePicture(8, 8, 2), false), platform::InOutError);
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(ReadAll(dict_), before);
    // The disk stayed full for the write-back too, so the saved bytes are still beside
    // the file; its next opening finds the file as they protect it and removes them.
    EXPECT_TRUE(pictorn::RecoverInterruptedImport(dict_).recovered);
    // After the recovery no undo data may be pending. If it were, the next opening would treat the
    // file as interrupted again.
    EXPECT_FALSE(platform::InPlaceUndoPending(platform::RealPath(dict_)));
    EXPECT_EQ(ReadAll(dict_), before);
    // Only the raster block changed, the size field kept.
    ASSERT_EQ(imported.size(), before.size());
    const auto offset = static_cast<std::size_t>(textures_[0].RasterOffset);
    // In a 32-bit raster the size field comes first, while in a palette raster it follows the 1024
    // palette bytes.
    const std::size_t sizeField = offset + (spec.descriptor == k32Bit ? 0 : 1024);
    for (std::size_t i = 0; i < before.size(); ++i) {
      // True for the bytes an import may change. For the 8 × 8 palette texture the block is 1028 +
      // 64 = 1092 bytes, of which 1024 to 1027, the size field, must keep their values.
      const bool pixels = i >= offset && i < offset + Raster(0).size() && (i < sizeField || i >= sizeField + 4);
      if (!pixels) {
        ASSERT_EQ(imported[i], before[i]) << i;
      }
    }
  }
}

// The file no longer holds the texture where it was indexed (another texture, or other
// bytes, now precede the raster position): nothing is written.
TEST_F(TextureIo, ImportRefusesATextureWhoseRecordChangedSinceIndexing) {
  Write({PaletteTexture("road", 4, 4), Texture32("wall", 4, 4, 1)});
  // A copy is needed because the next Write replaces textures_ with the new positions.
  const std::vector<TTexture> indexed = textures_;
  Write({Texture32("wall", 4, 4, 1), PaletteTexture("road", 4, 4)});  // the same textures, in the other order
  struct Case {
    const char* what;
    TTexture texture;
  };
  // Three variants of a valid entry, each with one property altered, so that each check is tested
  // by itself.
  TTexture otherName = textures_[0], otherSize = textures_[0], before = textures_[0];
  otherName.Name = "wallx";
  // 2 × 8 has the same 16 pixels as 4 × 4 and hence the same raster length, so a comparison of
  // lengths alone would miss the difference.
  otherSize.Width = 2, otherSize.Height = 8;
  before.RasterOffset = 100;
  const Case cases[] = {{"moved", indexed[0]},
                        {"moved", indexed[1]},
                        {"name", otherName},
                        {"size", otherSize},
                        {"before any record", before}};
  const Bytes bytes = ReadAll(dict_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The picture takes its size from the entry being tested, so no scaling is involved and the
    // result depends on the record check alone.
    EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = dict_}, c.texture,
                            {.BmpPath = Bmp("in.bmp", NoisePicture(c.texture.Width, c.texture.Height, 3))}),
              TransferResult::kDictionaryChanged);
    EXPECT_EQ(ReadAll(dict_), bytes);
  }
  EXPECT_EQ(std::string(pictorn::RefusalText(TransferResult::kDictionaryChanged, textures_[0])),
            pictorn::kDictionaryChangedText);
  // The same file accepts an import through its current index, which shows that the refusals came
  // from the outdated entries.
  EXPECT_EQ(Import(0, NoisePicture(4, 4, 3), false), TransferResult::kDone);  // as indexed now
}

TEST_F(TextureIo, RasterReachingPastTheEndFailsAndTheFileKeepsItsLength) {
  for (const TextureSpec& spec : {PaletteTexture("p", 8, 8), Texture32("t", 8, 8, 1)}) {
    Write({spec});
    Bytes bytes = ReadAll(dict_);
    // Thirty bytes end inside the palette of the first texture and inside the pixels of the
    // second, so both layouts are cut within data the import has to read.
    bytes.resize(static_cast<std::size_t>(textures_[0].RasterOffset) + 30);
    WriteAll(dict_, bytes);
    try {
      Import(0, NoisePicture(8, 8, 1), false);
      FAIL() << "imported";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kReadBeyondEnd);
    }
    // The comparison includes the length: an import that wrote the whole block anyway would have
    // extended the file.
    EXPECT_EQ(ReadAll(dict_), bytes);
  }
}

// ---- Inside an archive ----

TEST_F(TextureIo, ImportIntoADictionaryInsideAnArchiveChangesOnlyItsRasterBytes) {
  // An IMG of 2048-byte sectors: junk in sectors 0 to 2, the dictionary from sector 3,
  // junk after it; the DIR beside it.
  const std::int64_t base = 3 * 2048;
  // Building with base makes the raster offsets count from the start of the archive, so they can
  // be used on the IMG file directly.
  BuiltDictionary built = BuildDictionary({PaletteTexture("a", 4, 4), Texture32("b", 8, 4, 9)}, base);
  // Rounds the end of the dictionary up to a whole sector and adds one more. With 1500 bytes of
  // dictionary, 6144 + 1500 = 7644 rounds up to 8192, and the image becomes 10240 bytes long.
  Bytes img((static_cast<std::size_t>(base) + built.bytes.size() + 2047) / 2048 * 2048 + 2048, 0x5A);
  std::fill(img.begin(), img.begin() + base, 0xA5);
  std::copy(built.bytes.begin(), built.bytes.end(), img.begin() + base);
  const std::string imgPath = folder_.Path("gta3.img"), dirPath = folder_.Path("gta3.dir");
  WriteAll(imgPath, img);
  const Bytes dir(64, 0x42);
  WriteAll(dirPath, dir);

  for (int i = 0; i < 2; ++i) {
    const TTexture& t = built.textures[static_cast<std::size_t>(i)];
    // Read again on each pass, because the second import works on the archive as the first one
    // left it.
    const Bytes before = ReadAll(imgPath);
    Picture24 picture = NoisePicture(t.Width, t.Height, 40 + static_cast<std::uint32_t>(i));
    const std::string bmp = Bmp("in.bmp", picture);
    ASSERT_EQ(ImportTexture(pictorn::TDictionary{.FileName = imgPath}, t, {.BmpPath = bmp}), TransferResult::kDone);
    const Bytes after = ReadAll(imgPath);
    ASSERT_EQ(after.size(), before.size());
    const std::size_t first = static_cast<std::size_t>(t.RasterOffset);
    // The 4 × 4 palette texture takes 1028 + 16 = 1044 bytes, the 8 × 4 texture of 32 bits takes 4
    // + 128 = 132.
    const std::size_t size = i == 0 ? 1028 + 16 : 4 + 4 * 32;
    for (std::size_t b = 0; b < after.size(); ++b)
      if (b < first || b >= first + size) {
        ASSERT_EQ(after[b], before[b]) << "texture " << i << " byte " << b;
      }
    // Without this, an import that wrote nothing at all would pass the comparison above.
    EXPECT_NE(after, before);
    const std::string out = folder_.Path("out.bmp");
    ASSERT_EQ(ExportTexture(imgPath, t, false, out), TransferResult::kDone);
    if (i == 1) {
      EXPECT_EQ(pictorn::ReadBmpFile(out), picture);
    }
  }
  EXPECT_EQ(ReadAll(dirPath), dir);
}

TEST_F(TextureIo, ImportNeverWritesPastTheEndOfTheArchiveEntry) {
  // A damaged dictionary whose second texture claims a raster that runs past its own
  // entry into the next one: the import fails before writing, the next entry keeps its
  // bytes. With the region reaching far enough the same import goes through.
  const std::int64_t base = 2048;
  BuiltDictionary built = BuildDictionary({PaletteTexture("a", 4, 4), Texture32("b", 8, 4, 9)}, base);
  // Three sectors leave the file longer than the raster needs, so a failure below comes from
  // EndOffset and not from the end of the file.
  Bytes img(static_cast<std::size_t>(base) + 3 * 2048, 0x5A);
  std::copy(built.bytes.begin(), built.bytes.end(), img.begin() + base);
  const std::string imgPath = folder_.Path("gta3.img");
  WriteAll(imgPath, img);
  const TTexture& t = built.textures[1];
  // The position just after the last raster byte: 4 bytes of size field plus 8 · 4 pixels of 4
  // bytes.
  const std::int64_t rasterEnd = t.RasterOffset + 4 + 4 * 32;
  const std::string bmp = Bmp("in.bmp", NoisePicture(t.Width, t.Height, 5));
  // The first region ends where the raster begins, the second lacks just its last byte; both must
  // fail in the same way as a file cut short.
  for (std::int64_t regionEnd : {t.RasterOffset, rasterEnd - 1}) {
    try {
      ImportTexture(pictorn::TDictionary{.FileName = imgPath, .EndOffset = regionEnd}, t, {.BmpPath = bmp});
      FAIL() << "imported with the region ending at " << regionEnd;
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kReadBeyondEnd);
    }
    EXPECT_EQ(ReadAll(imgPath), img);
  }
  // EndOffset is exclusive, so a region that ends exactly at rasterEnd is large enough.
  EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = imgPath, .EndOffset = rasterEnd}, t, {.BmpPath = bmp}),
            TransferResult::kDone);
}

TEST_F(TextureIo, ImportIntoAnArchiveWaitsForNoOtherProgramAndChangesNothingWhileItWorks) {
  // The archive's lock held elsewhere (a lock of its own open folder counts as another
  // program's): the import fails before reading the picture and writes nothing. A plain
  // dictionary file in that folder is locked the same way, since two imports into one
  // file would share its undo file.
  const std::int64_t base = 2048;
  BuiltDictionary built = BuildDictionary({Texture32("b", 8, 4, 9)}, base);
  Bytes img(static_cast<std::size_t>(base) + 2 * 2048, 0x5A);
  std::copy(built.bytes.begin(), built.bytes.end(), img.begin() + base);
  const std::string imgPath = folder_.Path("gta3.img");
  WriteAll(imgPath, img);
  const TTexture& t = built.textures[0];
  const std::string bmp = Bmp("in.bmp", NoisePicture(t.Width, t.Height, 5));
  {
    // The lock lasts until the end of this block, where its destructor releases it; the imports
    // after the block rely on that.
    platform::FolderLock other;
    // Even a shared lock held by someone else is enough to stop an import.
    ASSERT_TRUE(other.TryLock(platform::ExtractFilePath(imgPath), platform::FolderLock::Mode::kShared));
    try {
      // The BMP does not exist, so an import that read the picture before taking the lock would
      // fail with a picture error instead of kArchiveInUse.
      ImportTexture(pictorn::TDictionary{.FileName = imgPath, .EndOffset = static_cast<std::int64_t>(img.size())}, t,
                    {.BmpPath = folder_.Path("missing.bmp")});
      FAIL() << "imported while the archive was locked";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kArchiveInUse);
    }
    EXPECT_EQ(ReadAll(imgPath), img);
    // The test writes the dictionary file itself without asking for the lock, so it can do so
    // while the folder is locked.
    Write({Texture32("t", 4, 4, 1)});
    const Bytes dictionary = ReadAll(dict_);
    try {
      Import(0, NoisePicture(4, 4, 2), false);
      FAIL() << "imported into a dictionary file while its folder was locked";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kArchiveInUse);
    }
    EXPECT_EQ(ReadAll(dict_), dictionary);
  }
  // Both imports succeed once the lock is gone, which ties the failures above to the lock and not
  // to the files.
  EXPECT_EQ(Import(0, NoisePicture(4, 4, 2), false), TransferResult::kDone);
  EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = imgPath, .EndOffset = static_cast<std::int64_t>(img.size())},
                          t, {.BmpPath = bmp}),
            TransferResult::kDone);
}

}  // namespace
}  // namespace picture_test
