/*
 * Checks that a dictionary can be taken apart into its chunks and joined again without losing a
 * byte, and that damaged input is refused. The usual path is to build bytes, split them, perhaps
 * edit the texture list, join them, and compare the result with the source bytes, with the
 * expected chunk tree or with what the reader finds in a file on disk. Loops over kGames repeat
 * this with each game's version, device and platform. The tests share no state, and those that
 * need a file make their own scratch folder.
 */
#include <gtest/gtest.h>

#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/dictionary/txd_writer.h"
#include "platform/core/errors.h"
#include "tests/pictorn/dictionary/chunk_tree.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

using test::ChunkTreeProblems;
using test::TempDir;

using test::GameCase;
using test::kGames;

// A dictionary of the game with what a rewrite must carry over unread: plugin data in a
// texture's extension, bytes after a name's NUL, a console texture, plugin data in the
// dictionary's own extension and bytes after the dictionary chunk.
std::vector<std::uint8_t> Varied(const GameCase& g) {
  TxdTexture named = test::Pal8("named", 4, 4);
  named.nameTail = "junk";
  named.extension = PluginChunk(0x253F2F9, 7);
  TxdTexture dxt = test::MipmappedDxt("dxt", 8, 5);
  if (g.platform == kPlatformD3D9) dxt = AsDirect3D9(dxt);
  TxdBuilder txd;
  txd.Version(g.version).DeviceId(g.device);
  txd.Add(named).Add(test::Console("ps2", 4, 4)).Add(dxt).Add(test::Rgba32("last", 3, 2));
  std::vector<std::uint8_t> bytes = txd.Build();
  // A plugin in the dictionary's own extension, and a tail after the dictionary chunk.
  const std::vector<std::uint8_t> plugin = PluginChunk(0x9999, 42);
  // The built dictionary ends with an empty extension chunk, so bytes appended here become that
  // extension's content once the two sizes below are mended.
  bytes.insert(bytes.end(), plugin.begin(), plugin.end());
  // The extension's 12-byte header ends where the plugin starts, which puts its size field 8 bytes
  // before that point.
  platform::ByteWriter(bytes.data() + bytes.size() - plugin.size() - 8, 4)
      .U32(static_cast<std::uint32_t>(plugin.size()));
  // The size at offset 4 leaves out the dictionary's own 12-byte header. It is set before the tail
  // is added because the tail lies outside the chunk.
  platform::ByteWriter(bytes.data() + 4, 4).U32(static_cast<std::uint32_t>(bytes.size() - 12));
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0xAB});
  return bytes;
}

// Goes through a file because the reader works from a file name. Each call with the same folder
// overwrites back.txd, so a dictionary returned earlier then describes bytes that are gone.
TDictionary ReadBack(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
  TDictionary d;
  SetDictionaryFile(d, dir.Write("back.txd", bytes));
  ReadDictionary(d);
  return d;
}

TEST(DictionaryWriter, SplitAndJoinGiveBackEveryByteOfEachGame) {
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    const std::vector<std::uint8_t> bytes = Varied(g);
    const TDictionaryParts parts = SplitDictionary(bytes.data(), bytes.size());
    EXPECT_EQ(parts.Version, g.version);
    EXPECT_EQ(parts.Device, g.device);
    EXPECT_EQ(parts.Textures.size(), 4u);
    EXPECT_EQ(parts.Trailing, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xAB}));
    EXPECT_EQ(JoinDictionary(parts), bytes);
    // Passing false leaves out Trailing, the five bytes that Varied put after the chunk.
    EXPECT_EQ(JoinDictionary(parts, false), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 5));
  }
}

TEST(DictionaryWriter, AChangedListKeepsTheOtherChunksAndMendsEverySize) {
  TempDir dir;
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    const std::vector<std::uint8_t> bytes = Varied(g);
    TDictionaryParts parts = SplitDictionary(bytes.data(), bytes.size());
    // Copied before the edit: once the first texture is erased, entry i + 1 here is entry i of the
    // new list.
    const std::vector<std::vector<std::uint8_t>> before = parts.Textures;
    TxdTexture added = test::Rgba32("added", 2, 2);
    // Rgba32 makes a Direct3D 8 texture, so the game's own platform is set before the chunk is
    // made.
    added.platform = g.platform;
    parts.Textures.erase(parts.Textures.begin());
    parts.Textures.push_back(TextureChunk(added, g.version));
    std::vector<std::uint8_t> out = JoinDictionary(parts, false);
    // The dictionary's extension holds its plugin: the checker wants it empty, so it is
    // checked apart and cut for the tree check.
    const std::vector<std::uint8_t> plugin = PluginChunk(0x9999, 42);
    ASSERT_TRUE(std::equal(plugin.begin(), plugin.end(), out.end() - static_cast<std::ptrdiff_t>(plugin.size())));
    std::vector<std::uint8_t> tree(out.begin(), out.end() - static_cast<std::ptrdiff_t>(plugin.size()));
    // With the plugin cut off, the extension's bare header is the last 12 bytes. The dictionary's
    // size has to shrink to match, and the extension's size, 8 bytes from the end, goes back to 0.
    platform::ByteWriter(tree.data() + 4, 4).U32(static_cast<std::uint32_t>(tree.size() - 12));
    platform::ByteWriter(tree.data() + tree.size() - 8, 4).U32(0);
    EXPECT_EQ(ChunkTreeProblems(tree, 4, g.version, g.device), "");

    const TDictionary d = ReadBack(dir, out);
    ASSERT_EQ(d.TextureCount, 4);
    const char* names[] = {"ps2", "dxt", "last", "added"};
    // The first texture chunk starts after the dictionary header (12), the struct header (12) and
    // the struct's content (4).
    std::int64_t at = 28;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d.Textures[i].Name, names[i]);
      EXPECT_EQ(d.Textures[i].RasterOffset, at + kTextureHeaderSize);
      const std::vector<std::uint8_t>& kept = i < 3 ? before[static_cast<std::size_t>(i) + 1] : parts.Textures[3];
      EXPECT_TRUE(std::equal(kept.begin(), kept.end(), out.begin() + at)) << names[i];
      at += static_cast<std::int64_t>(kept.size());
    }
    // The console texture is still indexed by name and offset, although its raster has no kind the
    // reader knows.
    EXPECT_EQ(d.Textures[0].Kind, TRasterKind::rkUnknown);
    EXPECT_EQ(d.Textures[1].Kind, TRasterKind::rkDxt5);
    EXPECT_EQ(d.Textures[1].MipLevels, 4);  // 8, 4, 2 and 1
    EXPECT_EQ(d.Textures[3].Kind, TRasterKind::rk32Bit);
  }
}

TEST(DictionaryWriter, AnEmptyDictionaryOfEachGameReadsAndTakesItsPlatform) {
  TempDir dir;
  for (const GameCase& g : kGames) {
    SCOPED_TRACE(g.name);
    const TDictionaryParts parts = EmptyDictionary(g.game);
    const std::vector<std::uint8_t> bytes = JoinDictionary(parts);
    EXPECT_EQ(ChunkTreeProblems(bytes, 0, g.version, g.device), "");
    EXPECT_EQ(ReadBack(dir, bytes).TextureCount, 0);
    EXPECT_EQ(DictionaryPlatform(parts), g.platform);
  }
}

TEST(DictionaryWriter, PlatformOfADictionaryFollowsItsTextures) {
  TDictionaryParts parts = EmptyDictionary(TGame::kSanAndreas);
  parts.Textures.push_back(TextureChunk(test::Rgba32("d3d8", 2, 2)));
  EXPECT_EQ(DictionaryPlatform(parts), kPlatformD3D8);
  parts.Textures.push_back(TextureChunk(AsDirect3D9(test::Rgba32("d3d9", 2, 2))));
  EXPECT_EQ(DictionaryPlatform(parts), std::nullopt);  // two platforms
  // Replaces both textures, so the single console texture alone decides the answer.
  parts.Textures.assign(1, TextureChunk(test::Console("ps2", 2, 2)));
  EXPECT_EQ(DictionaryPlatform(parts), std::nullopt);  // no PC layout
  // An old plain version number without textures is of the earlier games.
  EXPECT_EQ(DictionaryPlatform(TDictionaryParts{}), kPlatformD3D8);
}

TEST(DictionaryWriter, RefusesToTakeApartDamagedChunks) {
  const std::vector<std::uint8_t> good = TxdBuilder().Add(test::Pal8("a", 2, 2)).Add(test::Rgba32("b", 2, 2)).Build();
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // The offsets follow the layout of the good dictionary: its header at 0, the struct's header at
  // 12, the texture count at 24 and the first texture's header at 28, each size 4 bytes after its
  // type. 0x10000 is larger than the whole file.
  const Damage damages[] = {
      {"not a dictionary chunk", 0, 0x15},
      {"dictionary chunk past the end", 4, 0x10000},
      {"no struct", 12, 0x03},
      {"struct past the chunk", 16, 0x10000},
      {"more textures than chunks", 24, 3},
      {"a texture of another chunk type", 28, 0x03},
      {"a texture chunk past the dictionary", 32, 0x10000},
      {"a texture chunk shorter than its record", 32, 20},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<std::uint8_t> bytes = good;
    platform::ByteWriter(bytes.data() + d.at, 4).U32(d.value);
    EXPECT_THROW(SplitDictionary(bytes.data(), bytes.size()), platform::AppError);
  }
  // Twenty bytes end inside the struct's header, which runs from 12 to 24.
  EXPECT_THROW(SplitDictionary(good.data(), 20), platform::AppError);
  // The undamaged bytes pass, so the refusals above come from the changed field alone.
  EXPECT_NO_THROW(SplitDictionary(good.data(), good.size()));
}

}  // namespace
}  // namespace pictorn
