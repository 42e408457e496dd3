/*
 * Converts between DDS file bytes, a DdsImage holding the raw mip levels, and plain colour and
 * alpha pictures. ReadDdsFile loads a bounded number of bytes for DecodeDds, which checks the
 * header and copies each level unchanged; DdsPicture then expands the first level alone. EncodeDds
 * goes the other way, writing a header from the image's fields and appending its levels, and
 * Bgra32Dds builds an image ready for it. DdsLevelBytes gives the level sizes by which DecodeDds
 * splits the data. Picture limits and file loading come from the BMP reader.
 */
#include "pictorn/dictionary/dds.h"

#include <algorithm>
#include <bit>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/dictionary.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

[[noreturn]] void Invalid() { throw platform::PictureError(kDdsNotValid); }

// Header fields, as positions from the file's first byte (the magic's).
constexpr std::size_t kMagic = 0, kSize = 4, kFlags = 8, kHeight = 12, kWidth = 16, kPitch = 20, kDepth = 24,
                      kMipCount = 28, kFormatSize = 76, kFormatFlags = 80, kFourCc = 84, kBitCount = 88, kMasks = 92,
                      kCaps = 108, kCaps2 = 112;

// Header flags.
constexpr std::uint32_t kHasCaps = 0x1, kHasHeight = 0x2, kHasWidth = 0x4, kHasPitch = 0x8, kHasPixelFormat = 0x1000,
                        kHasMipCount = 0x20000, kHasLinearSize = 0x80000, kHasDepth = 0x800000;
// Pixel format flags.
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCcFormat = 0x4, kRgb = 0x40, kYuv = 0x200,
                        kLuminanceFormat = 0x20000;
// Capabilities.
constexpr std::uint32_t kComplex = 0x8, kTexture = 0x1000, kMipmap = 0x400000;
constexpr std::uint32_t kCubeMap = 0x200, kVolume = 0x200000;

// Packs the four characters with the first in the lowest byte, as a little-endian read of the file
// yields them: "DXT1" becomes 0x31545844. The array bound of 5 counts the terminating zero, so a
// code of another length does not compile.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(code[0])} | (std::uint32_t{static_cast<std::uint8_t>(code[1])} << 8) |
         (std::uint32_t{static_cast<std::uint8_t>(code[2])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(code[3])} << 24);
}

// In the order of DdsImage::Masks: red, green, blue, alpha. Stored little-endian, such a pixel is
// the bytes B, G, R, A.
constexpr std::uint32_t kBgraMasks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// A mask's channel widened to 8 bits, rounded.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask) {
  // The mask must not be zero, since there would be no bit to shift to and max would be no
  // divisor; callers test for that. For mask 0xF800, max is 31 and a full field gives 31 * 255 /
  // 31 = 255.
  const int shift = std::countr_zero(mask);
  const std::uint64_t max = mask >> shift;
  return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
}

// Whether a mask's bits are contiguous and lie inside a pixel of bitCount bits.
bool MaskFits(std::uint32_t mask, int bitCount) {
  // A zero mask means the channel is absent. DecodeDds tests separately for the channels a format
  // must have.
  if (mask == 0) return true;
  // The bitCount test avoids shifting a 32-bit value by 32, which is undefined.
  if (bitCount < 32 && (mask >> bitCount) != 0) return false;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  // A contiguous run is one less than a power of two. 0x03E0 becomes 0x1F, and 0x1F & 0x20 is 0; a
  // mask reduced to 5 gives 5 & 6 = 4 and fails.
  return (shifted & (shifted + 1)) == 0;
}

// For compressed formats only: kPlain would come out as rkDxt5.
TRasterKind KindOf(DdsFormat format) {
  return format == DdsFormat::kDxt1   ? TRasterKind::rkDxt1
         : format == DdsFormat::kDxt3 ? TRasterKind::rkDxt3
                                      : TRasterKind::rkDxt5;
}

}  // namespace

// The match is exact, alpha included: 32-bit pixels without an alpha mask do not qualify.
bool DdsImage::IsBgra32() const {
  return Format == DdsFormat::kPlain && !Luminance && BitCount == 32 && Masks[0] == kBgraMasks[0] &&
         Masks[1] == kBgraMasks[1] && Masks[2] == kBgraMasks[2] && Masks[3] == kBgraMasks[3];
}

std::int64_t DdsLevelBytes(DdsFormat format, int bitCount, std::int64_t width, std::int64_t height, int level) {
  // Each level halves the sides, rounding down but not below 1: 8 x 2 at level 2 is 2 x 1.
  const std::int64_t w = std::max<std::int64_t>(1, width >> level), h = std::max<std::int64_t>(1, height >> level);
  if (format == DdsFormat::kPlain) return (w * bitCount + 7) / 8 * h;
  // Compressed levels are whole 4 x 4 blocks of 8 or 16 bytes. A 5 x 3 level takes 2 x 1 blocks,
  // so 16 bytes in DXT1 and 32 in the others.
  return ((w + 3) / 4) * ((h + 3) / 4) * (format == DdsFormat::kDxt1 ? 8 : 16);
}

DdsImage DecodeDds(const std::uint8_t* data, std::size_t size) {
  // Must come first: u32 below reads without a bounds check, and the later subtraction of the
  // header size relies on it too.
  if (size < kDdsHeaderBytes) Invalid();
  auto u32 = [data](std::size_t at) { return platform::LoadU32(data + at); };
  if (u32(kMagic) != FourCc("DDS ") || u32(kSize) != 124 || u32(kFormatSize) != 32) Invalid();
  const std::uint32_t flags = u32(kFlags), formatFlags = u32(kFormatFlags), caps = u32(kCaps);
  // Only flat, single pictures are accepted; a depth of 0 or 1 still counts as flat.
  if ((u32(kCaps2) & (kCubeMap | kVolume)) != 0 || ((flags & kHasDepth) != 0 && u32(kDepth) > 1)) Invalid();
  DdsImage image;
  const std::uint32_t width = u32(kWidth), height = u32(kHeight);
  // One factor is widened to 64 bits so the product cannot wrap. The limits also make the casts to
  // int below lossless.
  if (width == 0 || height == 0 || width > kMaxBmpDimension || height > kMaxBmpDimension ||
      std::int64_t{width} * height > kMaxBmpPixels)
    Invalid();
  image.Width = static_cast<int>(width);
  image.Height = static_cast<int>(height);
  if (formatFlags & kFourCcFormat) {
    const std::uint32_t code = u32(kFourCc);
    if (code == FourCc("DXT1")) {
      image.Format = DdsFormat::kDxt1;
    } else if (code == FourCc("DXT3")) {
      image.Format = DdsFormat::kDxt3;
    } else if (code == FourCc("DXT5")) {
      image.Format = DdsFormat::kDxt5;
    } else {
      Invalid();  // DX10 headers, premultiplied DXT2 and DXT4, and every other code
    }
  } else {
    if (formatFlags & kYuv) Invalid();
    image.BitCount = static_cast<int>(u32(kBitCount));
    if (image.BitCount != 8 && image.BitCount != 16 && image.BitCount != 24 && image.BitCount != 32) Invalid();
    image.Luminance = (formatFlags & kLuminanceFormat) != 0;
    // A file without colour is accepted only if it is alpha-only; its colour masks then stay
    // unread.
    const bool colour = (formatFlags & (kRgb | kLuminanceFormat)) != 0;
    if (!colour && !(formatFlags & kAlphaOnly)) Invalid();
    if (colour) image.Masks[0] = u32(kMasks);
    // A luminance file's grey is its red mask; its other colour masks are never read.
    const bool rgb = (formatFlags & kRgb) != 0 && !image.Luminance;
    if (rgb) {
      image.Masks[1] = u32(kMasks + 4);
      image.Masks[2] = u32(kMasks + 8);
    }
    // The alpha mask is read only when a flag announces it, so leftover bits in that field do not
    // create an alpha channel.
    if (formatFlags & (kAlphaPixels | kAlphaOnly)) image.Masks[3] = u32(kMasks + 12);
    for (std::uint32_t mask : image.Masks)
      if (!MaskFits(mask, image.BitCount)) Invalid();
    // DdsPicture passes these masks to Channel, which cannot take zero.
    if (colour && (image.Masks[0] == 0 || (rgb && (image.Masks[1] == 0 || image.Masks[2] == 0)))) Invalid();
    if (!colour && image.Masks[3] == 0) Invalid();
  }
  // The count field is believed only if a flag or capability announces it, and zero counts as one
  // level. It is clamped before the cast so that a huge value cannot turn negative.
  int levels = 1;
  if ((flags & kHasMipCount) || (caps & kMipmap))
    levels = std::max<int>(1, static_cast<int>(std::min<std::uint32_t>(u32(kMipCount), kMaxDdsLevels + 1)));
  // No level is smaller than 1 x 1: a count beyond that is a damaged header.
  if (levels > static_cast<int>(std::bit_width(std::max(width, height)))) Invalid();
  // All levels are measured before one is copied, so a truncated file is refused without
  // allocating. Bytes after the last level are ignored.
  std::int64_t total = 0;
  for (int l = 0; l < levels; ++l) total += DdsLevelBytes(image.Format, image.BitCount, width, height, l);
  if (total > static_cast<std::int64_t>(size - kDdsHeaderBytes)) Invalid();
  std::size_t at = kDdsHeaderBytes;
  // Levels lie one after another, largest first, with no padding between rows; the header's pitch
  // field is not consulted.
  for (int l = 0; l < levels; ++l) {
    const auto bytes = static_cast<std::size_t>(DdsLevelBytes(image.Format, image.BitCount, width, height, l));
    image.Levels.emplace_back(data + at, data + at + bytes);
    at += bytes;
  }
  return image;
}

DdsImage ReadDdsFile(const std::string& path) {
  // Nothing the reader accepts needs more than its header and the levels of its
  // largest picture in 32-bit pixels (less than 4/3 of the first level): bytes after
  // that are never read.
  constexpr std::int64_t kMaxDdsBytes = static_cast<std::int64_t>(kDdsHeaderBytes) + kMaxBmpPixels * 4 / 3 * 4 + 64;
  // Cutting a long file is harmless here, because DecodeDds objects only to too few bytes.
  const std::vector<std::uint8_t> bytes = ReadPictureBytes(path, kMaxDdsBytes, BeyondLimit::kIgnore, kDdsNotValid);
  return DecodeDds(bytes.data(), bytes.size());
}

PictureRgba DdsPicture(const DdsImage& image) {
  PictureRgba out;
  // An image without levels gives an empty result instead of an error.
  if (image.Levels.empty()) return out;
  const std::vector<std::uint8_t>& level = image.Levels[0];
  if (image.Format != DdsFormat::kPlain) {
    // The raster decoding of the dictionary's DXT layouts, over the level behind a size field.
    TTexture texture;
    // A temporary texture carrying just what describes this level, so that the dictionary's
    // decoder can be reused.
    texture.Kind = KindOf(image.Format);
    texture.Width = image.Width;
    texture.Height = image.Height;
    texture.HasAlpha = true;
    std::vector<std::uint8_t> block(4 + level.size());
    platform::StoreU32(block.data(), static_cast<std::uint32_t>(level.size()));
    std::copy(level.begin(), level.end(), block.begin() + 4);
    // The same block is decoded twice, the flag choosing the colour picture or the alpha picture.
    DecodeRasterBlock(block.data(), block.size(), texture, false, out.Colour);
    DecodeRasterBlock(block.data(), block.size(), texture, true, out.Alpha);
    return out;
  }
  out.Colour = Picture24(image.Width, image.Height);
  // Without an alpha mask out.Alpha stays as default-constructed, which tells the caller there is
  // no alpha.
  const bool alpha = image.Masks[3] != 0;
  if (alpha) out.Alpha = Picture24(image.Width, image.Height);
  const std::size_t bytes = static_cast<std::size_t>(image.BitCount / 8);
  // Agrees with DdsLevelBytes because DecodeDds admits only whole-byte pixel sizes.
  const std::size_t pitch = static_cast<std::size_t>(image.Width) * bytes;
  for (int y = 0; y < image.Height; ++y) {
    const std::uint8_t* in = level.data() + pitch * static_cast<std::size_t>(y);
    std::uint8_t* colour = out.Colour.Row(y);
    for (int x = 0; x < image.Width; ++x, in += bytes, colour += 3) {
      std::uint32_t value = 0;
      // Assembles the pixel lowest byte first: 10 20 30 in hexadecimal becomes 0x302010, to which
      // the masks apply.
      for (std::size_t b = 0; b < bytes; ++b) value |= std::uint32_t{in[b]} << (8 * b);
      // Grey is repeated in all three channels. An alpha-only image matches neither branch and
      // keeps the colours Picture24 started with.
      if (image.Luminance) {
        std::fill_n(colour, 3, Channel(value, image.Masks[0]));
      } else if (image.Masks[0] != 0) {
        for (int c = 0; c < 3; ++c) colour[c] = Channel(value, image.Masks[static_cast<std::size_t>(c)]);
      }
      if (alpha) std::fill_n(out.Alpha.Row(y) + 3 * x, 3, Channel(value, image.Masks[3]));
    }
  }
  return out;
}

std::vector<std::uint8_t> EncodeDds(const DdsImage& image) {
  std::size_t total = kDdsHeaderBytes;
  for (const auto& level : image.Levels) total += level.size();
  // The vector starts zero-filled, so header fields not put below are written as zero.
  std::vector<std::uint8_t> out(kDdsHeaderBytes);
  out.reserve(total);
  auto put = [&out](std::size_t at, std::uint32_t v) { platform::StoreU32(out.data() + at, v); };
  const bool compressed = image.Format != DdsFormat::kPlain;
  const bool mipmapped = image.Levels.size() > 1;
  put(kMagic, FourCc("DDS "));
  put(kSize, 124);
  put(kFlags, kHasCaps | kHasHeight | kHasWidth | kHasPixelFormat | (mipmapped ? kHasMipCount : 0) |
                  (compressed ? kHasLinearSize : kHasPitch));
  put(kHeight, static_cast<std::uint32_t>(image.Height));
  put(kWidth, static_cast<std::uint32_t>(image.Width));
  // This field has two meanings, told apart by the flag set above: the byte size of the first
  // level when compressed, otherwise the bytes of one row. A 24-bit row of 5 pixels gives 15.
  put(kPitch, compressed ? static_cast<std::uint32_t>(image.Levels.empty() ? 0 : image.Levels[0].size())
                         : static_cast<std::uint32_t>((image.Width * image.BitCount + 7) / 8));
  put(kMipCount, static_cast<std::uint32_t>(image.Levels.size()));
  put(kFormatSize, 32);
  if (compressed) {
    put(kFormatFlags, kFourCcFormat);
    put(kFourCc, image.Format == DdsFormat::kDxt1   ? FourCc("DXT1")
                 : image.Format == DdsFormat::kDxt3 ? FourCc("DXT3")
                                                    : FourCc("DXT5"));
  } else {
    const bool colour = image.Masks[0] != 0;
    // A zero red mask marks an alpha-only image. DecodeDds reads the alpha mask under either alpha
    // flag, so both forms can be read back.
    put(kFormatFlags, (colour ? (image.Luminance ? kLuminanceFormat : kRgb) : kAlphaOnly) |
                          (colour && image.Masks[3] != 0 ? kAlphaPixels : 0));
    put(kBitCount, static_cast<std::uint32_t>(image.BitCount));
    for (std::size_t c = 0; c < 4; ++c) put(kMasks + 4 * c, image.Masks[c]);
  }
  put(kCaps, kTexture | (mipmapped ? kComplex | kMipmap : 0));
  // Levels are appended as they are; their sizes are not compared with Width and Height, so the
  // caller must supply matching ones.
  for (const auto& level : image.Levels) out.insert(out.end(), level.begin(), level.end());
  return out;
}

// Expects levels largest first, each with 4 bytes a pixel in B, G, R, A order and no row padding;
// nothing here checks that.
DdsImage Bgra32Dds(int width, int height, std::vector<std::vector<std::uint8_t>> levels) {
  DdsImage image;
  image.Width = width;
  image.Height = height;
  image.Format = DdsFormat::kPlain;
  image.BitCount = 32;
  std::copy(std::begin(kBgraMasks), std::end(kBgraMasks), image.Masks.begin());
  image.Levels = std::move(levels);
  return image;
}

}  // namespace pictorn
