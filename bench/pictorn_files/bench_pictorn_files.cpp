// PNG encoding at the writer's compression level against libpng's default and the
// levels around it (time, and the bytes written as a counter); export-all of a
// 5,000-texture dictionary to PNG and to BMP against copying the files it wrote, one by
// one as cp does; import-all of 250 to 1,000 textures, to show its time proportional to
// their count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pictorn/dictionary/export_all.h"
#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/txd_builder.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/process.h"

namespace {

namespace fs = std::filesystem;
using pictorn::Picture24;

std::string BenchFolder() {
  static const std::string folder = [] {
    auto path = fs::temp_directory_path() / ("pictorn_files_bench_" + std::to_string(platform::ProcessId()));
    fs::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

// A picture like a game texture: smooth shading over a few large shapes, with a little
// grain, so that it compresses as real textures do (noise would not compress at all,
// flat colour all but completely).
Picture24 TextureLike(int width, int height, std::uint32_t seed, int grainSize = 6) {
  Picture24 p(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(-grainSize, grainSize);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = p.Row(y) + 3 * x;
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const int base[3] = {static_cast<int>(120 + 80 * std::sin(6 * u + 2 * v)),
                           static_cast<int>(100 + 60 * std::cos(4 * v - 3 * u)),
                           static_cast<int>(90 + 40 * std::sin(9 * u * v))};
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(random), 0, 255));
    }
  return p;
}

// range(0) the level, range(1) the grain of the picture (6: a photographed texture, 1:
// a painted one).
void BM_PngEncode(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0)), grain = static_cast<int>(state.range(1));
  const Picture24 colour = TextureLike(512, 512, 1, grain), alpha = TextureLike(512, 512, 2, grain);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = pictorn::EncodePng(colour, &alpha, level);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(level < 0 ? "libpng default" : level == pictorn::kPngCompressionLevel ? "chosen" : "");
}
BENCHMARK(BM_PngEncode)
    ->ArgsProduct({{pictorn::kPngCompressionLevel, -1, 1, 2, 3, 5, 9}, {6, 1}})
    ->Unit(benchmark::kMillisecond);

// A dictionary of count 32-bit textures of 32 x 32 texture-like pixels with alpha.
const std::string& Dictionary(int count) {
  static std::map<int, std::string> made;
  auto found = made.find(count);
  if (found != made.end()) return found->second;
  pictorn::TxdBuilder txd;
  for (int i = 0; i < count; ++i) {
    const Picture24 p = TextureLike(32, 32, static_cast<std::uint32_t>(i));
    std::vector<std::uint8_t> bgra(32 * 32 * 4);
    for (std::size_t k = 0; k < 32 * 32; ++k) {
      bgra[4 * k] = p.Pixels[3 * k + 2];
      bgra[4 * k + 1] = p.Pixels[3 * k + 1];
      bgra[4 * k + 2] = p.Pixels[3 * k];
      bgra[4 * k + 3] = static_cast<std::uint8_t>(255 - p.Pixels[3 * k]);
    }
    txd.Add(pictorn::Bgra32Texture("tex" + std::to_string(i), 32, 32, bgra));
  }
  const std::string path = BenchFolder() + "textures" + std::to_string(count) + ".txd";
  txd.WriteTo(path);
  return made.emplace(count, path).first->second;
}

pictorn::TDictionary Opened(const std::string& path) {
  pictorn::TDictionary d;
  pictorn::SetDictionaryFile(d, path);
  pictorn::ReadDictionary(d);
  return d;
}

void BM_ExportAll(benchmark::State& state, pictorn::PictureFormat format) {
  const pictorn::TDictionary d = Opened(Dictionary(5000));
  const std::string folder = BenchFolder() + "export" + pictorn::PictureExtension(format);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const pictorn::TExportAllReport report = pictorn::ExportAll(d, folder, format, false, true);
    benchmark::DoNotOptimize(report.Written.size());
  }
  for (const auto& entry : fs::directory_iterator(folder)) bytes += static_cast<std::int64_t>(entry.file_size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_ExportAll, png, pictorn::PictureFormat::kPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ExportAll, bmp, pictorn::PictureFormat::kBmp)->Unit(benchmark::kMillisecond)->Iterations(3);

// The files an export-all wrote, copied one by one into another folder: the bytes the
// export writes, without decoding or encoding anything.
void BM_CopyExported(benchmark::State& state, pictorn::PictureFormat format) {
  const pictorn::TDictionary d = Opened(Dictionary(5000));
  const std::string folder = BenchFolder() + "export" + pictorn::PictureExtension(format);
  pictorn::ExportAll(d, folder, format, false, true);
  const std::string copies = folder + ".copy";
  fs::create_directories(copies);
  for (auto _ : state)
    for (const auto& entry : fs::directory_iterator(folder))
      fs::copy_file(entry.path(), copies / entry.path().filename(), fs::copy_options::overwrite_existing);
}
BENCHMARK_CAPTURE(BM_CopyExported, png, pictorn::PictureFormat::kPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyExported, bmp, pictorn::PictureFormat::kBmp)->Unit(benchmark::kMillisecond)->Iterations(3);

// Import-all of count PNG files back into their textures.
void BM_ImportAll(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = Dictionary(count);
  const pictorn::TDictionary d = Opened(path);
  const std::string folder = BenchFolder() + "import" + std::to_string(count);
  pictorn::ExportAll(d, folder, pictorn::PictureFormat::kPng, false, true);
  for (auto _ : state) {
    const pictorn::TImportAllReport report = pictorn::ImportAll(d, folder, false);
    if (static_cast<int>(report.Imported.size()) != count) state.SkipWithError("not every texture imported");
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_ImportAll)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

}  // namespace
