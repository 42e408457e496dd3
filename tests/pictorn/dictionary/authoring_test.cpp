/*
 * Exercises adding, renaming, converting, resizing and deleting textures in dictionaries held in
 * memory as one byte vector per texture chunk. A test builds such parts, runs one operation on
 * them and compares the chunks with copies taken beforehand, so that a change outside the intended
 * bytes shows up. Many then join the parts into file bytes, have the chunk tree checked, write the
 * bytes to a temporary folder and read them back with the ordinary reader and decoder. The helpers
 * supply a predictable picture, a dictionary with two textures to be preserved, and a colour
 * measure whose limits come from a table of layouts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "tests/pictorn/archive_kinds.h"
#include "tests/pictorn/dictionary/chunk_tree.h"
#include "tests/support/fault_layer.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

using test::ChunkTreeProblems;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

using test::GameCase;
using test::kGames;

// A picture of smooth colours; its alpha a ramp across it when translucent.
PictureRgba Picture(int width, int height, bool translucent) {
  PictureRgba p;
  p.Colour = Picture24(width, height);
  // The colours depend on the position alone, so a second call with the same size gives the same
  // picture to compare a decoded one with.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = p.Colour.Row(y) + 3 * x;
      // Red runs from 0 to 255 across the row and green down the column: at width 12, x = 11 gives
      // 11 * 255 / 11 = 255. The max keeps a picture one pixel wide or high from dividing by zero.
      px[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
      px[2] = 96;
    }
  // Without translucency the alpha plane stays default-constructed, which is how a picture without
  // alpha is handed to the operations.
  if (translucent) {
    p.Alpha = Picture24(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* px = p.Alpha.Row(y) + 3 * x;
        // The alpha is a step with two values: at width 12, columns 0 to 5 are 0 and columns 6 to
        // 11 are 255. Layouts with a single bit of alpha can therefore hold it exactly. All three
        // channels get the value, which Difference relies on when it uses this plane as a mask.
        px[0] = px[1] = px[2] = static_cast<std::uint8_t>(x < width / 2 ? 0 : 255);
      }
  }
  return p;
}

// A dictionary of the game with two textures whose bytes every operation on a third must
// keep, the second of a layout that cannot be decoded.
TDictionaryParts Seeded(const GameCase& g) {
  // The order matters to the tests: "keep" is texture 0, "odd" is texture 1, and a texture added
  // later is number 2.
  TDictionaryParts parts = EmptyDictionary(g.game);
  TxdTexture keep = test::Pal8("keep", 4, 4);
  // Plugin data in the extension gives the comparisons something to lose if an operation rebuilt
  // this chunk instead of leaving its bytes alone.
  keep.extension = PluginChunk(0x253F2F9, 3);
  keep.platform = g.platform;
  parts.Textures.push_back(TextureChunk(keep, g.version));
  // A texture of the dictionary's platform in a layout no reader here knows (a depth of 24).
  TxdTexture odd = test::Rgba32("odd", 4, 4);
  // The platform is the game's own, so it is the depth that puts the texture out of the decoder's
  // reach. Operations that need its pixels must refuse it.
  odd.platform = g.platform;
  odd.depth = 24;
  parts.Textures.push_back(TextureChunk(odd, g.version));
  return parts;
}

// Goes through a real file because DecodeTexture later reads the pixels from d.FileName. The name
// is the same each time, so decode what is needed before the next call with the same folder, and
// keep the folder alive until then.
TDictionary ReadBack(const TempDir& dir, const Bytes& bytes) {
  TDictionary d;
  SetDictionaryFile(d, dir.Write("back.txd", bytes));
  ReadDictionary(d);
  return d;
}

// Mean absolute difference of the colours of two pictures of one size, over the pixels
// that mask (when given) has opaque: the colour of a clear pixel is free to be lost.
double Difference(const Picture24& a, const Picture24& b, const Picture24* mask = nullptr) {
  // Pictures of different sizes get a value far above any limit in the table, so a wrong size
  // fails the comparison instead of reading past the shorter picture.
  if (a.Width != b.Width || a.Height != b.Height) return 1e9;
  double sum = 0;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    // The mask is looked up with the same byte index as the colours, so it must have their size
    // and carry its value in each channel. Anything below 255 leaves that byte out of the mean.
    if (mask && mask->Pixels[i] != 255) continue;
    sum += std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
    ++counted;
  }
  // With no opaque byte to compare the result is 0, which passes any limit; a mask must have some
  // opaque pixels for the check to mean something.
  return counted == 0 ? 0 : sum / static_cast<double>(counted);
}

// What a layout should read back as, and how much it may lose. Two layouts can share a kind: k8888
// and k888 both read back as rk32Bit and differ here in whether alpha survives.
struct LayoutCase {
  TLayout layout;
  TRasterKind kind;
  // Averaged over the colour bytes that count, on a scale of 0 to 255. A limit of 0 demands an
  // exact round trip. The value for kLum8 is not consulted, as both tests that measure colours
  // pass over that layout.
  double colourError;  // the largest mean colour error the layout may bring
  bool alpha;          // the layout keeps the picture's alpha
};
constexpr LayoutCase kLayoutCases[] = {
    {TLayout::kPal8, TRasterKind::rkPalette8, 4, true}, {TLayout::kPal4, TRasterKind::rkPalette4, 40, true},
    {TLayout::k8888, TRasterKind::rk32Bit, 0, true},    {TLayout::k888, TRasterKind::rk32Bit, 0, false},
    {TLayout::k565, TRasterKind::rk16Bit, 4, false},    {TLayout::k1555, TRasterKind::rk16Bit, 4, true},
    {TLayout::k4444, TRasterKind::rk16Bit, 8, true},    {TLayout::kLum8, TRasterKind::rkLum8, 120, false},
    {TLayout::kDxt1, TRasterKind::rkDxt1, 12, true},    {TLayout::kDxt3, TRasterKind::rkDxt3, 12, true},
    {TLayout::kDxt5, TRasterKind::rkDxt5, 12, true},
};

TEST(Authoring, AddsEveryLayoutToADictionaryOfEachGame) {
  TempDir dir;
  for (const GameCase& g : kGames)
    for (const LayoutCase& c : kLayoutCases)
      for (bool mipmaps : {false, true}) {
        SCOPED_TRACE(std::string(g.name) + " " + LayoutName(c.layout) + (mipmaps ? " mipmapped" : ""));
        TDictionaryParts parts = Seeded(g);
        // A copy taken before the addition, since the added chunk goes into the same vector.
        const std::vector<Bytes> kept = parts.Textures;
        const PictureRgba picture = Picture(12, 8, true);
        // The picture is translucent even for layouts without alpha, so those cases also show that
        // the alpha is dropped and HasAlpha reads false.
        ASSERT_TRUE(AddTexture(parts, picture, {"added", c.layout, mipmaps}));
        const Bytes bytes = JoinDictionary(parts);
        EXPECT_EQ(ChunkTreeProblems(bytes, 3, g.version, g.device), "");
        // The texture chunks start at byte 28 of the joined dictionary and follow one another
        // without a gap, so the second is looked for at 28 plus the size of the first.
        EXPECT_TRUE(std::equal(kept[0].begin(), kept[0].end(), bytes.begin() + 28));
        EXPECT_TRUE(std::equal(kept[1].begin(), kept[1].end(), bytes.begin() + 28 + kept[0].size()));
        // The new texture has to take the platform and version of the dictionary it joins, not
        // fixed ones; the version is the four bytes at offset 8 of its chunk.
        EXPECT_EQ(TextureChunkPlatform(parts.Textures[2]), g.platform);
        EXPECT_EQ(test::U32(parts.Textures[2], 8), g.version);

        const TDictionary d = ReadBack(dir, bytes);
        ASSERT_EQ(d.TextureCount, 3);
        const TTexture& t = d.Textures[2];
        EXPECT_EQ(t.Name, "added");
        EXPECT_EQ(t.Kind, c.kind);
        EXPECT_EQ(t.Width, 12);
        EXPECT_EQ(t.Height, 8);
        EXPECT_EQ(t.MipLevels, mipmaps ? 4 : 1);  // 12 x 8, 6 x 4, 3 x 2, 1 x 1
        EXPECT_EQ(t.HasAlpha, c.alpha);
        // Every level's size field names its shape, the block fills the struct.
        const std::size_t blockSize = parts.Textures[2].size() - kTextureHeaderSize - 12;
        // The block is what remains of the chunk after the fixed header and the 12 bytes of an
        // empty extension at its end. Walking the levels by their size fields must use up exactly
        // that many bytes; a wrong size field or stray padding makes the two differ.
        EXPECT_EQ(StoredBlockSize(parts.Textures[2].data() + kTextureHeaderSize, blockSize, t),
                  static_cast<std::int64_t>(blockSize));
        Picture24 colour, alpha;
        DecodeTexture(d.FileName, t, false, colour);
        // A grey layout cannot give back the red and green ramps, so its colours are not compared.
        if (c.layout != TLayout::kLum8) {
          EXPECT_LE(Difference(colour, picture.Colour, &picture.Alpha), c.colourError);
        }
        if (c.alpha) {
          DecodeTexture(d.FileName, t, true, alpha);
          // The step of 0 and 255 survives even one bit of alpha, so the limit can be this tight
          // for each layout that keeps it.
          EXPECT_LE(Difference(alpha, picture.Alpha), 1);
        }
      }
}

TEST(Authoring, TheDefaultLayoutFollowsThePicturesAlpha) {
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    TempDir dir;
    TDictionaryParts parts = EmptyDictionary(g.game);
    // Only a name is given here, so the layout is left for AddTexture to choose from the picture.
    ASSERT_TRUE(AddTexture(parts, Picture(8, 8, false), {"opaque"}));
    ASSERT_TRUE(AddTexture(parts, Picture(8, 8, true), {"clear"}));
    PictureRgba solidAlpha = Picture(8, 8, true);
    // The alpha plane is present but holds 255 throughout. The choice must look at the values, not
    // at whether a plane exists, or this texture would become DXT5 like "clear".
    std::fill(solidAlpha.Alpha.Pixels.begin(), solidAlpha.Alpha.Pixels.end(), std::uint8_t{255});
    ASSERT_TRUE(AddTexture(parts, solidAlpha, {"solid"}));
    const TDictionary d = ReadBack(dir, JoinDictionary(parts));
    EXPECT_EQ(d.Textures[0].Kind, TRasterKind::rkDxt1);
    // DXT1 can carry alpha, as the layout table shows, yet a texture made from an opaque picture
    // must not claim any.
    EXPECT_FALSE(d.Textures[0].HasAlpha);
    EXPECT_EQ(d.Textures[1].Kind, TRasterKind::rkDxt5);
    EXPECT_EQ(d.Textures[2].Kind, TRasterKind::rkDxt1);  // alpha, but all of it opaque
  }
}

TEST(Authoring, RefusalsChangeNothing) {
  const std::string longest(31, 'n'), tooLong(32, 'n');
  // A refused operation and the words that name it in a failure. Each one runs on a fresh seeded
  // dictionary, where texture 0 is "keep", texture 1 is "odd" and there is no texture 2.
  struct Refusal {
    const char* what;
    std::function<platform::Outcome(TDictionaryParts&)> run;
  };
  const Refusal refusals[] = {
      {"an empty name", [](auto& p) { return AddTexture(p, Picture(4, 4, false), {""}); }},
      {"a name of 32 bytes", [&](auto& p) { return AddTexture(p, Picture(4, 4, false), {tooLong}); }},
      {"another texture's name in other letters",
       [](auto& p) { return AddTexture(p, Picture(4, 4, false), {"KEEP"}); }},
      {"a picture wider than 4096", [](auto& p) { return AddTexture(p, Picture(4097, 1, false), {"wide"}); }},
      {"a picture higher than 4096", [](auto& p) { return AddTexture(p, Picture(1, 4097, false), {"high"}); }},
      {"a picture without pixels", [](auto& p) { return AddTexture(p, PictureRgba{}, {"none"}); }},
      {"a rename to another texture's name", [](auto& p) { return RenameTexture(p, 1, "Keep"); }},
      {"a rename to an empty name", [](auto& p) { return RenameTexture(p, 0, ""); }},
      {"a rename to 32 bytes", [&](auto& p) { return RenameTexture(p, 0, tooLong); }},
      {"a mask of 32 bytes", [&](auto& p) { return RenameTexture(p, 0, "keep", tooLong); }},
      {"a mask with a NUL byte", [](auto& p) { return RenameTexture(p, 0, "keep", std::string("m\0m", 3)); }},
      {"properties whose name is another's, with a conversion",
       [](auto& p) {
         // The name belongs to texture 1, while the mask, layout and mipmaps would be acceptable
         // alone. None of those may be applied once the name is refused.
         return ChangeTexture(p, 0, {"odd", "m", TLayout::k565, true});
       }},
      {"properties whose mask is too long, with a conversion",
       [&](auto& p) {
         // The name is the texture's own and the layout is possible, so the 32-byte mask is the
         // only ground for refusal; the conversion must not have happened already.
         return ChangeTexture(p, 0, {"keep", tooLong, TLayout::k565, {}});
       }},
      {"properties that rename a texture of unknown layout and convert it",
       [](auto& p) {
         // The new name is free, but the conversion needs pixels that cannot be decoded. The
         // rename must not remain behind when the conversion is refused.
         return ChangeTexture(p, 1, {"renamed", "m", TLayout::k565, {}});
       }},
      {"properties that give mipmaps to a texture of unknown layout",
       [](auto& p) {
         // No layout is named, yet new levels have to be computed from decoded pixels, so this is
         // refused like a conversion.
         return ChangeTexture(p, 1, {"odd", {}, {}, true});
       }},
      {"a resize above 4096", [](auto& p) { return ResizeTexture(p, 0, Picture(4100, 2, false)); }},
      {"a resize of a texture of unknown layout", [](auto& p) { return ResizeTexture(p, 1, Picture(4, 4, false)); }},
      {"a conversion of a texture of unknown layout", [](auto& p) { return ConvertTexture(p, 1, TLayout::k565, {}); }},
      {"a texture that is not there", [](auto& p) { return DeleteTexture(p, 2); }},
  };
  for (const GameCase& g : kGames)
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(std::string(g.name) + ": " + r.what);
      TDictionaryParts parts = Seeded(g);
      // Comparing the joined bytes, not just the number of textures, catches an operation that
      // altered a chunk before it refused.
      const Bytes before = JoinDictionary(parts);
      const platform::Outcome outcome = r.run(parts);
      EXPECT_FALSE(outcome);
      EXPECT_FALSE(outcome.refusal.empty());
      EXPECT_EQ(JoinDictionary(parts), before);
    }
  // A dictionary whose textures are of a platform no PC layout has takes no new one.
  TDictionaryParts console = EmptyDictionary(TGame::kGta3);
  console.Textures.push_back(TextureChunk(test::Console("ps2", 4, 4)));
  EXPECT_FALSE(AddTexture(console, Picture(4, 4, false), {"new", TLayout::k8888}));
  EXPECT_EQ(console.Textures.size(), 1u);
  // The longest name passes.
  TDictionaryParts parts = EmptyDictionary(TGame::kGta3);
  // Together with the refusal of 32 bytes above, this fixes the limit from both sides: 31 passes
  // and 32 does not.
  EXPECT_TRUE(AddTexture(parts, Picture(4, 4, false), {longest}));
  EXPECT_EQ(TextureChunkName(parts.Textures[0]), longest);
}

TEST(Authoring, RenameChangesTheNameFieldsOnly) {
  TempDir dir;
  struct Case {
    const char* mask;
    const char* newName;
    const char* newMask;
  };
  const Case cases[] = {
      {"", "bush", ""},              // no mask
      {"treea", "bush", "busha"},    // the mask follows the name
      {"TREE_m", "bush", "bush_m"},  // in any letter case
      {"other", "bush", "other"},    // a mask of another name stays
      {"tree", "tree2", "tree2"},    // the mask is the name
  };
  // The texture is called "tree" in each case. A mask that begins with that name keeps its
  // remainder: "treea" leaves "a" and becomes "busha", and "TREE_m" leaves "_m" and becomes
  // "bush_m". "other" does not begin with it and stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TxdTexture tree = test::Rgba32("tree", 4, 4);
    tree.mask = c.mask;
    tree.extension = PluginChunk(0x1234, 5);
    TDictionaryParts parts = EmptyDictionary(TGame::kViceCity);
    parts.Textures.push_back(TextureChunk(tree));
    const Bytes before = parts.Textures[0];
    ASSERT_TRUE(RenameTexture(parts, 0, c.newName));
    EXPECT_EQ(TextureChunkName(parts.Textures[0]), c.newName);
    EXPECT_EQ(TextureChunkMask(parts.Textures[0]), c.newMask);
    // The reader's index names both.
    const TDictionary d = ReadBack(dir, JoinDictionary(parts));
    EXPECT_EQ(d.Textures[0].Name, c.newName);
    EXPECT_EQ(d.Textures[0].Mask, c.newMask);
    Bytes outside = parts.Textures[0], was = before;
    // Bytes 32 to 95 hold the name and the mask. Clearing them in both copies lets one comparison
    // cover the rest of the chunk, extension included.
    for (Bytes* b : {&outside, &was}) std::fill(b->begin() + 32, b->begin() + 96, std::uint8_t{0});
    EXPECT_EQ(outside, was);
  }
  // A mask that would pass 31 bytes is refused with the name.
  TxdTexture t = test::Rgba32("a", 2, 2);
  // The mask is 31 bytes and follows the name "a". Renaming to "ab" would make it "ab" plus 30
  // letters, 32 bytes, so the rename is refused and the name stays too.
  t.mask = "a" + std::string(30, 'm');
  TDictionaryParts parts = EmptyDictionary(TGame::kGta3);
  parts.Textures.push_back(TextureChunk(t));
  EXPECT_FALSE(RenameTexture(parts, 0, "ab"));
  EXPECT_EQ(TextureChunkName(parts.Textures[0]), "a");
}

TEST(Authoring, AGivenMaskNameReplacesTheMaskWhateverTheName) {
  struct Case {
    const char* mask;
    const char* newName;
    const char* givenMask;
  };
  const Case cases[] = {
      {"treea", "bush", "leaves"},  // not the name's follower any more
      {"treea", "tree", ""},        // emptied, the name kept
      {"", "tree", "tree_m"},       // a mask where there was none
      {"old", "bush", "old"},       // the same mask given
  };
  const std::string longest(31, 'm');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " to " + c.givenMask);
    TxdTexture tree = test::Rgba32("tree", 4, 4);
    tree.mask = c.mask;
    TDictionaryParts parts = EmptyDictionary(TGame::kGta3);
    parts.Textures.push_back(TextureChunk(tree));
    const Bytes before = parts.Textures[0];
    // Passing a mask switches off the following of the name. An empty string counts as given and
    // clears the mask, unlike leaving the argument out.
    ASSERT_TRUE(RenameTexture(parts, 0, c.newName, std::string(c.givenMask)));
    EXPECT_EQ(TextureChunkName(parts.Textures[0]), c.newName);
    EXPECT_EQ(TextureChunkMask(parts.Textures[0]), c.givenMask);
    // The mask field is zero after its text, the record outside the names as it was.
    const Bytes& now = parts.Textures[0];
    // The new text can be shorter than the old, as with "treea" replaced by nothing, so the rest
    // of the field is checked for leftover letters.
    const std::size_t maskEnd = kChunkMaskField + std::strlen(c.givenMask);
    EXPECT_TRUE(std::all_of(now.begin() + static_cast<std::ptrdiff_t>(maskEnd),
                            now.begin() + static_cast<std::ptrdiff_t>(kChunkMaskField + kNameFieldBytes),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(before.begin() + 96, before.end(), now.begin() + 96));
  }
  TDictionaryParts parts = EmptyDictionary(TGame::kGta3);
  parts.Textures.push_back(TextureChunk(test::Rgba32("a", 2, 2)));
  EXPECT_TRUE(RenameTexture(parts, 0, "a", longest));
  EXPECT_EQ(TextureChunkMask(parts.Textures[0]), longest);
}

TEST(Authoring, PropertiesRenameSetTheMaskAndConvertInOneOperation) {
  TempDir dir;
  struct Case {
    const char* what;
    // Holds the name, mask, layout and mipmaps in that order. The name is always stated, even when
    // it stays the same; an empty optional leaves its property as it is, though the mask may still
    // follow a new name.
    TTextureChanges changes;
    TRasterKind kind;
    // The picture is 16 x 8, so a full chain has five levels: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x
    // 1.
    int levels;
    bool reencoded;  // the raster's bytes change
  };
  // The texture is 8888 with one level, its mask "conv_m".
  const Case cases[] = {
      {"nothing changed", {"conv", {}, {}, {}}, TRasterKind::rk32Bit, 1, false},
      {"the name, the mask following", {"walls", {}, {}, {}}, TRasterKind::rk32Bit, 1, false},
      {"the mask alone", {"conv", "other", {}, {}}, TRasterKind::rk32Bit, 1, false},
      {"mipmaps unchanged", {"conv", {}, {}, false}, TRasterKind::rk32Bit, 1, false},
      {"mipmaps added in its own layout", {"conv", {}, {}, true}, TRasterKind::rk32Bit, 5, true},
      {"name, mask and layout", {"walls", "", TLayout::kDxt1, {}}, TRasterKind::rkDxt1, 1, true},
      {"layout and mipmaps", {"conv", {}, TLayout::k565, true}, TRasterKind::rk16Bit, 5, true},
  };
  for (const GameCase& g : kGames)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(g.name) + ": " + c.what);
      TDictionaryParts parts = Seeded(g);
      ASSERT_TRUE(AddTexture(parts, Picture(16, 8, false), {"conv", TLayout::k8888, false}));
      // The mask is written straight into the chunk, because the addition above names none. It
      // starts with the texture's name so that the rename cases can show it following.
      std::copy_n("conv_m", 6, parts.Textures[2].begin() + kChunkMaskField);
      const std::vector<Bytes> kept = parts.Textures;
      ASSERT_TRUE(ChangeTexture(parts, 2, c.changes));
      EXPECT_EQ(parts.Textures[0], kept[0]);
      EXPECT_EQ(parts.Textures[1], kept[1]);
      const Bytes bytes = JoinDictionary(parts);
      EXPECT_EQ(ChunkTreeProblems(bytes, 3, g.version, g.device), "");
      const TDictionary d = ReadBack(dir, bytes);
      ASSERT_EQ(d.TextureCount, 3);
      EXPECT_EQ(d.Textures[2].Name, c.changes.Name);
      // A mask given in the case wins, even an empty one. Otherwise "conv_m" stays with the name
      // "conv" and becomes "walls_m" with the name "walls".
      const std::string mask = c.changes.Mask.value_or(c.changes.Name == std::string("conv") ? "conv_m" : "walls_m");
      EXPECT_EQ(d.Textures[2].Mask, mask);
      EXPECT_EQ(d.Textures[2].Kind, c.kind);
      EXPECT_EQ(d.Textures[2].MipLevels, c.levels);
      // From byte 96 on come the raster fields and pixels, past the names. The comparison also
      // covers the length, so a change that needs no new encoding must leave this part identical,
      // and asking for no mipmaps on a one-level texture is such a change.
      EXPECT_EQ(
          std::equal(kept[2].begin() + 96, kept[2].end(), parts.Textures[2].begin() + 96, parts.Textures[2].end()),
          !c.reencoded);
    }
}

TEST(Authoring, TheLayoutOfATextureIsTheOneItWasWrittenIn) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(LayoutName(c.layout));
    for (const GameCase& g : kGames) {
      TDictionaryParts parts = EmptyDictionary(g.game);
      ASSERT_TRUE(AddTexture(parts, Picture(8, 8, true), {"t", c.layout}));
      TTexture record;
      // The record is decoded directly from the chunk in memory, with no file needed. Its kind
      // alone cannot settle the answer, since k565, k1555 and k4444 all read back as rk16Bit.
      DecodeTextureRecord(parts.Textures[0].data(), record);
      EXPECT_EQ(LayoutOfTexture(record), c.layout) << g.name;
    }
  }
  TTexture unknown;
  unknown.Kind = TRasterKind::rkUnknown;
  EXPECT_EQ(LayoutOfTexture(unknown), std::nullopt);
}

TEST(Authoring, DeleteKeepsTheOthersByteForByte) {
  TempDir dir;
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    TDictionaryParts parts = Seeded(g);
    ASSERT_TRUE(AddTexture(parts, Picture(8, 4, false), {"gone", TLayout::k565}));
    const std::vector<Bytes> kept = parts.Textures;
    // Deletes "keep", not the texture named "gone". The two behind it move down one place, so old
    // numbers 1 and 2 are now 0 and 1, and the read-back finds "gone" at number 1.
    ASSERT_TRUE(DeleteTexture(parts, 0));
    const Bytes bytes = JoinDictionary(parts);
    EXPECT_EQ(ChunkTreeProblems(bytes, 2, g.version, g.device), "");
    EXPECT_EQ(parts.Textures[0], kept[1]);
    EXPECT_EQ(parts.Textures[1], kept[2]);
    EXPECT_EQ(ReadBack(dir, bytes).Textures[1].Name, "gone");
  }
}

TEST(Authoring, ResizeGivesTheTextureThePicturesSizeInItsLayout) {
  TempDir dir;
  struct Case {
    const char* what;
    TxdTexture texture;
    // A mipmapped texture gets the full chain of the new size, whatever it had before: 32 x 20, 16
    // x 10, 8 x 5, 4 x 2, 2 x 1 and 1 x 1 make six. A texture with one level keeps one.
    int levels;  // of the new size
  };
  TxdTexture withMask = test::Rgba32("rgba", 4, 4);
  withMask.mask = "rgbam";
  withMask.extension = PluginChunk(0x4321, 9);
  const Case cases[] = {
      {"32 bits", withMask, 1},
      {"8-bit palette", test::Pal8("pal", 4, 4), 1},
      {"mipmapped", test::Mipmapped("mip", 4, 4), 6},
      {"mipmapped DXT5 of Direct3D 9", AsDirect3D9(test::MipmappedDxt("dxt", 8, 5)), 6},
      {"A8L8 of Direct3D 9", Direct3D9Texture("a8l8", 2, 2, 51, 16, test::Ramp(8, 1)), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDictionaryParts parts = EmptyDictionary(TGame::kSanAndreas);
    parts.Textures.push_back(TextureChunk(c.texture, library_id::kSanAndreas));
    const Bytes old = parts.Textures[0];
    ASSERT_TRUE(ResizeTexture(parts, 0, Picture(32, 20, true)));
    const Bytes bytes = JoinDictionary(parts);
    EXPECT_EQ(ChunkTreeProblems(bytes, 1, library_id::kSanAndreas, 2), "");
    TDictionary d = ReadBack(dir, bytes);
    ASSERT_EQ(d.TextureCount, 1);
    TTexture oldRecord;
    // The old chunk is decoded for the kind to expect, so the cases need not state it and the
    // check covers the texture's own layout.
    DecodeTextureRecord(old.data(), oldRecord);
    EXPECT_EQ(d.Textures[0].Kind, oldRecord.Kind);
    EXPECT_EQ(d.Textures[0].Width, 32);
    EXPECT_EQ(d.Textures[0].Height, 20);
    EXPECT_EQ(d.Textures[0].MipLevels, c.levels);
    // The record's other fields and the extension stay.
    const Bytes& now = parts.Textures[0];
    // The range stops at byte 104 because the size, the levels and the pixels may differ from
    // there on.
    EXPECT_TRUE(std::equal(old.begin() + 24, old.begin() + 104, now.begin() + 24));
    // The tail is the extension chunk: its 12-byte header and the plugin data the case put in it,
    // if it has some. It is matched from the end because the pixels before it change length.
    const Bytes oldTail(old.end() - 12 - static_cast<std::ptrdiff_t>(c.texture.extension.size()), old.end());
    EXPECT_TRUE(std::equal(oldTail.begin(), oldTail.end(), now.end() - static_cast<std::ptrdiff_t>(oldTail.size())));
    const std::size_t block = now.size() - kTextureHeaderSize - oldTail.size();
    EXPECT_EQ(StoredBlockSize(now.data() + kTextureHeaderSize, block, d.Textures[0]), static_cast<std::int64_t>(block));
  }
}

TEST(Authoring, ConvertEncodesTheTextureAgainAndKeepsWhatNamesIt) {
  TempDir dir;
  for (const GameCase& g : kGames)
    for (const LayoutCase& c : kLayoutCases)
      for (std::optional<bool> mipmaps :
           {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        SCOPED_TRACE(std::string(g.name) + " to " + LayoutName(c.layout));
        TDictionaryParts parts = Seeded(g);
        // The source is stored as 8888, which loses nothing, so the colour limits for a direct
        // addition also hold after the conversion. It has mipmaps, so that keeping them and
        // dropping them give different results.
        ASSERT_TRUE(AddTexture(parts, Picture(16, 8, true), {"conv", TLayout::k8888, true}));
        // A mask, filter flags and plugin data of its own.
        Bytes& chunk = parts.Textures[2];
        std::copy_n("convm", 5, chunk.begin() + kChunkMaskField);
        // Byte 28 lies in the range from 28 to 95 that is compared after the conversion; a value
        // set here shows whether the field is carried over or written anew.
        chunk[28] = 0x02;
        const Bytes plugin = PluginChunk(0x7777, 1);
        chunk.insert(chunk.end(), plugin.begin(), plugin.end());
        // Appending the plugin made the chunk longer, so its own size field at offset 4 must be
        // brought up to date: the whole length less the 12-byte header.
        platform::ByteWriter(chunk.data() + 4, 4).U32(static_cast<std::uint32_t>(chunk.size() - 12));
        // The extension's size has to grow as well. Its 12-byte header ends where the plugin
        // begins and holds the size at offset 4, which is 8 bytes before the plugin. With either
        // size left stale, the plugin would not lie inside the extension.
        platform::ByteWriter(chunk.data() + chunk.size() - plugin.size() - 8, 4)
            .U32(static_cast<std::uint32_t>(plugin.size()));
        // Taken after the patches above, so the comparison expects the mask, the flag and the
        // plugin to be there.
        const std::vector<Bytes> kept = parts.Textures;

        ASSERT_TRUE(ConvertTexture(parts, 2, c.layout, mipmaps));
        EXPECT_EQ(parts.Textures[0], kept[0]);
        EXPECT_EQ(parts.Textures[1], kept[1]);
        const Bytes& now = parts.Textures[2];
        EXPECT_TRUE(std::equal(kept[2].begin() + 28, kept[2].begin() + 96, now.begin() + 28));  // filter, names
        EXPECT_TRUE(std::equal(plugin.begin(), plugin.end(), now.end() - static_cast<std::ptrdiff_t>(plugin.size())));
        EXPECT_EQ(TextureChunkPlatform(now), g.platform);
        const TDictionary d = ReadBack(dir, JoinDictionary(parts));
        ASSERT_EQ(d.TextureCount, 3);
        EXPECT_EQ(d.Textures[2].Kind, c.kind);
        // With no choice given, the texture keeps the mipmaps it was added with, hence the default
        // of true; a 16 x 8 picture then has five levels.
        EXPECT_EQ(d.Textures[2].MipLevels, mipmaps.value_or(true) ? 5 : 1);
        Picture24 colour;
        DecodeTexture(d.FileName, d.Textures[2], false, colour);
        const PictureRgba source = Picture(16, 8, true);
        if (c.layout != TLayout::kLum8) {
          EXPECT_LE(Difference(colour, source.Colour, &source.Alpha), c.colourError);
        }
      }
}

}  // namespace
}  // namespace pictorn
