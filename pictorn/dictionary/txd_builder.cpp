/*
 * Builds texture dictionaries in memory, byte for byte. The texture functions each fill one
 * TxdTexture with its size, format fields and level bytes; AsDirect3D9 and WithPaddedRows then
 * take a finished texture and return a changed one. TxdBuilder turns its textures into chunks and
 * joins them in Build, which WriteTo saves to a file. RecordPositions works out where each
 * texture's chunk starts without building anything, so its size arithmetic has to agree with the
 * bytes that Build lays out.
 */
#include "pictorn/dictionary/txd_builder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/byte_reader.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

// Stamped by PutChunk alone, so a PluginChunk header carries this version whatever version_ the
// builder holds.
constexpr std::uint32_t kVersion = library_id::kPlain;

void PutChunk(platform::ByteWriter& out, std::uint32_t type, std::size_t size) {
  out.U32(type);
  out.U32(static_cast<std::uint32_t>(size));
  out.U32(kVersion);
}

// The bytes a writer filled, which must be exactly all of them.
std::vector<std::uint8_t> Filled(std::vector<std::uint8_t> bytes, const platform::ByteWriter& out) {
  // Both ways of missing the size are caught: a failed write and space left over. It is a
  // logic_error because the sizes are computed here, not read from input.
  if (out.failed() || out.remaining() != 0) throw std::logic_error("a texture dictionary was built to a wrong size");
  return bytes;
}

// The numeric Direct3D format of an uncompressed layout.
std::uint32_t Direct3DFormat(std::uint32_t rasterFormat) {
  // The palette bits are tested first because a paletted raster format also names the pixel format
  // of its palette entries: kPal8 | k8888 would otherwise come out as 21.
  if (rasterFormat & (raster_format::kPal8 | raster_format::kPal4)) return 41;  // P8
  switch (rasterFormat & raster_format::kPixelMask) {
    case raster_format::k8888: return 21;  // A8R8G8B8
    case raster_format::k888: return 22;   // X8R8G8B8
    case raster_format::k565: return 23;   // R5G6B5
    case raster_format::k555: return 24;   // X1R5G5B5
    case raster_format::k1555: return 25;  // A1R5G5B5
    case raster_format::k4444: return 26;  // A4R4G4B4
    case raster_format::kLum8: return 50;  // L8
    default: return 0;
  }
}

// Three 12-byte chunk headers (texture, struct, extension), the 88 fixed bytes, the palette, the
// extension data, and each level behind its 4-byte size field. A 4x4 8-bit texture without
// extension data takes 12 + 12 + 88 + 1024 + 12 + 4 + 16 = 1168 bytes.
std::size_t TextureChunkBytes(const TxdTexture& t) {
  std::size_t size = 12 + 12 + 88 + t.palette.size() + 12 + t.extension.size();
  for (const auto& level : t.levels) size += 4 + level.size();
  return size;
}

}  // namespace

TxdTexture Palette8Texture(std::string name, int width, int height, std::vector<std::uint8_t> palette_rgba,
                           std::vector<std::uint8_t> indices) {
  TxdTexture t;
  // The size fields hold 16 bits, so a width of 65536 would be stored as 0. Nothing checks the
  // index count against the size either; the caller must supply width * height bytes.
  t.name = std::move(name);
  t.width = static_cast<std::uint16_t>(width);
  t.height = static_cast<std::uint16_t>(height);
  t.depth = 8;
  t.rasterFormat = raster_format::kPal8 | raster_format::k8888;
  // 256 entries of 4 bytes: a shorter palette is filled up with zeros, a longer one cut.
  palette_rgba.resize(1024);
  t.palette = std::move(palette_rgba);
  t.levels.push_back(std::move(indices));
  return t;
}

TxdTexture Bgra32Texture(std::string name, int width, int height, std::vector<std::uint8_t> bgra) {
  TxdTexture t;
  t.name = std::move(name);
  t.width = static_cast<std::uint16_t>(width);
  t.height = static_cast<std::uint16_t>(height);
  t.depth = 32;
  t.rasterFormat = raster_format::k8888;
  t.levels.push_back(std::move(bgra));
  return t;
}

TxdTexture Texture16(std::string name, int width, int height, std::uint32_t format,
                     const std::vector<std::uint16_t>& pixels) {
  TxdTexture t;
  t.name = std::move(name);
  t.width = static_cast<std::uint16_t>(width);
  t.height = static_cast<std::uint16_t>(height);
  t.depth = 16;
  t.rasterFormat = format;
  std::vector<std::uint8_t> bytes(pixels.size() * 2);
  platform::ByteWriter out(bytes.data(), bytes.size());
  for (std::uint16_t v : pixels) out.U16(v);
  t.levels.push_back(std::move(bytes));
  return t;
}

// Adds levels until both sides are 1, a side that reaches 1 staying there: 4x2 gives 2x1 and 1x1,
// so mipLevels becomes 3. bgra must hold width * height * 4 bytes, since the sampling reads it
// without a check.
TxdTexture MipmappedTexture(std::string name, int width, int height, const std::vector<std::uint8_t>& bgra) {
  TxdTexture t = Bgra32Texture(std::move(name), width, height, bgra);
  t.rasterFormat |= raster_format::kMipmaps;
  // Each smaller level keeps every second pixel of every second row.
  std::vector<std::uint8_t> level = bgra;
  int w = width, h = height;
  while (w > 1 || h > 1) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<std::uint8_t> smaller(static_cast<std::size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c)
          smaller[(static_cast<std::size_t>(y) * nw + x) * 4 + c] =
              level[(static_cast<std::size_t>(std::min(2 * y, h - 1)) * w + std::min(2 * x, w - 1)) * 4 + c];
    // The level is copied into the texture before the move, because the next round still samples
    // from it.
    t.levels.push_back(smaller);
    level = std::move(smaller);
    w = nw;
    h = nh;
  }
  t.mipLevels = static_cast<std::uint8_t>(t.levels.size());
  return t;
}

TxdTexture Palette4Texture(std::string name, int width, int height, std::vector<std::uint8_t> palette_rgba,
                           std::vector<std::uint8_t> indices) {
  TxdTexture t = Palette8Texture(std::move(name), width, height, {}, std::move(indices));
  t.rasterFormat = raster_format::kPal4 | raster_format::k8888;
  // Room for 32 entries of 4 bytes. The depth stays at the 8 that Palette8Texture set, with the
  // indices stored as given.
  palette_rgba.resize(128);
  t.palette = std::move(palette_rgba);
  return t;
}

TxdTexture Lum8Texture(std::string name, int width, int height, std::vector<std::uint8_t> grey) {
  TxdTexture t = Palette8Texture(std::move(name), width, height, {}, std::move(grey));
  t.rasterFormat = raster_format::kLum8;
  // Palette8Texture pads even an empty palette to 1024 bytes; left in place, they would be counted
  // and treated as a palette.
  t.palette.clear();
  return t;
}

TxdTexture DxtTexture(std::string name, int width, int height, int dxt, std::vector<std::uint8_t> blocks, bool alpha) {
  TxdTexture t;
  t.name = std::move(name);
  t.width = static_cast<std::uint16_t>(width);
  t.height = static_cast<std::uint16_t>(height);
  t.depth = 16;
  t.compression = static_cast<std::uint8_t>(dxt);
  // The alpha argument matters for DXT1 only, where it picks 1555 over 565; any other dxt gets
  // 4444 and the alpha flag set.
  t.rasterFormat = dxt == 1 ? (alpha ? raster_format::k1555 : raster_format::k565) : raster_format::k4444;
  t.alphaOrFormat = dxt == 1 ? (alpha ? 1u : 0u) : 1u;
  t.levels.push_back(std::move(blocks));
  return t;
}

// Expects a texture not yet converted, since alphaOrFormat changes its meaning here from an alpha
// flag to a format code. The flag is therefore read first and ends up as bit 0 of compression: a
// DXT3 texture with alpha finishes with compression 0x09.
TxdTexture AsDirect3D9(TxdTexture t) {
  const bool alpha = t.alphaOrFormat.value_or(DefaultAlphaFlag(t.rasterFormat)) != 0;
  t.platform = kPlatformD3D9;
  if (t.compression != 0) {
    // The four characters go in from the lowest byte up, so compression 3 spells DXT3 in
    // little-endian order. The digit has to be taken before compression is overwritten below.
    t.alphaOrFormat = std::uint32_t{'D'} | std::uint32_t{'X'} << 8 | std::uint32_t{'T'} << 16 |
                      std::uint32_t('0' + t.compression) << 24;
    t.compression = 0x08;  // compressed
  } else {
    t.alphaOrFormat = Direct3DFormat(t.rasterFormat);
  }
  if (alpha) t.compression |= 0x01;
  return t;
}

TxdTexture WithPaddedRows(TxdTexture t, std::uint8_t fill) {
  // A paletted level holds one index byte per pixel.
  const std::size_t pixelBytes = t.palette.empty() ? t.depth / 8u : 1u;
  std::size_t width = t.width, height = t.height;
  for (std::vector<std::uint8_t>& level : t.levels) {
    // Rounds the row up to a multiple of 4: three 16-bit pixels take 6 bytes, so the pitch is 8
    // and two fill bytes follow each row.
    const std::size_t row = width * pixelBytes, pitch = (row + 3) / 4 * 4;
    // Also stops most block-compressed data, whose size does not follow from rows of pixels: a 4x4
    // DXT1 level has 8 bytes, not 32.
    if (level.size() != row * height) throw std::logic_error("a level to pad is not of tight rows");
    std::vector<std::uint8_t> padded(pitch * height, fill);
    for (std::size_t y = 0; y < height; ++y)
      std::copy_n(level.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                  padded.begin() + static_cast<std::ptrdiff_t>(y * pitch));
    level = std::move(padded);
    // Halves the sides as MipmappedTexture does, so the expected size of each level matches.
    width = std::max<std::size_t>(1, width / 2);
    height = std::max<std::size_t>(1, height / 2);
  }
  return t;
}

// Takes the Direct3D format and the raster format separately and does not compare them, so a
// texture can pair values that AsDirect3D9 would not produce.
TxdTexture Direct3D9Texture(std::string name, int width, int height, std::uint32_t d3dFormat, std::uint8_t depth,
                            std::vector<std::uint8_t> pixels, bool alpha, std::uint32_t rasterFormat) {
  TxdTexture t;
  t.platform = kPlatformD3D9;
  t.name = std::move(name);
  t.width = static_cast<std::uint16_t>(width);
  t.height = static_cast<std::uint16_t>(height);
  t.depth = depth;
  t.rasterFormat = rasterFormat;
  t.alphaOrFormat = d3dFormat;
  t.compression = alpha ? 0x01 : 0x00;
  t.levels.push_back(std::move(pixels));
  return t;
}

std::vector<std::uint8_t> PluginChunk(std::uint32_t type, std::uint32_t value) {
  // A 12-byte header and the 4-byte value.
  std::vector<std::uint8_t> bytes(16);
  platform::ByteWriter out(bytes.data(), bytes.size());
  PutChunk(out, type, 4);
  out.U32(value);
  return Filled(std::move(bytes), out);
}

std::vector<std::uint8_t> TxdBuilder::Build() const {
  TDictionaryParts parts;
  parts.Version = parts.StructVersion = version_;
  parts.Device = device_;
  for (const auto& t : textures_) parts.Textures.push_back(TextureChunk(t, version_));
  parts.Closing.resize(12);
  // The empty extension chunk that ends the dictionary is written by hand because PutChunk would
  // stamp kVersion instead of version_.
  platform::ByteWriter closing(parts.Closing.data(), parts.Closing.size());
  closing.U32(kExtensionChunkType);
  closing.U32(0);
  closing.U32(version_);
  std::vector<std::uint8_t> bytes = JoinDictionary(parts);
  // Replaces the count after joining, so it may differ from the number of textures present.
  if (hasCount_) {
    // The count field as asked for, the device id beside it as the writer put it.
    std::uint32_t count = static_cast<std::uint32_t>(count_);
    // With a device id the count keeps its low 16 bits and the id takes the high ones: count 3 and
    // device 2 give 0x00020003. Without one, all 32 bits are the count.
    if (device_ != 0) count = (count & 0xFFFF) | (std::uint32_t{device_} << 16);
    // Offset 24 lies just past the dictionary's and its struct's 12-byte headers.
    platform::ByteWriter(bytes.data() + 24, 4).U32(count);
  }
  return bytes;
}

std::vector<std::int64_t> TxdBuilder::RecordPositions() const {
  std::vector<std::int64_t> out;
  // Two 12-byte headers and the 4-byte count field come before the first texture.
  std::int64_t at = 28;
  for (const auto& t : textures_) {
    out.push_back(at);
    at += static_cast<std::int64_t>(TextureChunkBytes(t));
  }
  return out;
}

void TxdBuilder::WriteTo(const std::string& path) const {
  // Built before the file is opened, so an exception from Build leaves the path untouched.
  const std::vector<std::uint8_t> bytes = Build();
  platform::File file(path, platform::OpenMode::kCreate);
  file.Write(bytes.data(), bytes.size());
  file.Close();
}

}  // namespace pictorn
