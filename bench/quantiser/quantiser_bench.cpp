// The palette quantiser at the speeds the import could use, as the import runs it (one
// thread, 256 colours, full dithering): the time and the PSNR of the remapped picture,
// for a photo-like picture and a synthetic one of flat shapes, hard edges and gradients.
#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#if GTA_QUANTISER_OPENMP
#include <omp.h>
#endif

namespace {

// Draws one opaque RGBA picture, then repeatedly reduces it to a palette with libimagequant and
// measures how far the remapped pixels lie from the source. The picture and the index buffer are
// made once, before the loop. Each iteration creates and destroys its own quantiser objects, and
// the last one's PSNR becomes the counter.
constexpr int kSide = 512;

std::vector<std::uint8_t> Picture(bool synthetic) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> rgba(std::size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * kSide + x) * 4];
      const double u = double(x) / kSide, v = double(y) / kSide;
      if (synthetic) {
        // Integer division makes 37 x 23 blocks, and every third diagonal of them is flat colour:
        // x = 0, y = 0 gives 0, inside; x = 37, y = 0 gives 1, outside.
        const bool ring = (x / 37 + y / 23) % 3 == 0;
        p[0] = static_cast<std::uint8_t>(ring ? 240 : x / 2);
        // Masking leaves only 0, 64, 128 or 192, so green jumps at multiples of 64.
        p[1] = static_cast<std::uint8_t>(ring ? 30 : (x ^ y) & 0xC0);
        p[2] = static_cast<std::uint8_t>(ring ? 60 : y / 2);
      } else {
        const double shade[3] = {128 + 100 * std::sin(6 * u + 2 * v), 128 + 90 * std::cos(5 * v - 3 * u * v),
                                 128 + 80 * std::sin(9 * u * v + 1)};
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<std::uint8_t>(std::clamp(shade[k] + int(random() % 9) - 4.0, 0.0, 255.0));
      }
      p[3] = 255;
    }
  return rgba;
}

// range(0): the speed; range(1): 1 for the synthetic picture.
void Quantise(benchmark::State& state) {
#if GTA_QUANTISER_OPENMP
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
#endif
  const std::vector<std::uint8_t> rgba = Picture(state.range(1) != 0);
  std::vector<std::uint8_t> indices(std::size_t(kSide) * kSide);
  double psnr = 0;
  for (auto _ : state) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, static_cast<int>(state.range(0)));
    // The image refers to rgba without copying it, so the buffer must outlive it.
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), kSide, kSide, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) std::abort();
    liq_set_dithering_level(result, 1.0f);
    liq_write_remapped_image(result, image, indices.data(), indices.size());
    // Read after remapping, which may adjust the palette; the result owns it, so it must be used
    // before liq_result_destroy.
    const liq_palette* palette = liq_get_palette(result);
    double error = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const liq_color c = palette->entries[indices[i]];
      const double d[3] = {double(c.r) - rgba[4 * i], double(c.g) - rgba[4 * i + 1], double(c.b) - rgba[4 * i + 2]};
      error += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    // Mean squared error over three channels, alpha left out: an error of 5 everywhere gives 25,
    // about 34.2 dB.
    psnr = 10 * std::log10(255.0 * 255.0 / (error / (indices.size() * 3)));
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
  }
  state.counters["psnr_db"] = psnr;
#if GTA_QUANTISER_OPENMP
  omp_set_num_threads(before);
#endif
}
BENCHMARK(Quantise)->ArgNames({"speed", "synthetic"})->ArgsProduct({{7, 10}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
