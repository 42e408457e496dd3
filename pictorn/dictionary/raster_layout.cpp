/*
 * Turns the header of a texture record into a TTexture and works out how the raster block behind
 * it is laid out. Classification comes first: platform, compression, raster format and depth give
 * one raster kind, on which the size calculations depend. A level is then described by a shape of
 * pitch and rows, matched against the size stored in front of its bytes. StoredLevels walks an
 * existing block this way and StoredBlockSize accepts or rejects the result, while RasterBlockSize
 * computes a block's size from the texture alone.
 */
#include "pictorn/dictionary/raster_layout.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/core/byte_reader.h"

namespace pictorn {
namespace {

// Offsets inside a texture record.
constexpr int kPlatformField = 24;
constexpr int kNameField = 32;
constexpr int kNameLength = 32;
constexpr int kFilterField = 28;
constexpr int kMaskField = 64;
constexpr int kRasterFormatField = 96;
constexpr int kAlphaOrFormatField = 100;  // alpha flag (Direct3D 8), Direct3D format (Direct3D 9)
constexpr int kWidthField = 104;
constexpr int kHeightField = 106;
constexpr int kDepthField = 108;
constexpr int kLevelsField = 109;
constexpr int kCompressionField = 111;  // DXT number (Direct3D 8), flags (Direct3D 9)

// The first character goes into the lowest byte, so "DXT1" gives 0x31545844. The casts to uint8_t
// keep a negative char from spreading its sign over the higher bytes.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
         std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

// The DXT number (1 to 5) a record names, 0 for an uncompressed raster, -1 for a
// compression no PC layout has.
inline int DxtNumber(platform::ByteReader& record) {
  // Direct3D 9 names the compression by a four-character code. Any other format value gives 0, not
  // -1, and Classify goes on to judge it.
  if (record.U32At(kPlatformField) == kPlatformD3D9) {
    const std::uint32_t format = record.U32At(kAlphaOrFormatField);
    for (int n = 1; n <= 5; ++n) {
      const char code[5] = {'D', 'X', 'T', static_cast<char>('0' + n), 0};
      if (format == FourCc(code)) return n;
    }
    return 0;
  }
  // Direct3D 8 stores the number itself: 0 to 5 pass through, and a 6 becomes -1, which Classify
  // reports as unknown.
  const int compression = record.U8At(kCompressionField);
  return compression <= 5 ? compression : -1;
}

// Direct3D 9 formats of 8 and 16-bit rasters without a palette.
namespace d3d9 {
constexpr std::uint32_t kR5G6B5 = 23, kX1R5G5B5 = 24, kA1R5G5B5 = 25, kA4R4G4B4 = 26;
constexpr std::uint32_t kR3G3B2 = 27, kA8 = 28, kA8R3G3B2 = 29, kX4R4G4B4 = 30;
constexpr std::uint32_t kP8 = 41, kL8 = 50, kA8L8 = 51, kA4L4 = 52, kL16 = 81;
}  // namespace d3d9

// The kind a Direct3D 9 record's format gives an 8 or 16-bit raster without a palette
// flag; none where the format leaves it to the raster format and depth (0, the unknown
// format, and P8). The plain 16-bit colour formats must agree with the raster format's
// pixel layout, and every format its depth. Every other format of these depths (the
// bump-map formats V8U8 and L6V5U5, the depth, floating-point and video formats) has no
// layout here, so such a texture is shown black rather than wrong.
inline std::optional<TRasterKind> Direct3D9Kind(std::uint32_t format, std::uint32_t raster_format, int depth) {
  const std::uint32_t pixels = raster_format & raster_format::kPixelMask;
  // A disagreement gives rkUnknown and not nullopt, so Classify stops there instead of falling
  // back to the depth: R5G6B5 over a 4444 raster format is unknown even at depth 16.
  const auto when = [](bool agrees, TRasterKind kind) { return agrees ? kind : TRasterKind::rkUnknown; };
  switch (format) {
    case 0:
    case d3d9::kP8: return std::nullopt;
    case d3d9::kR5G6B5: return when(depth == 16 && pixels == raster_format::k565, TRasterKind::rk16Bit);
    // The two 5-5-5 formats differ only in whether the top bit is alpha: a raster format of
    // either gives the colours right, and the raster format's own alpha rule holds.
    case d3d9::kX1R5G5B5:
    case d3d9::kA1R5G5B5:
      return when(depth == 16 && (pixels == raster_format::k555 || pixels == raster_format::k1555),
                  TRasterKind::rk16Bit);
    case d3d9::kA4R4G4B4: return when(depth == 16 && pixels == raster_format::k4444, TRasterKind::rk16Bit);
    case d3d9::kA8: return when(depth == 8, TRasterKind::rkAlpha8);
    case d3d9::kL8: return when(depth == 8, TRasterKind::rkLum8);
    case d3d9::kA8L8: return when(depth == 16, TRasterKind::rkLumAlpha16);
    case d3d9::kA4L4: return when(depth == 8, TRasterKind::rkLumAlpha8);
    case d3d9::kL16: return when(depth == 16, TRasterKind::rkLum16);
    case d3d9::kR3G3B2: return when(depth == 8, TRasterKind::rkRgb332);
    case d3d9::kA8R3G3B2: return when(depth == 16, TRasterKind::rkArgb8332);
    case d3d9::kX4R4G4B4: return when(depth == 16, TRasterKind::rkRgb444);
    default: return TRasterKind::rkUnknown;
  }
}

// The order of the tests matters: compression, then palette flags, then the Direct3D 9 format, and
// the bare depth last. Each step returns before a later one can misread the record; a DXT record,
// for instance, never has its depth looked at.
inline TRasterKind Classify(platform::ByteReader& record) {
  const std::uint32_t platform = record.U32At(kPlatformField);
  if (platform != kPlatformD3D8 && platform != kPlatformD3D9) return TRasterKind::rkUnknown;
  switch (DxtNumber(record)) {
    case 0: break;
    case 1: return TRasterKind::rkDxt1;
    case 3: return TRasterKind::rkDxt3;
    case 5: return TRasterKind::rkDxt5;
    default: return TRasterKind::rkUnknown;  // DXT2 and DXT4 (premultiplied) and the rest
  }
  const std::uint32_t format = record.U32At(kRasterFormatField);
  const int depth = record.U8At(kDepthField);
  switch (format & (raster_format::kPal8 | raster_format::kPal4)) {
    // Both depths give the same kind, because LevelBytes counts one byte per pixel for a 4-bit
    // palette too.
    case raster_format::kPal4: return depth == 4 || depth == 8 ? TRasterKind::rkPalette4 : TRasterKind::rkUnknown;
    case raster_format::kPal8: return depth == 8 ? TRasterKind::rkPalette8 : TRasterKind::rkUnknown;
    case 0: break;
    default: return TRasterKind::rkUnknown;  // both palette flags
  }
  // Only nullopt (format 0 or P8) falls through to the depth switch. A 32-bit Direct3D 9 raster
  // skips this test, so it becomes rk32Bit whatever uncompressed format it names.
  if (platform == kPlatformD3D9 && (depth == 8 || depth == 16))
    if (const auto kind = Direct3D9Kind(record.U32At(kAlphaOrFormatField), format, depth)) return *kind;
  switch (depth) {
    // An 8-bit raster without a palette flag is luminance when its format says so, and
    // otherwise read as the 256-entry palette its depth has always meant.
    case 8:
      return (format & raster_format::kPixelMask) == raster_format::kLum8 ? TRasterKind::rkLum8
                                                                          : TRasterKind::rkPalette8;
    case 16: return TRasterKind::rk16Bit;
    case 32: return TRasterKind::rk32Bit;
    default: return TRasterKind::rkUnknown;
  }
}

}  // namespace

// The header must have kTextureHeaderSize readable bytes: the reader is given that length, not the
// caller's.
TRasterKind ClassifyRecord(const std::uint8_t* header) {
  platform::ByteReader record(header, kTextureHeaderSize);
  return Classify(record);
}

// Needs the same full header as ClassifyRecord. ClearTexels is not set here and keeps the value
// the caller had in it.
void DecodeTextureRecord(const std::uint8_t* header, TTexture& texture) {
  platform::ByteReader record(header, kTextureHeaderSize);
  char name[kNameLength];
  record.Seek(kNameField);
  record.Bytes(name, kNameLength);
  // A name that fills all 32 bytes has no terminating zero, so the length is bounded by the field.
  texture.Name.assign(name, strnlen(name, kNameLength));
  record.Seek(kMaskField);
  record.Bytes(name, kNameLength);
  texture.Mask.assign(name, strnlen(name, kNameLength));
  texture.FilterMode = record.U8At(kFilterField);
  texture.Width = record.U16At(kWidthField);
  texture.Height = record.U16At(kHeightField);
  texture.RasterFormat = record.U32At(kRasterFormatField);
  texture.Kind = Classify(record);
  // A stored count of 0 still means the base level, so MipLevels is at least 1 from here on.
  texture.MipLevels = std::max<int>(1, record.U8At(kLevelsField));
  // For Direct3D 9 the field at 100 holds the format, and reading it as a flag would report alpha
  // for every non-zero format. Bit 0 of the flags byte is used there instead.
  const bool flag = record.U32At(kPlatformField) == kPlatformD3D9 ? (record.U8At(kCompressionField) & 1) != 0
                                                                  : record.U32At(kAlphaOrFormatField) != 0;
  // The 1555 layout has an alpha bit in each pixel, so it counts as alpha even when the record's
  // flag is clear.
  texture.HasAlpha = flag || (texture.RasterFormat & raster_format::kPixelMask) == raster_format::k1555;
}

std::string KindText(TRasterKind kind) {
  switch (kind) {
    case TRasterKind::rkPalette8: return "Palette (8bit)";
    case TRasterKind::rk16Bit: return "16bit";
    case TRasterKind::rk32Bit: return "32bit";
    case TRasterKind::rkPalette4: return "Palette (4bit)";
    case TRasterKind::rkLum8: return "Luminance (8bit)";
    case TRasterKind::rkDxt1: return "DXT1";
    case TRasterKind::rkDxt3: return "DXT3";
    case TRasterKind::rkDxt5: return "DXT5";
    case TRasterKind::rkLumAlpha16: return "Luminance + alpha (16bit)";
    case TRasterKind::rkAlpha8: return "Alpha (8bit)";
    case TRasterKind::rkLumAlpha8: return "Luminance + alpha (8bit)";
    case TRasterKind::rkLum16: return "Luminance (16bit)";
    case TRasterKind::rkRgb332: return "RGB 332 (8bit)";
    case TRasterKind::rkArgb8332: return "ARGB 8332 (16bit)";
    case TRasterKind::rkRgb444: return "RGB 444 (16bit)";
    case TRasterKind::rkUnknown: break;
  }
  return "Unknown";
}

// A DXT1 texture with clear texels and 4 levels reads "DXT1 (1-bit alpha in blocks, 4 mipmap
// levels)"; with neither note the brackets are left out.
std::string TextureKindText(const TTexture& texture) {
  std::string text = KindText(texture.Kind);
  std::string notes = texture.ClearTexels && texture.Kind == TRasterKind::rkDxt1 ? "1-bit alpha in blocks" : "";
  if (texture.MipLevels > 1)
    notes += (notes.empty() ? "" : ", ") + std::to_string(texture.MipLevels) + " mipmap levels";
  if (!notes.empty()) text += " (" + notes + ")";
  return text;
}

std::int64_t PaletteBytes(TRasterKind kind) {
  switch (kind) {
    case TRasterKind::rkPalette8: return 256 * 4;
    // The 4-bit palette takes 128 bytes, room for 32 entries, although four bits can number only
    // 16. The first level's size field comes after all of them.
    case TRasterKind::rkPalette4: return 32 * 4;
    default: return 0;
  }
}

// DXT sizes count whole 4 x 4 blocks, rounded up: a 5 x 5 DXT1 level has 2 x 2 blocks and takes 32
// bytes, and a 1 x 1 level still takes 8. An unknown kind gives 0.
std::int64_t LevelBytes(TRasterKind kind, std::int64_t width, std::int64_t height) {
  const std::int64_t pixels = width * height;
  const std::int64_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
  switch (kind) {
    case TRasterKind::rkPalette8:
    case TRasterKind::rkPalette4:
    case TRasterKind::rkLum8:
    case TRasterKind::rkAlpha8:
    case TRasterKind::rkLumAlpha8:
    case TRasterKind::rkRgb332: return pixels;
    case TRasterKind::rk16Bit:
    case TRasterKind::rkLumAlpha16:
    case TRasterKind::rkLum16:
    case TRasterKind::rkArgb8332:
    case TRasterKind::rkRgb444: return 2 * pixels;
    case TRasterKind::rk32Bit: return 4 * pixels;
    case TRasterKind::rkDxt1: return 8 * blocks;
    case TRasterKind::rkDxt3:
    case TRasterKind::rkDxt5: return 16 * blocks;
    case TRasterKind::rkUnknown: break;
  }
  return 0;
}

// Each level halves the extent, rounding down but not below 1: 20 gives 20, 10, 5, 2, 1, 1. Level
// 0 is returned unchanged, so an extent of 0 stays 0 there but becomes 1 from level 1.
std::int64_t LevelExtent(std::int64_t extent, int level) {
  if (level == 0) return extent;
  // Shifting a 64-bit value by 64 or more is undefined, and a level count read from a byte can
  // reach 255.
  return level >= 62 ? 1 : std::max<std::int64_t>(1, extent >> level);
}

bool IsCompressedKind(TRasterKind kind) {
  return kind == TRasterKind::rkDxt1 || kind == TRasterKind::rkDxt3 || kind == TRasterKind::rkDxt5;
}

TLevelShape LevelShape(TRasterKind kind, std::int64_t width, std::int64_t height, bool padded) {
  // One row of the level is the bytes of a level one pixel high: a row of pixels, or for
  // DXT a row of blocks, which is always whole.
  const std::int64_t row = LevelBytes(kind, width, 1);
  // Rows counts rows of blocks here, and padded has no effect.
  if (IsCompressedKind(kind)) return {row, (height + 3) / 4};
  // Padding rounds the pitch up to a multiple of four: five 16-bit pixels take 10 bytes, or 12
  // when padded.
  return {padded ? (row + 3) / 4 * 4 : row, height};
}

std::optional<TLevelShape> StoredLevelShape(TRasterKind kind, std::int64_t width, std::int64_t height,
                                            std::int64_t stored) {
  // The unpadded shape is tried first. A 5 x 2 level of 8-bit pixels matches a stored size of 10
  // unpadded or 16 padded, and no other.
  for (bool padded : {false, true}) {
    const TLevelShape shape = LevelShape(kind, width, height, padded);
    if (shape.Bytes() == stored) return shape;
  }
  return std::nullopt;
}

// Lists each level whose size field lies inside the block. The level's bytes may still run past
// the end, so a caller must check that before reading them, as StoredBlockSize does.
std::vector<TStoredLevel> StoredLevels(const std::uint8_t* block, std::size_t size, const TTexture& texture) {
  std::vector<TStoredLevel> levels;
  const std::int64_t width = std::max(0, texture.Width), height = std::max(0, texture.Height);
  const auto end = static_cast<std::int64_t>(size);
  std::int64_t at = PaletteBytes(texture.Kind);
  for (int level = 0; level < std::max(1, texture.MipLevels) && at + kLevelSizeField <= end; ++level) {
    TStoredLevel stored;
    stored.At = at;
    stored.Width = LevelExtent(width, level);
    stored.Height = LevelExtent(height, level);
    const std::int64_t bytes = platform::ByteReader(block + at, kLevelSizeField).U32();
    const std::optional<TLevelShape> shape = StoredLevelShape(texture.Kind, stored.Width, stored.Height, bytes);
    stored.Named = shape.has_value();
    // A stored size that fits neither shape leaves Named false, and the unpadded shape stands in.
    // The walk then advances by the computed size, so a damaged size field cannot send it to an
    // arbitrary place.
    stored.Shape = shape.value_or(LevelShape(texture.Kind, stored.Width, stored.Height));
    levels.push_back(stored);
    at += kLevelSizeField + stored.Shape.Bytes();
  }
  return levels;
}

std::int64_t StoredBlockSize(const std::uint8_t* block, std::size_t size, const TTexture& texture) {
  // An unknown kind has levels of 0 bytes, so a stored size of 0 would otherwise pass as a match.
  if (texture.Kind == TRasterKind::rkUnknown) return -1;
  const std::vector<TStoredLevel> levels = StoredLevels(block, size, texture);
  // Fewer levels than the texture claims means the block ended before a size field. Past this test
  // the list holds at least one level, which back() below needs.
  if (levels.size() != static_cast<std::size_t>(std::max(1, texture.MipLevels))) return -1;
  for (const TStoredLevel& level : levels)
    if (!level.Named) return -1;
  // The walk checked only that the size fields fit. The last level ends furthest, so its end
  // covers the bytes of the levels before it as well.
  const std::int64_t end = levels.back().At + kLevelSizeField + levels.back().Shape.Bytes();
  return end <= static_cast<std::int64_t>(size) ? end : -1;
}

// Copies rows between two pitches, such as packed and padded. The output starts as zeros, so going
// from pitch 10 to 12 leaves two zero bytes after each row, while a smaller pitch drops the tail
// of each row. The source must hold every row copied, at its own pitch.
std::vector<std::uint8_t> Repitch(const std::uint8_t* rows, TLevelShape from, TLevelShape to) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(to.Bytes()));
  const auto copied = static_cast<std::size_t>(std::min(from.Pitch, to.Pitch));
  for (std::int64_t row = 0; row < std::min(from.Rows, to.Rows); ++row)
    std::copy_n(rows + row * from.Pitch, copied, out.begin() + static_cast<std::ptrdiff_t>(row * to.Pitch));
  return out;
}

// The size a block would have with all levels in one padding style: a 4 x 4 DXT1 texture of 3
// levels needs three size fields and 3 x 8 bytes. An unknown kind gives 0 here, where
// StoredBlockSize gives -1.
std::int64_t RasterBlockSize(const TTexture& texture, bool padded) {
  if (texture.Kind == TRasterKind::rkUnknown) return 0;
  const std::int64_t width = std::max(0, texture.Width), height = std::max(0, texture.Height);
  std::int64_t size = PaletteBytes(texture.Kind);
  for (int level = 0; level < std::max(1, texture.MipLevels); ++level)
    size += kLevelSizeField +
            LevelShape(texture.Kind, LevelExtent(width, level), LevelExtent(height, level), padded).Bytes();
  return size;
}

}  // namespace pictorn
