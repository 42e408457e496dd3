// Import of a 1024 × 1024 picture into an 8-bit texture, without and with the reduction
// to 236 colours, with the palette rebuilding and the libjpeg round trip measured apart;
// import of a 1024 × 1024 picture into a DXT1 texture with all its levels, a 4-bit
// palette texture and a mipmapped 8-bit palette texture, with the encoding measured
// apart; the palette quantiser on its library's threads and on one; export of a
// 2048 × 2048 texture against writing the same number of bytes.
#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/colour_reduce.h"
#include "pictorn/dictionary/encode.h"
#include "pictorn/dictionary/palette.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_builder.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/file.h"
#include "platform/core/process.h"

#if GTA_QUANTISER_OPENMP
#include <omp.h>
#endif

namespace {

using pictorn::Picture24;

std::string BenchFolder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("pictorn_picture_bench_" + std::to_string(platform::ProcessId()));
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

// A one-texture dictionary holding the texture, and the index the reader makes of it.
pictorn::TTexture WriteDictionary(const std::string& path, pictorn::TxdTexture texture) {
  pictorn::TxdBuilder txd;
  txd.Add(std::move(texture));
  txd.WriteTo(path);
  pictorn::TDictionary dictionary;
  pictorn::SetDictionaryFile(dictionary, path);
  pictorn::ReadDictionary(dictionary);
  return dictionary.Textures.at(0);
}

std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

constexpr int kImportSize = 1024;

// 8-bit texture: a palette of opaque entries, random indices; the raster block is the
// palette, the size field and the indices.
std::vector<std::uint8_t> PaletteRaster(int width, int height) {
  std::vector<std::uint8_t> raster = Noise(1024 + 4 + std::size_t(width) * height, 1);
  for (int i = 0; i < 256; ++i) raster[4 * i + 3] = 255;
  return raster;
}
pictorn::TxdTexture PaletteTexture(int width, int height) {
  const std::vector<std::uint8_t> raster = PaletteRaster(width, height);
  return pictorn::Palette8Texture("bench", width, height, {raster.begin(), raster.begin() + 1024},
                                  {raster.begin() + 1028, raster.end()});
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
  const pictorn::TTexture texture = WriteDictionary(dict, PaletteTexture(kImportSize, kImportSize));
  pictorn::WriteBmpFile(bmp, ImportPicture(manyColours));
  for (auto _ : state) {
    if (pictorn::ImportTexture(pictorn::TDictionary{.FileName = dict}, texture, {.BmpPath = bmp}) !=
        pictorn::TransferResult::kDone)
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

// A picture as textures mostly are: smooth shading with a little noise.
Picture24 TexturePicture(int width, int height) {
  Picture24 picture(width, height);
  std::vector<std::uint8_t> noise = Noise(picture.Pixels.size(), 5);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = picture.Row(y) + 3 * x;
      const std::uint8_t* n = &noise[3 * (static_cast<std::size_t>(y) * width + x)];
      px[0] = static_cast<std::uint8_t>((x * 200) / width + n[0] % 24);
      px[1] = static_cast<std::uint8_t>((y * 200) / height + n[1] % 24);
      px[2] = static_cast<std::uint8_t>(((x + y) * 100) / (width + height) + n[2] % 24);
    }
  return picture;
}

// The textures of the layout imports, 1024 x 1024: 0 DXT1 with all its levels, 1 a
// 4-bit palette, 2 an 8-bit palette with all its levels.
pictorn::TxdTexture LayoutTexture(int layout) {
  const int side = kImportSize;
  pictorn::TxdTexture t;
  if (layout == 1) {
    t = pictorn::Palette4Texture("bench", side, side, Noise(128, 6), std::vector<std::uint8_t>(std::size_t(side) * side));
    return t;
  }
  t = layout == 0 ? pictorn::DxtTexture("bench", side, side, 1, std::vector<std::uint8_t>(std::size_t(side) * side / 2))
                  : PaletteTexture(side, side);
  for (int w = side / 2; w >= 1; w /= 2)
    t.levels.emplace_back(layout == 0 ? std::size_t(std::max(1, w / 4)) * std::max(1, w / 4) * 8 : std::size_t(w) * w);
  t.mipLevels = static_cast<std::uint8_t>(t.levels.size());
  t.rasterFormat |= pictorn::raster_format::kMipmaps;
  return t;
}

void BM_ImportLayout1024(benchmark::State& state) {
  const std::string dict = BenchFolder() + "layout.txd", bmp = BenchFolder() + "layout.bmp";
  const pictorn::TTexture texture = WriteDictionary(dict, LayoutTexture(static_cast<int>(state.range(0))));
  pictorn::WriteBmpFile(bmp, TexturePicture(kImportSize, kImportSize));
  for (auto _ : state) {
    if (pictorn::ImportTexture(pictorn::TDictionary{.FileName = dict}, texture, {.BmpPath = bmp}) !=
        pictorn::TransferResult::kDone)
      state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations() * kImportSize * kImportSize);
}

// The encoding alone: the mip chain and every level in the layout.
void BM_EncodeLayout1024(benchmark::State& state) {
  const std::string dict = BenchFolder() + "layout.txd";
  const pictorn::TTexture texture = WriteDictionary(dict, LayoutTexture(static_cast<int>(state.range(0))));
  Picture24 alpha(kImportSize, kImportSize);
  std::fill(alpha.Pixels.begin(), alpha.Pixels.end(), 255);
  const pictorn::TLevelPicture first{TexturePicture(kImportSize, kImportSize), alpha};
  for (auto _ : state) {
    const pictorn::TEncodedRaster encoded = pictorn::EncodeRaster(texture, pictorn::MipChain(first, texture.MipLevels));
    benchmark::DoNotOptimize(encoded.Levels.data());
  }
  state.SetItemsProcessed(state.iterations() * kImportSize * kImportSize);
}

// libimagequant alone, with the encoder's settings (16 colours, speed 7, full
// dithering), on the library's OpenMP threads as it would run by itself (threads 0: as
// many as the machine has) or on one, as the encoder runs it so that its palettes do
// not depend on the machine: what one thread costs.
void BM_QuantiserThreads1024(benchmark::State& state) {
#if GTA_QUANTISER_OPENMP
  const int before = omp_get_max_threads();
  omp_set_num_threads(state.range(0) > 0 ? static_cast<int>(state.range(0)) : omp_get_num_procs());
#else
  if (state.range(0) != 1) return state.SkipWithError("the library has no threads here");
#endif
  const Picture24 picture = TexturePicture(kImportSize, kImportSize);
  std::vector<std::uint8_t> rgba(std::size_t(kImportSize) * kImportSize * 4, 255);
  for (std::size_t p = 0; p < rgba.size() / 4; ++p) std::copy_n(&picture.Pixels[3 * p], 3, &rgba[4 * p]);
  std::vector<std::uint8_t> indices(std::size_t(kImportSize) * kImportSize);
  for (auto _ : state) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 16);
    liq_set_speed(attr, 7);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), kImportSize, kImportSize, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
      state.SkipWithError("quantisation failed");
    } else {
      liq_set_dithering_level(result, 1.0f);
      liq_write_remapped_image(result, image, indices.data(), indices.size());
      liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kImportSize * kImportSize);
#if GTA_QUANTISER_OPENMP
  omp_set_num_threads(before);
#endif
}

constexpr int kExportSize = 2048;

void BM_Export2048(benchmark::State& state) {
  const bool palette8 = state.range(0) != 0;
  const std::string dict = BenchFolder() + "export.txd", out = BenchFolder() + "export.bmp";
  const std::size_t pixels = std::size_t(kExportSize) * kExportSize;
  const pictorn::TTexture texture =
      WriteDictionary(dict, palette8 ? PaletteTexture(kExportSize, kExportSize)
                                     : pictorn::Bgra32Texture("bench", kExportSize, kExportSize, Noise(4 * pixels, 3)));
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
BENCHMARK(BM_ImportLayout1024)->ArgName("layout")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLayout1024)->ArgName("layout")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiserThreads1024)->ArgName("threads")->Arg(0)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export2048)->Arg(0)->Arg(1)->ArgName("palette8")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytes2048)->Unit(benchmark::kMillisecond);

}  // namespace
