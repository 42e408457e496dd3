// Import of a 1024 × 1024 picture into an 8-bit texture, without and with the reduction
// to 236 colours, with the palette rebuilding and the libjpeg round trip measured apart;
// export of a 2048 × 2048 texture against writing the same number of bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/colour_reduce.h"
#include "pictorn/dictionary/palette.h"
#include "pictorn/dictionary/texture_io.h"
#include "platform/core/file.h"

namespace {

using pictorn::Picture24;

std::string BenchFolder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("pictorn_picture_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  platform::File file(path, platform::OpenMode::kCreate);
  file.Write(bytes.data(), bytes.size());
  file.Close();
}

// A one-texture dictionary: 28 header bytes, the 112-byte record up to the raster, the
// raster block, the closing header.
pictorn::TTexture WriteDictionary(const std::string& path, int width, int height, bool palette8,
                                  const std::vector<std::uint8_t>& raster) {
  std::vector<std::uint8_t> bytes(28 + 112, 0);
  bytes[24] = 1;
  std::copy_n("bench", 5, bytes.begin() + 28 + 32);  // the name the texture record holds
  bytes[28 + 104] = static_cast<std::uint8_t>(width), bytes[28 + 105] = static_cast<std::uint8_t>(width >> 8);
  bytes[28 + 106] = static_cast<std::uint8_t>(height), bytes[28 + 107] = static_cast<std::uint8_t>(height >> 8);
  bytes[28 + 108] = palette8 ? 8 : 32, bytes[28 + 109] = 1, bytes[28 + 110] = 4;
  bytes.insert(bytes.end(), raster.begin(), raster.end());
  bytes.resize(bytes.size() + 12, 0);
  WriteBytes(path, bytes);
  pictorn::TTexture texture;
  texture.Name = "bench";
  texture.Width = width;
  texture.Height = height;
  texture.Kind = palette8 ? pictorn::TRasterKind::rkPalette8 : pictorn::TRasterKind::rk32Bit;
  texture.RasterOffset = 28 + 112;
  return texture;
}

std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

constexpr int kImportSize = 1024;

// 8-bit texture: a palette of opaque entries, random indices.
std::vector<std::uint8_t> PaletteRaster(int width, int height) {
  std::vector<std::uint8_t> raster = Noise(1024 + 4 + std::size_t(width) * height, 1);
  for (int i = 0; i < 256; ++i) raster[4 * i + 3] = 255;
  return raster;
}

// A picture of at most 200 colours (no reduction) or of random colours (reduction).
Picture24 ImportPicture(bool manyColours) {
  Picture24 picture(kImportSize, kImportSize);
  std::vector<std::uint8_t> noise = Noise(picture.Pixels.size(), 2);
  if (manyColours) {
    picture.Pixels = noise;
  } else {
    for (std::size_t p = 0; p < picture.Pixels.size() / 3; ++p) {
      const std::uint8_t c = noise[p] % 200;
      picture.Pixels[3 * p] = c, picture.Pixels[3 * p + 1] = static_cast<std::uint8_t>(255 - c);
      picture.Pixels[3 * p + 2] = static_cast<std::uint8_t>(c / 2);
    }
  }
  return picture;
}

void ImportInto8Bit(benchmark::State& state, bool manyColours) {
  const std::string dict = BenchFolder() + "import.txd", bmp = BenchFolder() + "import.bmp";
  const std::vector<std::uint8_t> raster = PaletteRaster(kImportSize, kImportSize);
  pictorn::TTexture texture = WriteDictionary(dict, kImportSize, kImportSize, true, raster);
  pictorn::WriteBmpFile(bmp, ImportPicture(manyColours));
  for (auto _ : state) {
    if (pictorn::ImportTexture(dict, texture, bmp, false) != pictorn::TransferResult::kDone)
      state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations() * kImportSize * kImportSize);
}

void BM_Import1024Into8BitWithoutReduction(benchmark::State& state) { ImportInto8Bit(state, false); }
void BM_Import1024Into8BitWithReduction(benchmark::State& state) { ImportInto8Bit(state, true); }

// The rebuilding alone, on the picture as it reaches it.
void BM_RebuildPalette1024(benchmark::State& state) {
  const bool reduced = state.range(0) != 0;
  const std::vector<std::uint8_t> raster = PaletteRaster(kImportSize, kImportSize);
  Picture24 picture = ImportPicture(reduced);
  if (reduced) pictorn::ConvertTo256Colours(picture);
  pictorn::RebuiltPalette out;
  for (auto _ : state) {
    bool ok = pictorn::RebuildPalette(raster.data(), raster.data() + 1028, picture, false, out);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * kImportSize * kImportSize);
}

// The overflowing first pass that precedes a reduction: it stops at the 257th entry.
void BM_RebuildPaletteOverflow1024(benchmark::State& state) {
  const std::vector<std::uint8_t> raster = PaletteRaster(kImportSize, kImportSize);
  Picture24 picture = ImportPicture(true);
  pictorn::RebuiltPalette out;
  for (auto _ : state) benchmark::DoNotOptimize(pictorn::RebuildPalette(raster.data(), raster.data() + 1028, picture, false, out));
}

// The libjpeg round trip alone.
void BM_ConvertTo256Colours1024(benchmark::State& state) {
  const Picture24 source = ImportPicture(true);
  for (auto _ : state) {
    state.PauseTiming();
    Picture24 picture = source;
    state.ResumeTiming();
    pictorn::ConvertTo256Colours(picture);
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kImportSize * kImportSize);
}

constexpr int kExportSize = 2048;

void BM_Export2048(benchmark::State& state) {
  const bool palette8 = state.range(0) != 0;
  const std::string dict = BenchFolder() + "export.txd", out = BenchFolder() + "export.bmp";
  const std::size_t pixels = std::size_t(kExportSize) * kExportSize;
  pictorn::TTexture texture = WriteDictionary(dict, kExportSize, kExportSize, palette8,
                                              palette8 ? PaletteRaster(kExportSize, kExportSize) : Noise(4 + 4 * pixels, 3));
  for (auto _ : state) {
    if (pictorn::ExportTexture(dict, texture, false, out) != pictorn::TransferResult::kDone) state.SkipWithError("refused");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(54 + 3 * pixels));
}

// Writing a file of the exported BMP's length from memory.
void BM_WriteSameBytes2048(benchmark::State& state) {
  const std::string out = BenchFolder() + "plain.bin";
  const std::vector<std::uint8_t> bytes = Noise(54 + 3 * std::size_t(kExportSize) * kExportSize, 4);
  for (auto _ : state) WriteBytes(out, bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(BM_Import1024Into8BitWithoutReduction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import1024Into8BitWithReduction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildPalette1024)->Arg(0)->Arg(1)->ArgName("reduced")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildPaletteOverflow1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertTo256Colours1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export2048)->Arg(0)->Arg(1)->ArgName("palette8")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytes2048)->Unit(benchmark::kMillisecond);

}  // namespace
