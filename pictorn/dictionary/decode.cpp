#include "pictorn/dictionary/decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "pictorn/dictionary/dxt_block.h"
#include "pictorn/dictionary/raster_layout.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/memory.h"

namespace pictorn {
namespace {

// The converters assemble pixels in machine words in little-endian byte order.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kBlockBytes = 256 * 1024;  // whole rows are read in blocks of about this size

constexpr std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
constexpr std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }
constexpr std::uint8_t Expand4(unsigned v) { return static_cast<std::uint8_t>((v << 4) | v); }
constexpr std::uint8_t Expand3(unsigned v) { return static_cast<std::uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
constexpr std::uint8_t Expand2(unsigned v) { return static_cast<std::uint8_t>(v * 85); }

void SetRgb(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

// Converts `rows` complete rows of raw pixels into picture rows.
using RowConverter = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context);

// Pixels are handled as 0x00BBGGRR words; four of them make three 32-bit stores.
inline void Store4(std::uint8_t* dst, std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
  const std::uint32_t w0 = p0 | (p1 << 24), w1 = (p1 >> 8) | (p2 << 16), w2 = (p2 >> 16) | (p3 << 8);
  std::memcpy(dst, &w0, 4);
  std::memcpy(dst + 4, &w1, 4);
  std::memcpy(dst + 8, &w2, 4);
}

inline void Store1(std::uint8_t* dst, std::uint32_t p) {
  dst[0] = static_cast<std::uint8_t>(p);
  dst[1] = static_cast<std::uint8_t>(p >> 8);
  dst[2] = static_cast<std::uint8_t>(p >> 16);
}

inline std::uint32_t Load32(const std::uint8_t* src) {
  std::uint32_t v;
  std::memcpy(&v, src, 4);
  return v;
}

// B, G, R, A bytes (a little-endian word 0xAARRGGBB) to 0x00BBGGRR.
inline std::uint32_t Bgra(std::uint32_t v) { return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16); }
inline std::uint32_t Grey(std::uint32_t v) { return (v >> 24) * 0x010101u; }

void ConvertPalette(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context) {
  const auto* lut = static_cast<const std::uint32_t*>(context);  // 256 words 0x00BBGGRR
  std::size_t x = 0;
  for (; x + 4 <= pixels; x += 4, dst += 12)
    Store4(dst, lut[src[x]], lut[src[x + 1]], lut[src[x + 2]], lut[src[x + 3]]);
  for (; x < pixels; ++x, dst += 3) Store1(dst, lut[src[x]]);
}

template <std::uint32_t (*Pixel)(std::uint32_t)>
void Convert32(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void*) {
  std::size_t x = 0;
  for (; x + 4 <= pixels; x += 4, src += 16, dst += 12)
    Store4(dst, Pixel(Load32(src)), Pixel(Load32(src + 4)), Pixel(Load32(src + 8)), Pixel(Load32(src + 12)));
  for (; x < pixels; ++x, src += 4, dst += 3) Store1(dst, Pixel(Load32(src)));
}

// Palette rasters of many pixels go two pixels at a time through a table of every
// pair of indices (0x0000BBGGRRBBGGRR words: one 8-byte store writes both).
struct PairLut {
  std::vector<std::uint64_t> pairs;  // 65536 entries, index = first | second << 8
};

void ConvertPalettePairs(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void* context) {
  const std::uint64_t* pairs = static_cast<const PairLut*>(context)->pairs.data();
  std::size_t x = 0;
  for (; pixels - x >= 4; x += 2, dst += 6) {
    std::uint16_t index;
    std::memcpy(&index, src + x, 2);
    std::memcpy(dst, &pairs[index], 8);  // the two bytes beyond are rewritten next
  }
  for (; x < pixels; ++x, dst += 3) Store1(dst, static_cast<std::uint32_t>(pairs[src[x]]));
}

#if defined(__x86_64__) || defined(__i386__)
// Four 32-bit pixels a shuffle: 16 bytes in, 12 bytes out (a 16-byte store whose last
// four bytes are rewritten by the next one).
template <bool kAlpha>
__attribute__((target("ssse3"))) void Convert32Ssse3(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels,
                                                     const void*) {
  const __m128i order = kAlpha ? _mm_setr_epi8(3, 3, 3, 7, 7, 7, 11, 11, 11, 15, 15, 15, -1, -1, -1, -1)
                               : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t x = 0;
  for (; pixels - x >= 8; x += 4, src += 16, dst += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
  for (; x < pixels; ++x, src += 4, dst += 3) Store1(dst, kAlpha ? Grey(Load32(src)) : Bgra(Load32(src)));
}
#endif

RowConverter Converter32(bool alpha) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return alpha ? Convert32Ssse3<true> : Convert32Ssse3<false>;
#endif
  return alpha ? Convert32<Grey> : Convert32<Bgra>;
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

// Grey pixels from one byte of two, the luminance (0) or the alpha (1) of A8L8 pixels.
template <int kByte>
void ConvertLumAlpha(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, const void*) {
  for (std::size_t x = 0; x < pixels; ++x, src += 2, dst += 3) dst[0] = dst[1] = dst[2] = src[kByte];
}

// Where raster bytes come from: the dictionary file, or a raster block held in memory.
// Positions are relative to the raster block's first byte.
class RasterSource {
 public:
  virtual ~RasterSource() = default;
  virtual void Seek(std::int64_t offset) = 0;
  virtual std::size_t ReadSome(void* buffer, std::size_t size) = 0;
};

class FileSource final : public RasterSource {
 public:
  FileSource(platform::File& file, std::int64_t raster) : file_(file), raster_(raster) {}
  void Seek(std::int64_t offset) override { file_.Seek(raster_ + offset); }
  std::size_t ReadSome(void* buffer, std::size_t size) override { return file_.ReadSome(buffer, size); }

 private:
  platform::File& file_;
  std::int64_t raster_;
};

class MemorySource final : public RasterSource {
 public:
  MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  void Seek(std::int64_t offset) override { at_ = static_cast<std::size_t>(std::max<std::int64_t>(0, offset)); }
  std::size_t ReadSome(void* buffer, std::size_t size) override {
    const std::size_t n = at_ < size_ ? std::min(size, size_ - at_) : 0;
    if (n > 0) std::memcpy(buffer, bytes_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Reads `units` stored units of unit_bytes each (a row, or a row of 4x4 blocks that
// makes rows_per_unit picture rows) from the file's current position, in blocks of whole
// units, and hands each to convert(bytes, unit index). Stops at the first short read,
// leaving the rows before it decoded and the rest black, and fails with "Read beyond
// end of file".
template <typename Convert>
void DecodeUnits(RasterSource& file, Picture24& picture, std::size_t unit_bytes, std::size_t units,
                 std::size_t rows_per_unit, Convert convert) {
  const std::size_t units_per_block = std::max<std::size_t>(1, kBlockBytes / unit_bytes);
  std::vector<std::uint8_t> block(std::min(units_per_block, units) * unit_bytes);
  std::size_t done = 0;
  while (done < units) {
    const std::size_t want = std::min(units_per_block, units - done);
    const std::size_t got = file.ReadSome(block.data(), want * unit_bytes) / unit_bytes;
    for (std::size_t u = 0; u < got; ++u) convert(block.data() + u * unit_bytes, done + u);
    done += got;
    if (got < want) {
      const std::size_t row_bytes = static_cast<std::size_t>(picture.Width) * 3;
      const std::size_t kept = std::min(picture.Pixels.size(), done * rows_per_unit * row_bytes);
      std::fill(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(kept), picture.Pixels.end(), 0);
      throw platform::InOutError(platform::io::kReadBeyondEnd);
    }
  }
}

// Height rows of row_bytes each, converted row by row.
void DecodeRows(RasterSource& file, Picture24& picture, std::size_t row_bytes, RowConverter convert,
                const void* context) {
  const auto width = static_cast<std::size_t>(picture.Width);
  DecodeUnits(file, picture, row_bytes, static_cast<std::size_t>(picture.Height), 1,
              [&](const std::uint8_t* src, std::size_t row) {
                convert(src, picture.Row(static_cast<int>(row)), width, context);
              });
}

// Rows of 4x4 DXT blocks, decoded as libsquish decodes them (dxt_block.h) and cut to
// the picture's size: the texture view reads only the colour half of each block, the
// alpha view only the alpha half (DXT1: the colour half's alpha). The alpha view of
// DXT1 is its 1-bit alpha whatever the record says: a texture flagged opaque shows white
// but where its three-colour blocks use index 3, which is clear.
// Four pixels 0x00BBGGRR of a block's row to the picture, as many as its row has: a
// whole row in two stores, each of one value built in registers (words stored apart and
// loaded as one would stall the load).
inline void StoreBlockRow(std::uint8_t* out, int w, std::uint32_t p0, std::uint32_t p1, std::uint32_t p2,
                          std::uint32_t p3) {
  if (w == 4) {
    const std::uint64_t first = p0 | std::uint64_t{p1} << 24 | std::uint64_t{p2} << 48;
    const std::uint32_t last = p2 >> 16 | p3 << 8;
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + sizeof first, &last, sizeof last);
    return;
  }
  const std::uint32_t p[4] = {p0, p1, p2, p3};
  for (int x = 0; x < w; ++x, out += 3) {
    out[0] = static_cast<std::uint8_t>(p[x]);
    out[1] = static_cast<std::uint8_t>(p[x] >> 8);
    out[2] = static_cast<std::uint8_t>(p[x] >> 16);
  }
}

// What one row of blocks is decoded into: the picture's row of the band's first pixel
// row, the bytes from one pixel row to the next, the pixels across, the band's rows.
struct BlockBand {
  std::uint8_t* first_row;
  std::size_t row_bytes;
  int width;
  int rows;
};

// A block's four colours as the view shows them: 0x00BBGGRR, or the alpha as grey.
[[gnu::always_inline]] inline void ViewColours(const std::uint8_t* colour_block, bool dxt1, bool alpha,
                                               std::uint32_t words[4]) {
  DxtColourWords(colour_block, dxt1, words);
  for (int c = 0; c < 4; ++c) words[c] = alpha ? (words[c] >> 24) * 0x010101u : words[c] & 0xFFFFFFu;
}

// One row of blocks, a block at a time.
void DecodeBlockBand(const std::uint8_t* src, std::size_t across, TRasterKind kind, bool alpha, const BlockBand& band) {
  const bool dxt1 = kind == TRasterKind::rkDxt1;
  const std::size_t block_bytes = static_cast<std::size_t>(DxtBlockBytes(kind));
  for (std::size_t bx = 0; bx < across; ++bx, src += block_bytes) {
    const int w = std::min<int>(4, band.width - static_cast<int>(bx) * 4);
    std::uint8_t* out = band.first_row + 12 * bx;
    if (alpha && !dxt1) {
      std::uint8_t values[16];
      DxtAlphas(src, kind, values);
      for (int y = 0; y < band.rows; ++y, out += band.row_bytes) {
        const std::uint8_t* v = values + 4 * y;
        StoreBlockRow(out, w, v[0] * 0x010101u, v[1] * 0x010101u, v[2] * 0x010101u, v[3] * 0x010101u);
      }
      continue;
    }
    const std::uint8_t* colour_block = dxt1 ? src : src + 8;
    std::uint32_t words[4];
    ViewColours(colour_block, dxt1, alpha, words);
    for (int y = 0; y < band.rows; ++y, out += band.row_bytes) {
      const unsigned i = colour_block[4 + y];
      StoreBlockRow(out, w, words[i & 3], words[(i >> 2) & 3], words[(i >> 4) & 3], words[i >> 6]);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// For each byte of four 2-bit indices, the shuffle that picks the bytes of their colours
// out of the four colour words: R, G, B of each, then four zero bytes.
struct IndexShuffles {
  __m128i of[256];
  IndexShuffles() {
    for (int i = 0; i < 256; ++i) {
      alignas(16) std::int8_t mask[16];
      for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) mask[3 * x + c] = static_cast<std::int8_t>(4 * ((i >> (2 * x)) & 3) + c);
      for (int b = 12; b < 16; ++b) mask[b] = -1;
      std::memcpy(&of[i], mask, sizeof mask);
    }
  }
};

// Twelve bytes of a row, in two stores that stay inside it.
__attribute__((target("ssse3"))) inline void Store12(std::uint8_t* out, __m128i row) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), row);
  const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(row, 8)));
  std::memcpy(out + 8, &last, sizeof last);
}

// The same, with a whole block's row of four pixels in one shuffle; blocks cut by the
// picture's right or bottom edge as above.
__attribute__((target("ssse3"))) void DecodeBlockBandSsse3(const std::uint8_t* src, std::size_t across,
                                                           TRasterKind kind, bool alpha, const BlockBand& band) {
  static const IndexShuffles shuffles;
  const bool dxt1 = kind == TRasterKind::rkDxt1;
  const std::size_t block_bytes = static_cast<std::size_t>(DxtBlockBytes(kind));
  const std::size_t whole = band.rows == 4 ? static_cast<std::size_t>(band.width) / 4 : 0;
  const __m128i grey_rows[4] = {_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, -1, -1, -1, -1),
                                _mm_setr_epi8(4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, -1, -1, -1, -1),
                                _mm_setr_epi8(8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, -1, -1, -1, -1),
                                _mm_setr_epi8(12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, -1, -1, -1, -1)};
  for (std::size_t bx = 0; bx < whole; ++bx, src += block_bytes) {
    std::uint8_t* out = band.first_row + 12 * bx;
    if (alpha && !dxt1) {
      alignas(16) std::uint8_t values[16];
      DxtAlphas(src, kind, values);
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(values));
      for (int y = 0; y < 4; ++y, out += band.row_bytes) Store12(out, _mm_shuffle_epi8(v, grey_rows[y]));
      continue;
    }
    const std::uint8_t* colour_block = dxt1 ? src : src + 8;
    alignas(16) std::uint32_t words[4];
    ViewColours(colour_block, dxt1, alpha, words);
    const __m128i colours = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
    for (int y = 0; y < 4; ++y, out += band.row_bytes)
      Store12(out, _mm_shuffle_epi8(colours, shuffles.of[colour_block[4 + y]]));
  }
  if (whole < across) {
    BlockBand rest = band;
    rest.first_row += 12 * whole;
    rest.width -= static_cast<int>(4 * whole);
    DecodeBlockBand(src, across - whole, kind, alpha, rest);
  }
}
#endif

void DecodeBlocks(RasterSource& file, Picture24& picture, TRasterKind kind, bool alpha) {
  const std::size_t block_bytes = static_cast<std::size_t>(DxtBlockBytes(kind));
  const int width = picture.Width, height = picture.Height;
  const std::size_t across = (static_cast<std::size_t>(width) + 3) / 4;
  const std::size_t rows = (static_cast<std::size_t>(height) + 3) / 4;
  auto decode_band = DecodeBlockBand;
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) decode_band = DecodeBlockBandSsse3;
#endif
  DecodeUnits(file, picture, across * block_bytes, rows, 4, [&](const std::uint8_t* src, std::size_t block_row) {
    const int y0 = static_cast<int>(block_row) * 4;
    decode_band(src, across, kind, alpha,
                {picture.Row(y0), static_cast<std::size_t>(width) * 3, width, std::min(4, height - y0)});
  });
}

// Decodes through a table of 256 colours (0x00BBGGRR), one index byte a pixel in rows
// of pitch bytes; large rasters two pixels a look-up.
void DecodeIndexed(RasterSource& file, Picture24& picture, std::size_t pitch,
                   const std::array<std::uint32_t, 256>& lut) {
  const auto width = static_cast<std::size_t>(picture.Width);
  if (width == 0) return;
  if (static_cast<std::int64_t>(width) * picture.Height >= 1 << 18) {
    PairLut pair_lut;
    pair_lut.pairs.resize(65536);
    for (unsigned i = 0; i < 65536; ++i)
      pair_lut.pairs[i] = lut[i & 0xFF] | (static_cast<std::uint64_t>(lut[i >> 8]) << 24);
    DecodeRows(file, picture, pitch, ConvertPalettePairs, &pair_lut);
  } else {
    DecodeRows(file, picture, pitch, ConvertPalette, lut.data());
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
    case TPixel16::k555: SetRgb(rgb, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)); return;
    case TPixel16::k565: SetRgb(rgb, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31)); return;
    case TPixel16::k4444: SetRgb(rgb, Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15)); return;
    case TPixel16::kOther: break;
  }
  const auto grey = static_cast<std::uint8_t>(v >> 8);
  SetRgb(rgb, grey, grey, grey);
}

namespace {

// Gives the picture the texture's size, keeping its memory when the size is the same.
void SizePicture(Picture24& picture, std::int64_t width, std::int64_t height) {
  const auto bytes = static_cast<std::size_t>(width * height * 3);
  if (picture.Width != width || picture.Height != height || picture.Pixels.size() != bytes) {
    picture.Pixels.clear();
    picture.Pixels.shrink_to_fit();
    picture.Pixels.reserve(bytes);
    platform::AdviseLargePages(picture.Pixels.data(), bytes);
    picture.Pixels.resize(bytes);
  }
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);
}

// Decodes the level whose size field lies at level_at in the texture's raster from the
// source into the picture, sized to the level. The palette (if any) and the size field
// are read first: the size the field holds gives the pitch of the level's rows (a size
// that fits no pitch is read as tight rows). A kind that has no pixels to decode and no
// palette reads nothing.
void DecodeRaster(RasterSource& file, const TTexture& texture, std::int64_t level_at, bool alpha, Picture24& picture) {
  const TRasterKind kind = texture.Kind;
  const std::int64_t width = picture.Width, height = picture.Height;
  const std::int64_t palette_bytes = PaletteBytes(kind);
  std::uint8_t palette[256 * 4];
  TLevelShape shape = LevelShape(kind, width, height);
  if (palette_bytes > 0 || (kind != TRasterKind::rkUnknown && width > 0 && height > 0)) {
    std::uint8_t field[kLevelSizeField];
    const auto wanted = static_cast<std::size_t>(palette_bytes);
    file.Seek(0);
    bool whole = file.ReadSome(palette, wanted) == wanted;
    if (whole) {
      file.Seek(level_at);
      whole = file.ReadSome(field, sizeof field) == sizeof field;
    }
    if (!whole) {
      std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0);
      throw platform::InOutError(platform::io::kReadBeyondEnd);
    }
    const std::int64_t stored = field[0] | field[1] << 8 | field[2] << 16 | std::int64_t{field[3]} << 24;
    shape = StoredLevelShape(kind, width, height, stored).value_or(shape);
  }
  const auto pitch = static_cast<std::size_t>(shape.Pitch);
  switch (kind) {
    case TRasterKind::rkPalette8:
    case TRasterKind::rkPalette4: {
      // Indices past a 4-bit palette's 32 entries name no colour: black.
      std::array<std::uint32_t, 256> lut{};
      for (int i = 0; i < palette_bytes / 4; ++i) {
        const std::uint8_t* e = palette + 4 * i;
        lut[i] = alpha ? e[3] * 0x010101u : e[0] | (e[1] << 8) | (e[2] << 16);
      }
      DecodeIndexed(file, picture, pitch, lut);
      break;
    }
    case TRasterKind::rkLum8: {
      std::array<std::uint32_t, 256> lut{};
      for (unsigned i = 0; i < 256; ++i) lut[i] = (alpha ? 255u : i) * 0x010101u;
      DecodeIndexed(file, picture, pitch, lut);
      break;
    }
    case TRasterKind::rkAlpha8: {
      // No colour: black, as the games draw it.
      std::array<std::uint32_t, 256> lut{};
      if (alpha)
        for (unsigned i = 0; i < 256; ++i) lut[i] = i * 0x010101u;
      DecodeIndexed(file, picture, pitch, lut);
      break;
    }
    case TRasterKind::rkLumAlpha16:
      if (width > 0) DecodeRows(file, picture, pitch, alpha ? ConvertLumAlpha<1> : ConvertLumAlpha<0>, nullptr);
      break;
    case TRasterKind::rkLumAlpha8:
    case TRasterKind::rkRgb332: {
      std::array<std::uint32_t, 256> lut{};
      for (unsigned v = 0; v < 256; ++v) {
        std::uint8_t rgb[3];
        DecodePlainPixel(kind, static_cast<std::uint16_t>(v), alpha, rgb);
        lut[v] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
      }
      DecodeIndexed(file, picture, pitch, lut);
      break;
    }
    case TRasterKind::rkLum16:
    case TRasterKind::rkArgb8332:
    case TRasterKind::rkRgb444: {
      if (width == 0) break;
      Lut16 lut;
      lut.rgb.resize(65536 * 3);
      for (unsigned v = 0; v < 65536; ++v)
        DecodePlainPixel(kind, static_cast<std::uint16_t>(v), alpha, &lut.rgb[3 * v]);
      DecodeRows(file, picture, pitch, Convert16, &lut);
      break;
    }
    case TRasterKind::rk32Bit:
      if (width > 0) DecodeRows(file, picture, pitch, Converter32(alpha), nullptr);
      break;
    case TRasterKind::rk16Bit: {
      if (width == 0) break;
      const TPixel16 layout = Pixel16Layout(texture.RasterFormat);
      if (width * height < 65536) {
        // A table costs more than it saves on a small texture.
        const Direct16 how{layout, alpha};
        DecodeRows(file, picture, pitch, Convert16Direct, &how);
        break;
      }
      Lut16 lut;
      lut.rgb.resize(65536 * 3);
      for (unsigned v = 0; v < 65536; ++v) Decode16(static_cast<std::uint16_t>(v), layout, alpha, &lut.rgb[3 * v]);
      DecodeRows(file, picture, pitch, Convert16, &lut);
      break;
    }
    case TRasterKind::rkDxt1:
    case TRasterKind::rkDxt3:
    case TRasterKind::rkDxt5:
      if (width > 0 && height > 0) DecodeBlocks(file, picture, kind, alpha);
      break;
    case TRasterKind::rkUnknown: std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0); break;
  }
}

}  // namespace

int PlainPixelBytes(TRasterKind kind) {
  switch (kind) {
    case TRasterKind::rkLumAlpha8:
    case TRasterKind::rkRgb332: return 1;
    case TRasterKind::rkLum16:
    case TRasterKind::rkArgb8332:
    case TRasterKind::rkRgb444: return 2;
    default: return 0;
  }
}

void DecodePlainPixel(TRasterKind kind, std::uint16_t v, bool alpha, std::uint8_t rgb[3]) {
  std::uint8_t a = 255;
  switch (kind) {
    case TRasterKind::rkLumAlpha8:
      a = Expand4((v >> 4) & 15);
      if (!alpha) SetRgb(rgb, Expand4(v & 15), Expand4(v & 15), Expand4(v & 15));
      break;
    case TRasterKind::rkLum16:
      if (!alpha)
        SetRgb(rgb, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 8),
               static_cast<std::uint8_t>(v >> 8));
      break;
    case TRasterKind::rkArgb8332: a = static_cast<std::uint8_t>(v >> 8); [[fallthrough]];
    case TRasterKind::rkRgb332:
      if (!alpha) SetRgb(rgb, Expand3((v >> 5) & 7), Expand3((v >> 2) & 7), Expand2(v & 3));
      break;
    case TRasterKind::rkRgb444:
      if (!alpha) SetRgb(rgb, Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15));
      break;
    default:
      if (!alpha) SetRgb(rgb, 0, 0, 0);
      break;
  }
  if (alpha) SetRgb(rgb, a, a, a);
}

bool Dxt1ClearTexels(const std::uint8_t* blocks, std::size_t size) {
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    const std::uint8_t* b = blocks + at;
    const unsigned colour0 = b[0] | (b[1] << 8), colour1 = b[2] | (b[3] << 8);
    if (colour0 > colour1) continue;  // four colours, all opaque
    // Index 3 is 0b11: a clear texel where both bits of its pair are set.
    const std::uint32_t indices = Load32(b + 4);
    if ((indices & (indices >> 1) & 0x55555555u) != 0) return true;
  }
  return false;
}

void FindClearTexels(const std::string& fileName, TTexture& texture) {
  texture.ClearTexels = false;
  if (texture.Kind != TRasterKind::rkDxt1 || texture.HasAlpha) return;
  std::int64_t left = LevelBytes(texture.Kind, std::max(0, texture.Width), std::max(0, texture.Height));
  platform::File file(fileName, platform::OpenMode::kRead);
  if (left <= 0 || texture.RasterOffset < 0 || texture.RasterOffset + kLevelSizeField >= file.Size()) return;
  file.Seek(texture.RasterOffset + kLevelSizeField);
  // Whole blocks in pieces of a bounded size, up to the first clear texel.
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockBytes)));
  while (left > 0) {
    const std::size_t got =
        file.ReadSome(blocks.data(),
                      static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(blocks.size()))));
    if (Dxt1ClearTexels(blocks.data(), got)) {
      texture.ClearTexels = true;
      return;
    }
    if (got == 0 || got % 8 != 0) return;  // the end of the file
    left -= static_cast<std::int64_t>(got);
  }
}

void DecodeTexture(const std::string& fileName, const TTexture& texture, bool alpha, Picture24& picture) {
  platform::File file(fileName, platform::OpenMode::kRead);
  const std::int64_t width = std::max(0, texture.Width);
  const std::int64_t height = std::max(0, texture.Height);
  const std::int64_t picture_bytes = width * height * 3;
  // Bytes from the raster to the end of the file; the raster's own bytes are the first
  // to be read, except for a kind that reads nothing and a 16 or 32-bit raster without
  // pixels.
  const std::int64_t available = file.Size() - texture.RasterOffset;
  const TRasterKind kind = texture.Kind;
  const bool reads = PaletteBytes(kind) > 0 || (kind != TRasterKind::rkUnknown && width > 0 && height > 0);
  if ((reads && available <= 0) ||
      picture_bytes > kPictureSizeFactor * std::max<std::int64_t>(available, 0) + kPictureSlackBytes)
    throw platform::InOutError(platform::io::kReadBeyondEnd, fileName);
  SizePicture(picture, width, height);
  FileSource source(file, texture.RasterOffset);
  try {
    DecodeRaster(source, texture, PaletteBytes(texture.Kind), alpha, picture);
  } catch (const platform::InOutError& e) {
    // A raster cut short is the dictionary file's.
    if (!e.path().empty() || e.code() != platform::io::kReadBeyondEnd) throw;
    throw platform::InOutError(e.code(), fileName);
  }
  file.Close();
}

void DecodeRasterBlock(const std::uint8_t* block, std::size_t size, const TTexture& texture, bool alpha,
                       Picture24& picture) {
  SizePicture(picture, std::max(0, texture.Width), std::max(0, texture.Height));
  MemorySource source(block, size);
  DecodeRaster(source, texture, PaletteBytes(texture.Kind), alpha, picture);
}

void DecodeRasterLevel(const std::uint8_t* block, std::size_t size, const TTexture& texture, int level, bool alpha,
                       Picture24& picture) {
  if (level == 0) return DecodeRasterBlock(block, size, texture, alpha, picture);
  SizePicture(picture, LevelExtent(std::max(0, texture.Width), level), LevelExtent(std::max(0, texture.Height), level));
  const std::vector<TStoredLevel> levels = StoredLevels(block, size, texture);
  if (level < 0 || static_cast<std::size_t>(level) >= levels.size()) {
    std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0);
    throw platform::InOutError(platform::io::kReadBeyondEnd);
  }
  MemorySource source(block, size);
  DecodeRaster(source, texture, levels[static_cast<std::size_t>(level)].At, alpha, picture);
}

}  // namespace pictorn
