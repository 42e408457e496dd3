#include "pictorn/dictionary/decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;  // whole rows are read in blocks of about this size

constexpr std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
constexpr std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }
constexpr std::uint8_t Expand4(unsigned v) { return static_cast<std::uint8_t>((v << 4) | v); }

void SetRgb(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

// Converts `rows` complete rows of raw pixels into picture rows.
using RowConverter = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context);

void ConvertPalette(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context) {
  const auto* lut = static_cast<const std::uint8_t*>(context);  // 256 x 3 bytes
  for (std::size_t x = 0; x < pixels; ++x) {
    const std::uint8_t* c = lut + 3 * src[x];
    dst[0] = c[0];
    dst[1] = c[1];
    dst[2] = c[2];
    dst += 3;
  }
}

void Convert32Texture(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void*) {
  for (std::size_t x = 0; x < pixels; ++x) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    src += 4;
    dst += 3;
  }
}

void Convert32Alpha(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void*) {
  for (std::size_t x = 0; x < pixels; ++x) {
    dst[0] = dst[1] = dst[2] = src[3];
    src += 4;
    dst += 3;
  }
}

struct Lut16 {
  std::vector<std::uint8_t> rgb;  // 65536 x 3 bytes
};

void Convert16(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context) {
  const std::uint8_t* lut = static_cast<const Lut16*>(context)->rgb.data();
  for (std::size_t x = 0; x < pixels; ++x) {
    const std::uint8_t* c = lut + 3 * static_cast<std::size_t>(src[0] | (src[1] << 8));
    dst[0] = c[0];
    dst[1] = c[1];
    dst[2] = c[2];
    src += 2;
    dst += 3;
  }
}

struct Direct16 {
  TPixel16 layout;
  bool alpha;
};

void Convert16Direct(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context) {
  const auto* how = static_cast<const Direct16*>(context);
  for (std::size_t x = 0; x < pixels; ++x) {
    Decode16(static_cast<std::uint16_t>(src[0] | (src[1] << 8)), how->layout, how->alpha, dst);
    src += 2;
    dst += 3;
  }
}

// Reads Height rows of row_bytes each from the file's current position in blocks of
// whole rows and converts each. Stops at the first short read, leaving the rows before
// it decoded, and fails with "Read beyond end of file".
void DecodeRows(platform::File& file, Picture24& picture, std::size_t row_bytes, RowConverter convert,
                const void* context) {
  const auto width = static_cast<std::size_t>(picture.Width);
  const auto height = static_cast<std::size_t>(picture.Height);
  const std::size_t rows_per_block = std::max<std::size_t>(1, kBlockBytes / row_bytes);
  std::vector<std::uint8_t> block(std::min(rows_per_block, height) * row_bytes);
  std::size_t done = 0;
  while (done < height) {
    const std::size_t want = std::min(rows_per_block, height - done);
    const std::size_t got = file.ReadSome(block.data(), want * row_bytes) / row_bytes;
    for (std::size_t r = 0; r < got; ++r)
      convert(block.data() + r * row_bytes, picture.Row(static_cast<int>(done + r)), width, context);
    done += got;
    if (got < want) {
      std::fill(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(done * width * 3), picture.Pixels.end(), 0);
      throw platform::InOutError(platform::io::kReadBeyondEnd);
    }
  }
}

}  // namespace

TPixel16 Pixel16Layout(std::uint32_t raster_format) {
  switch ((raster_format >> 8) & 0xF) {
    case 1: return TPixel16::k1555;
    case 2: return TPixel16::k565;
    case 3: return TPixel16::k4444;
    case 10: return TPixel16::k555;
    default: return TPixel16::kOther;
  }
}

void Decode16(std::uint16_t v, TPixel16 layout, bool alpha, std::uint8_t rgb[3]) {
  if (alpha) {
    std::uint8_t a = 255;
    if (layout == TPixel16::k1555) a = (v & 0x8000) ? 255 : 0;
    if (layout == TPixel16::k4444) a = Expand4(v >> 12);
    SetRgb(rgb, a, a, a);
    return;
  }
  switch (layout) {
    case TPixel16::k1555:
    case TPixel16::k555:
      SetRgb(rgb, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
      return;
    case TPixel16::k565:
      SetRgb(rgb, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
      return;
    case TPixel16::k4444:
      SetRgb(rgb, Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15));
      return;
    case TPixel16::kOther: break;
  }
  const auto grey = static_cast<std::uint8_t>(v >> 8);
  SetRgb(rgb, grey, grey, grey);
}

void DecodeTexture(const std::string& fileName, const TTexture& texture, bool alpha, Picture24& picture) {
  platform::File file(fileName, platform::OpenMode::kRead);
  const std::int64_t width = std::max(0, texture.Width);
  const std::int64_t height = std::max(0, texture.Height);
  const std::int64_t picture_bytes = width * height * 3;
  if (picture_bytes > kPictureSizeFactor * file.Size()) throw platform::InOutError(platform::io::kReadBeyondEnd);

  const std::size_t bytes = static_cast<std::size_t>(picture_bytes);
  if (picture.Width != width || picture.Height != height || picture.Pixels.size() != bytes) {
    picture.Pixels.clear();
    picture.Pixels.resize(bytes);
  }
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);

  file.Seek(texture.RasterOffset);
  switch (texture.Kind) {
    case TRasterKind::rkPalette8: {
      std::uint8_t palette[1024 + 4];
      if (file.ReadSome(palette, sizeof palette) != sizeof palette) {
        std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0);
        throw platform::InOutError(platform::io::kReadBeyondEnd);
      }
      std::array<std::uint8_t, 256 * 3> lut{};
      for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = palette + 4 * i;
        if (alpha)
          SetRgb(&lut[3 * i], e[3], e[3], e[3]);
        else
          SetRgb(&lut[3 * i], e[0], e[1], e[2]);
      }
      if (width > 0) DecodeRows(file, picture, static_cast<std::size_t>(width), ConvertPalette, lut.data());
      break;
    }
    case TRasterKind::rk32Bit:
      file.Seek(texture.RasterOffset + 4);
      if (width > 0)
        DecodeRows(file, picture, static_cast<std::size_t>(width) * 4, alpha ? Convert32Alpha : Convert32Texture,
                   nullptr);
      break;
    case TRasterKind::rk16Bit: {
      file.Seek(texture.RasterOffset + 4);
      if (width == 0) break;
      const TPixel16 layout = Pixel16Layout(texture.RasterFormat);
      if (width * height < 65536) {
        // A table costs more than it saves on a small texture.
        const Direct16 how{layout, alpha};
        DecodeRows(file, picture, static_cast<std::size_t>(width) * 2, Convert16Direct, &how);
        break;
      }
      Lut16 lut;
      lut.rgb.resize(65536 * 3);
      for (unsigned v = 0; v < 65536; ++v) Decode16(static_cast<std::uint16_t>(v), layout, alpha, &lut.rgb[3 * v]);
      DecodeRows(file, picture, static_cast<std::size_t>(width) * 2, Convert16, &lut);
      break;
    }
    case TRasterKind::rkUnknown:
      std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0);
      break;
  }
  file.Close();
}

}  // namespace pictorn
