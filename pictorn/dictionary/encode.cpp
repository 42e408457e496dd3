#include "pictorn/dictionary/encode.h"

#include <libimagequant.h>
#include <squish.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>

#if GTA_QUANTISER_OPENMP
#include <omp.h>
#endif

#include "pictorn/dictionary/dxt_block.h"
#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/scale.h"
#include "platform/core/errors.h"

namespace pictorn {
namespace {

// The level's pixels as R, G, B, A.
std::vector<std::uint8_t> Interleave(const TLevelPicture& level) {
  const std::size_t pixels = level.Colour.Pixels.size() / 3;
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    std::copy_n(&level.Colour.Pixels[3 * i], 3, &rgba[4 * i]);
    rgba[4 * i + 3] = level.Alpha.Pixels[3 * i];
  }
  return rgba;
}

constexpr std::uint8_t Round(unsigned value, unsigned max) {
  return static_cast<std::uint8_t>((value * max + 127) / 255);
}

// The bands of 4 rows of blocks of every level, taken one at a time off a shared count
// by the calling thread and up to threads - 1 others: each band writes its own blocks,
// so the bytes are the same on any number of threads. Each block is one call of
// libsquish's block compressor (whose image call would start threads of its own); the
// pixels of a block outside its level are masked out, as libsquish's image call does.
class DxtBands {
 public:
  DxtBands(const std::vector<TRgbaLevel>& levels, TRasterKind kind, bool opaque)
      : levels_(levels), opaque_(opaque), blockBytes_(static_cast<std::size_t>(DxtBlockBytes(kind))) {
    flags_ = (kind == TRasterKind::rkDxt1   ? squish::kDxt1
              : kind == TRasterKind::rkDxt3 ? squish::kDxt3
                                            : squish::kDxt5) |
             squish::kColourClusterFit;
    for (std::size_t l = 0; l < levels.size(); ++l) {
      const TRgbaLevel& level = levels[l];
      const int across = level.Width > 0 && level.Height > 0 ? (level.Width + 3) / 4 : 0;
      const int bands = across > 0 ? (level.Height + 3) / 4 : 0;
      out_.emplace_back(static_cast<std::size_t>(across) * static_cast<std::size_t>(bands) * blockBytes_);
      for (int band = 0; band < bands; ++band) bands_.push_back({l, band});
      blocks_ += static_cast<std::size_t>(across) * static_cast<std::size_t>(bands);
    }
  }

  std::vector<std::vector<std::uint8_t>> Run(int threads) {
    // Below a few hundred blocks a thread costs more to start than it saves.
    constexpr std::size_t kBlocksPerThread = 256;
    const auto wanted = static_cast<int>(std::min<std::size_t>(blocks_ / kBlocksPerThread, 1024));
    const int helpers = std::max(0, std::min(threads, wanted) - 1);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(helpers));  // no allocation once a thread runs
    try {
      for (int i = 0; i < helpers; ++i) workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: the ones there are take every band between them.
    }
    Work();
    for (std::thread& worker : workers) worker.join();
    return std::move(out_);
  }

 private:
  struct Band {
    std::size_t level;
    int row;
  };

  void Work() {
    for (std::size_t next = next_++; next < bands_.size(); next = next_++) CompressBand(bands_[next]);
  }

  void CompressBand(const Band& band) {
    const TRgbaLevel& level = levels_[band.level];
    const int across = (level.Width + 3) / 4;
    std::uint8_t* target = out_[band.level].data() + static_cast<std::size_t>(band.row) * across * blockBytes_;
    const int y0 = 4 * band.row;
    for (int bx = 0; bx < across; ++bx, target += blockBytes_) {
      const int x0 = 4 * bx;
      std::uint8_t pixels[16 * 4] = {};
      int mask = 0;
      for (int py = 0; py < 4 && y0 + py < level.Height; ++py)
        for (int px = 0; px < 4 && x0 + px < level.Width; ++px) {
          const std::size_t at = (static_cast<std::size_t>(y0 + py) * level.Width + (x0 + px)) * 4;
          std::uint8_t* pixel = pixels + 4 * (4 * py + px);
          std::copy_n(level.Pixels + at, 4, pixel);
          if (opaque_) pixel[3] = 255;
          mask |= 1 << (4 * py + px);
        }
      squish::CompressMasked(pixels, mask, target, flags_);
    }
  }

  const std::vector<TRgbaLevel>& levels_;
  const bool opaque_;
  const std::size_t blockBytes_;
  int flags_ = 0;
  std::vector<Band> bands_;
  std::size_t blocks_ = 0;
  std::atomic<std::size_t> next_{0};
  std::vector<std::vector<std::uint8_t>> out_;
};

// libimagequant's objects, released on every path.
struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

void CheckLiq(liq_error error) {
  if (error == LIQ_OUT_OF_MEMORY) throw std::bad_alloc();
  if (error != LIQ_OK) throw platform::PictureError("Palette quantisation failed (" + std::to_string(error) + ")");
}

// libimagequant's speed: 7 quantises a 1024 x 1024 picture about three times faster
// than its default of 4 with a remapping error under 1% larger; from 8 on it drops the
// lowest bit of the input's colours, and a picture that fits its palette would no
// longer come back exact. Speed 10 takes about half the time, but remaps a picture of
// flat shapes and gradients about 1 dB worse (a photograph about 0.3 dB): bench_quantiser
// measures both.
constexpr int kQuantiserSpeed = 7;

inline std::uint32_t Pack(const std::uint8_t* rgba) {
  return std::uint32_t{rgba[0]} | std::uint32_t{rgba[1]} << 8 | std::uint32_t{rgba[2]} << 16 |
         std::uint32_t{rgba[3]} << 24;
}

// The palette of the distinct colours of every level, in the order they first occur,
// and each level's indices into it; false when there are more than maxColours.
bool ExactPalette(const std::vector<std::vector<std::uint8_t>>& rgbaLevels, int maxColours, TEncodedRaster& out) {
  std::unordered_map<std::uint32_t, std::uint8_t> slots;
  for (const auto& rgba : rgbaLevels)
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      const auto [slot, added] = slots.try_emplace(Pack(&rgba[i]), static_cast<std::uint8_t>(slots.size()));
      if (!added) continue;
      if (slots.size() > static_cast<std::size_t>(maxColours)) return false;
      std::copy_n(&rgba[i], 4, &out.Palette[4 * std::size_t{slot->second}]);
    }
  for (std::size_t l = 0; l < rgbaLevels.size(); ++l)
    for (std::size_t i = 0; i < out.Levels[l].size(); ++i) out.Levels[l][i] = slots.at(Pack(&rgbaLevels[l][4 * i]));
  out.Colours = static_cast<int>(slots.size());
  return true;
}

// libimagequant as Linux distributions build it spreads its clustering and remapping
// over OpenMP threads, and its sums then come out in an order that depends on how many
// there are (and so does whether it dithers through its dither map): the same picture
// gives different indices on different machines. The quantiser therefore runs on one
// thread, as the Windows build (made without OpenMP) always does; the setting is the
// calling thread's own and is put back afterwards.
class OneQuantiserThread {
 public:
#if GTA_QUANTISER_OPENMP
  OneQuantiserThread() : before_(omp_get_max_threads()) { omp_set_num_threads(1); }
  ~OneQuantiserThread() { omp_set_num_threads(before_); }

 private:
  int before_;
#endif
};

// Puts the quantised palette in one order that no sort of a C library decides: the
// entries used by more pixels (of all levels) first, entries used alike by their
// colour's value (R, G, B, A from the most significant byte), and renumbers the indices
// to match. Unused entries come last in the same way.
void OrderPalette(TEncodedRaster& out) {
  const std::size_t colours = static_cast<std::size_t>(out.Colours);
  std::array<std::uint64_t, 256> uses{};
  for (const std::vector<std::uint8_t>& indices : out.Levels)
    for (std::uint8_t index : indices) ++uses[index];
  auto value = [&](std::size_t entry) {
    const std::uint8_t* c = &out.Palette[4 * entry];
    return std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | c[3];
  };
  std::vector<std::size_t> order(colours);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (uses[a] != uses[b]) return uses[a] > uses[b];
    if (value(a) != value(b)) return value(a) < value(b);
    return a < b;  // the same colour twice: the order it came in
  });
  std::array<std::uint8_t, 256> renumber{};
  const std::vector<std::uint8_t> palette = out.Palette;
  for (std::size_t position = 0; position < colours; ++position) {
    renumber[order[position]] = static_cast<std::uint8_t>(position);
    std::copy_n(&palette[4 * order[position]], 4, &out.Palette[4 * position]);
  }
  for (std::vector<std::uint8_t>& indices : out.Levels)
    for (std::uint8_t& index : indices) index = renumber[index];
}

// One palette for every level, and each level's indices into it: exactly the picture's
// colours when they fit, else libimagequant's choice (which also gives every fully
// transparent pixel one colour) on one thread, in the order of OrderPalette.
void Quantise(const std::vector<std::vector<std::uint8_t>>& rgbaLevels, const std::vector<TLevelPicture>& levels,
              int maxColours, TEncodedRaster& out) {
  if (ExactPalette(rgbaLevels, maxColours, out)) return;
  out.Reduced = true;
  std::fill(out.Palette.begin(), out.Palette.end(), 0);

  [[maybe_unused]] const OneQuantiserThread oneThread;  // before the speed is set: it depends on the threads
  LiqPtr<liq_attr> attr(liq_attr_create());
  if (!attr) throw std::bad_alloc();
  CheckLiq(liq_set_max_colors(attr.get(), maxColours));
  CheckLiq(liq_set_speed(attr.get(), kQuantiserSpeed));
  LiqPtr<liq_histogram> histogram(liq_histogram_create(attr.get()));
  if (!histogram) throw std::bad_alloc();
  std::vector<LiqPtr<liq_image>> images;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const Picture24& colour = levels[l].Colour;
    images.emplace_back(liq_image_create_rgba(attr.get(), rgbaLevels[l].data(), colour.Width, colour.Height, 0));
    if (!images.back()) throw std::bad_alloc();
    CheckLiq(liq_histogram_add_image(histogram.get(), attr.get(), images.back().get()));
  }
  liq_result* raw = nullptr;
  CheckLiq(liq_histogram_quantize(histogram.get(), attr.get(), &raw));
  LiqPtr<liq_result> result(raw);
  CheckLiq(liq_set_dithering_level(result.get(), 1.0f));
  for (std::size_t l = 0; l < levels.size(); ++l) {
    std::vector<std::uint8_t>& indices = out.Levels[l];
    CheckLiq(liq_write_remapped_image(result.get(), images[l].get(), indices.data(), indices.size()));
  }
  // The palette is read after the remapping, which may refine it.
  const liq_palette* palette = liq_get_palette(result.get());
  out.Colours = static_cast<int>(std::min<std::size_t>(palette->count, out.Palette.size() / 4));
  for (int i = 0; i < out.Colours; ++i) {
    out.Palette[4 * i] = palette->entries[i].r;
    out.Palette[4 * i + 1] = palette->entries[i].g;
    out.Palette[4 * i + 2] = palette->entries[i].b;
    out.Palette[4 * i + 3] = palette->entries[i].a;
  }
  OrderPalette(out);
}

// The Direct3D 9 grey and alpha layouts: A8L8 pixels as the grey level of the colour,
// then the alpha; A8 pixels as the alpha alone.
void EncodeLumAlpha(TRasterKind kind, const std::vector<std::vector<std::uint8_t>>& rgbaLevels, TEncodedRaster& out) {
  for (std::size_t l = 0; l < rgbaLevels.size(); ++l) {
    const std::vector<std::uint8_t>& rgba = rgbaLevels[l];
    std::uint8_t* dst = out.Levels[l].data();
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      if (kind == TRasterKind::rkLumAlpha16) *dst++ = Luminance(rgba[i], rgba[i + 1], rgba[i + 2]);
      *dst++ = rgba[i + 3];
    }
  }
}

}  // namespace

int DxtThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::vector<std::vector<std::uint8_t>> CompressDxtLevels(const std::vector<TRgbaLevel>& levels, TRasterKind kind,
                                                         bool opaque, int threads) {
  return DxtBands(levels, kind, opaque).Run(std::max(1, threads));
}

std::vector<TLevelPicture> MipChain(TLevelPicture first, int levels) {
  std::vector<TLevelPicture> chain;
  chain.push_back(std::move(first));
  for (int level = 1; level < levels; ++level) {
    const TLevelPicture& above = chain.back();
    const int width = std::max(1, above.Colour.Width / 2), height = std::max(1, above.Colour.Height / 2);
    chain.push_back({ScalePicture(above.Colour, width, height), ScalePicture(above.Alpha, width, height)});
  }
  return chain;
}

std::uint16_t Encode16(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, TPixel16 layout) {
  switch (layout) {
    case TPixel16::k1555:
      return static_cast<std::uint16_t>((a >= 128 ? 0x8000 : 0) | Round(r, 31) << 10 | Round(g, 31) << 5 |
                                        Round(b, 31));
    case TPixel16::k555: return static_cast<std::uint16_t>(Round(r, 31) << 10 | Round(g, 31) << 5 | Round(b, 31));
    case TPixel16::k565: return static_cast<std::uint16_t>(Round(r, 31) << 11 | Round(g, 63) << 5 | Round(b, 31));
    case TPixel16::k4444:
      return static_cast<std::uint16_t>(Round(a, 15) << 12 | Round(r, 15) << 8 | Round(g, 15) << 4 | Round(b, 15));
    case TPixel16::kOther: break;
  }
  return 0;
}

std::uint8_t Luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((299u * r + 587u * g + 114u * b + 500) / 1000);
}

std::uint16_t EncodePlainPixel(TRasterKind kind, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::uint8_t grey = Luminance(r, g, b);
  switch (kind) {
    case TRasterKind::rkLumAlpha8: return static_cast<std::uint16_t>(Round(a, 15) << 4 | Round(grey, 15));
    case TRasterKind::rkLum16: return static_cast<std::uint16_t>(grey * 257);
    case TRasterKind::rkRgb332: return static_cast<std::uint16_t>(Round(r, 7) << 5 | Round(g, 7) << 2 | Round(b, 3));
    case TRasterKind::rkArgb8332:
      return static_cast<std::uint16_t>(a << 8 | Round(r, 7) << 5 | Round(g, 7) << 2 | Round(b, 3));
    case TRasterKind::rkRgb444: return static_cast<std::uint16_t>(Round(r, 15) << 8 | Round(g, 15) << 4 | Round(b, 15));
    default: return 0;
  }
}

TEncodedRaster EncodeRaster(const TTexture& texture, const std::vector<TLevelPicture>& levels,
                            const std::vector<TLevelShape>& shapes) {
  TEncodedRaster out;
  out.Palette.assign(static_cast<std::size_t>(PaletteBytes(texture.Kind)), 0);
  std::vector<std::vector<std::uint8_t>> rgbaLevels;
  for (const TLevelPicture& level : levels) rgbaLevels.push_back(Interleave(level));
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const int width = levels[l].Colour.Width, height = levels[l].Colour.Height;
    out.Levels.emplace_back(static_cast<std::size_t>(LevelBytes(texture.Kind, width, height)));
  }

  switch (texture.Kind) {
    case TRasterKind::rkPalette8:
    case TRasterKind::rkPalette4:
      Quantise(rgbaLevels, levels, texture.Kind == TRasterKind::rkPalette4 ? 16 : 256, out);
      break;
    case TRasterKind::rkDxt1:
    case TRasterKind::rkDxt3:
    case TRasterKind::rkDxt5: {
      std::vector<TRgbaLevel> rgba;
      for (std::size_t l = 0; l < levels.size(); ++l)
        rgba.push_back({rgbaLevels[l].data(), levels[l].Colour.Width, levels[l].Colour.Height});
      const bool opaque = texture.Kind == TRasterKind::rkDxt1 && !texture.HasAlpha && !texture.ClearTexels;
      out.Levels = CompressDxtLevels(rgba, texture.Kind, opaque, DxtThreads());
      break;
    }
    case TRasterKind::rk16Bit:
    case TRasterKind::rk32Bit:
    case TRasterKind::rkLum8: {
      const TPixel16 layout = Pixel16Layout(texture.RasterFormat);
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const std::vector<std::uint8_t>& rgba = rgbaLevels[l];
        std::uint8_t* dst = out.Levels[l].data();
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
          const std::uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
          if (texture.Kind == TRasterKind::rk32Bit) {
            *dst++ = b, *dst++ = g, *dst++ = r, *dst++ = a;
          } else if (texture.Kind == TRasterKind::rkLum8) {
            *dst++ = Luminance(r, g, b);
          } else {
            const std::uint16_t v = Encode16(r, g, b, a, layout);
            *dst++ = static_cast<std::uint8_t>(v), *dst++ = static_cast<std::uint8_t>(v >> 8);
          }
        }
      }
      break;
    }
    case TRasterKind::rkLumAlpha16:
    case TRasterKind::rkAlpha8: EncodeLumAlpha(texture.Kind, rgbaLevels, out); break;
    case TRasterKind::rkLumAlpha8:
    case TRasterKind::rkLum16:
    case TRasterKind::rkRgb332:
    case TRasterKind::rkArgb8332:
    case TRasterKind::rkRgb444: {
      const int bytes = PlainPixelBytes(texture.Kind);
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const std::vector<std::uint8_t>& rgba = rgbaLevels[l];
        std::uint8_t* dst = out.Levels[l].data();
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
          const std::uint16_t v = EncodePlainPixel(texture.Kind, rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
          *dst++ = static_cast<std::uint8_t>(v);
          if (bytes == 2) *dst++ = static_cast<std::uint8_t>(v >> 8);
        }
      }
      break;
    }
    case TRasterKind::rkUnknown: break;
  }
  // The encoders write tight rows; a level stored with padded rows gets them padded.
  for (std::size_t l = 0; l < levels.size() && l < shapes.size(); ++l) {
    const TLevelShape tight = LevelShape(texture.Kind, levels[l].Colour.Width, levels[l].Colour.Height);
    if (shapes[l] != tight) out.Levels[l] = Repitch(out.Levels[l].data(), tight, shapes[l]);
  }
  return out;
}

}  // namespace pictorn
