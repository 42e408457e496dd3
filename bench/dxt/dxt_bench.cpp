// DXT speed, each figure beside the way it was done before in the same run:
// - Encode: a photo-like picture of 256², 512² and 1024² into DXT1 and DXT5 with all its
//   levels (the levels made and encoded as an import does), against libsquish's image
//   call with iterative cluster fit on 16 band threads of our own, as the encoder did;
//   counters give the wall time, the process's CPU time and the most threads seen.
// - Decode: a 2048² DXT1 and DXT5 raster in memory, texture and alpha views, against
//   libsquish's per-block call with the same cutting into the picture, and against a
//   memset of the picture's bytes.
// - Fit: the PSNR of cluster fit against iterative cluster fit on the same pictures.
#include <benchmark/benchmark.h>
#include <squish.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/encode.h"

namespace {

using pictorn::Picture24;
using pictorn::TRasterKind;

// Smooth shapes in colour under a little grain, with a soft alpha: many colours, few
// sharp edges, as a photograph has.
pictorn::TLevelPicture PhotoLike(int side) {
  std::mt19937 random(11);
  pictorn::TLevelPicture level{Picture24(side, side), Picture24(side, side)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double u = double(x) / side, v = double(y) / side;
      const double shade[3] = {128 + 100 * std::sin(6 * u + 2 * v), 128 + 90 * std::cos(5 * v - 3 * u * v),
                               128 + 80 * std::sin(9 * u * v + 1)};
      std::uint8_t* c = level.Colour.Row(y) + 3 * x;
      for (int k = 0; k < 3; ++k)
        c[k] = static_cast<std::uint8_t>(std::clamp(shade[k] + int(random() % 9) - 4.0, 0.0, 255.0));
      std::uint8_t* a = level.Alpha.Row(y) + 3 * x;
      a[0] = a[1] = a[2] =
          static_cast<std::uint8_t>(255 * std::clamp(1.5 - 2 * std::hypot(u - 0.5, v - 0.5), 0.0, 1.0));
    }
  return level;
}

pictorn::TTexture DxtTexture(TRasterKind kind, int side) {
  pictorn::TTexture t;
  t.Kind = kind;
  t.Width = t.Height = side;
  t.HasAlpha = kind != TRasterKind::rkDxt1;
  t.MipLevels = 1;
  for (int s = side; s > 1; s /= 2) ++t.MipLevels;
  return t;
}

// The most threads of the process, sampled every half millisecond while it is alive.
class ThreadSampler {
 public:
  ThreadSampler()
      : sampler_([this] {
          while (!stop_) {
            int count = 0;
            std::error_code ec;
            for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
                 !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
              ++count;
            peak_ = std::max(peak_.load(), count);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        }) {}
  ~ThreadSampler() {
    stop_ = true;
    sampler_.join();
  }
  // Without the sampler itself.
  int Peak() const { return std::max(0, peak_.load() - 1); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> peak_{0};
  std::thread sampler_;
};

// The encoder as it was: libsquish's image call, band by band on up to 16 threads of our
// own, with iterative cluster fit.
std::vector<std::uint8_t> CompressAsBefore(std::vector<std::uint8_t> rgba, int width, int height, TRasterKind kind) {
  const int flags = (kind == TRasterKind::rkDxt1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourIterativeClusterFit;
  if (kind == TRasterKind::rkDxt1)
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const std::size_t blockBytes = kind == TRasterKind::rkDxt1 ? 8 : 16;
  const std::size_t across = (static_cast<std::size_t>(width) + 3) / 4;
  const int bands = (height + 3) / 4;
  std::vector<std::uint8_t> blocks(across * bands * blockBytes);
  auto compressBands = [&](int first, int last) {
    for (int band = first; band < last; ++band)
      squish::CompressImage(rgba.data() + std::size_t(4 * band) * width * 4, width, std::min(4, height - 4 * band),
                            blocks.data() + band * across * blockBytes, flags);
  };
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  if (threads == 1 || across * bands < 1024) {
    compressBands(0, bands);
    return blocks;
  }
  std::vector<std::thread> workers;
  const int per = (bands + threads - 1) / threads;
  for (int first = 0; first < bands; first += per)
    workers.emplace_back(compressBands, first, std::min(bands, first + per));
  for (std::thread& w : workers) w.join();
  return blocks;
}

std::vector<std::uint8_t> Rgba(const pictorn::TLevelPicture& level) {
  std::vector<std::uint8_t> rgba(level.Colour.Pixels.size() / 3 * 4);
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    std::copy_n(&level.Colour.Pixels[3 * i], 3, &rgba[4 * i]);
    rgba[4 * i + 3] = level.Alpha.Pixels[3 * i];
  }
  return rgba;
}

// range(0): DXT1 or DXT5; range(1): the side; range(2): 1 for the encoder as it was.
void Encode(benchmark::State& state) {
  const TRasterKind kind = state.range(0) == 1 ? TRasterKind::rkDxt1 : TRasterKind::rkDxt5;
  const int side = static_cast<int>(state.range(1));
  const bool before = state.range(2) != 0;
  const pictorn::TTexture texture = DxtTexture(kind, side);
  const pictorn::TLevelPicture picture = PhotoLike(side);
  double cpu = 0;
  int peak = 0;
  for (auto _ : state) {
    ThreadSampler sampler;
    const std::clock_t start = std::clock();
    const std::vector<pictorn::TLevelPicture> levels = pictorn::MipChain(picture, texture.MipLevels);
    if (before) {
      for (const pictorn::TLevelPicture& level : levels)
        benchmark::DoNotOptimize(CompressAsBefore(Rgba(level), level.Colour.Width, level.Colour.Height, kind));
    } else {
      benchmark::DoNotOptimize(pictorn::EncodeRaster(texture, levels));
    }
    cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
    peak = std::max(peak, sampler.Peak());
  }
  state.counters["cpu_ms"] = cpu / state.iterations() * 1000;
  state.counters["threads"] = peak;
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(Encode)
    ->ArgNames({"dxt", "side", "before"})
    ->ArgsProduct({{1, 5}, {256, 512, 1024}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kDecodeSide = 2048;

// A raster block of random DXT blocks (every mode of both halves), with its size field.
std::vector<std::uint8_t> DxtRaster(TRasterKind kind) {
  const std::size_t bytes = std::size_t(kDecodeSide / 4) * (kDecodeSide / 4) * (kind == TRasterKind::rkDxt1 ? 8 : 16);
  std::vector<std::uint8_t> raster(4 + bytes);
  std::mt19937 random(2);
  for (std::size_t i = 4; i < raster.size(); ++i) raster[i] = static_cast<std::uint8_t>(random());
  const auto size = static_cast<std::uint32_t>(bytes);
  std::memcpy(raster.data(), &size, 4);
  return raster;
}

// The decoder as it was: libsquish's per-block call, each block cut into the picture.
void DecodeAsBefore(const std::uint8_t* blocks, TRasterKind kind, bool alpha, Picture24& picture) {
  const int flags = kind == TRasterKind::rkDxt1 ? squish::kDxt1 : squish::kDxt5;
  const std::size_t blockBytes = kind == TRasterKind::rkDxt1 ? 8 : 16;
  for (int by = 0; by < picture.Height / 4; ++by)
    for (int bx = 0; bx < picture.Width / 4; ++bx, blocks += blockBytes) {
      std::uint8_t rgba[64];
      squish::Decompress(rgba, blocks, flags);
      for (int y = 0; y < 4; ++y) {
        std::uint8_t* out = picture.Row(4 * by + y) + 12 * bx;
        const std::uint8_t* in = rgba + 16 * y;
        for (int x = 0; x < 4; ++x, in += 4, out += 3) {
          if (alpha) {
            out[0] = out[1] = out[2] = in[3];
          } else {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
          }
        }
      }
    }
}

// range(0): DXT1 or DXT5; range(1): the alpha view; range(2): 0 ours, 1 as before, 2 a
// memset of the picture.
void Decode(benchmark::State& state) {
  const TRasterKind kind = state.range(0) == 1 ? TRasterKind::rkDxt1 : TRasterKind::rkDxt5;
  const bool alpha = state.range(1) != 0;
  const std::vector<std::uint8_t> raster = DxtRaster(kind);
  pictorn::TTexture texture;
  texture.Kind = kind;
  texture.Width = texture.Height = kDecodeSide;
  Picture24 picture(kDecodeSide, kDecodeSide);
  for (auto _ : state) {
    switch (state.range(2)) {
      case 0: pictorn::DecodeRasterBlock(raster.data(), raster.size(), texture, alpha, picture); break;
      case 1: DecodeAsBefore(raster.data() + 4, kind, alpha, picture); break;
      default: std::memset(picture.Pixels.data(), static_cast<int>(state.iterations() & 0xFF), picture.Pixels.size());
    }
    benchmark::DoNotOptimize(picture.Pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDecodeSide * kDecodeSide);
}
BENCHMARK(Decode)
    ->ArgNames({"dxt", "alpha", "way"})
    ->ArgsProduct({{1, 5}, {0, 1}, {0, 1}})
    ->Args({1, 0, 2})
    ->Unit(benchmark::kMillisecond);

// The PSNR of the colours (DXT1) decoded from cluster fit (range(1) 0) or iterative
// cluster fit (1), of a photo-like picture (range(0) 0) or a synthetic one of flat
// shapes, hard edges and gradients (1).
void Fit(benchmark::State& state) {
  const int side = 512;
  pictorn::TLevelPicture picture = PhotoLike(side);
  if (state.range(0) == 1)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        std::uint8_t* c = picture.Colour.Row(y) + 3 * x;
        const bool ring = (x / 37 + y / 23) % 3 == 0;
        c[0] = static_cast<std::uint8_t>(ring ? 240 : x / 2);
        c[1] = static_cast<std::uint8_t>(ring ? 30 : (x ^ y) & 0xC0);
        c[2] = static_cast<std::uint8_t>(ring ? 60 : y / 2);
      }
  std::vector<std::uint8_t> rgba = Rgba(picture);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const int flags = squish::kDxt1 | (state.range(1) ? squish::kColourIterativeClusterFit : squish::kColourClusterFit);
  std::vector<std::uint8_t> blocks(std::size_t(squish::GetStorageRequirements(side, side, flags)));
  std::vector<std::uint8_t> back(rgba.size());
  for (auto _ : state) {
    squish::CompressImage(rgba.data(), side, side, blocks.data(), flags);
    benchmark::DoNotOptimize(blocks.data());
  }
  squish::DecompressImage(back.data(), side, side, blocks.data(), flags);
  double error = 0;
  for (std::size_t i = 0; i < rgba.size(); ++i)
    if (i % 4 != 3) error += (double(rgba[i]) - back[i]) * (double(rgba[i]) - back[i]);
  state.counters["psnr_db"] = 10 * std::log10(255.0 * 255.0 / (error / (rgba.size() / 4 * 3)));
}
BENCHMARK(Fit)->ArgNames({"synthetic", "iterative"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
