#include "pictorn/dictionary/scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pictorn {
namespace {

// The source pixels covering one target pixel along one axis, with their weights.
// With source length s and target length t, source pixel i spans [i·t, (i+1)·t) and
// target pixel j spans [j·s, (j+1)·s) on a common scale, so the weights of one target
// pixel add up to s.
struct Span {
  int first = 0;
  std::vector<std::uint32_t> weights;
};

std::vector<Span> Spans(int source, int target) {
  std::vector<Span> spans(static_cast<std::size_t>(target));
  const std::int64_t s = source, t = target;
  for (std::int64_t j = 0; j < t; ++j) {
    const std::int64_t begin = j * s, end = (j + 1) * s;
    Span& span = spans[static_cast<std::size_t>(j)];
    span.first = static_cast<int>(begin / t);
    for (std::int64_t i = span.first; i * t < end; ++i) {
      std::int64_t overlap = std::min(end, (i + 1) * t) - std::max(begin, i * t);
      span.weights.push_back(static_cast<std::uint32_t>(overlap));
    }
  }
  return spans;
}

}  // namespace

Picture24 ScalePicture(const Picture24& source, int width, int height) {
  Picture24 target(width, height);
  if (source.Width == width && source.Height == height) {
    target.Pixels = source.Pixels;
    return target;
  }
  if (source.Width <= 0 || source.Height <= 0 || width <= 0 || height <= 0) return target;

  // Across: a source row becomes width sums of weight × value. Consecutive target rows
  // share at most one source row, so two rows of sums are kept.
  const std::vector<Span> across = Spans(source.Width, width);
  const std::vector<Span> down = Spans(source.Height, height);
  const std::size_t rowSums = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint64_t> cache[2] = {std::vector<std::uint64_t>(rowSums), std::vector<std::uint64_t>(rowSums)};
  int cached[2] = {-1, -1};
  int nextSlot = 0;
  auto sumsOfRow = [&](int sy) -> const std::uint64_t* {
    for (int k = 0; k < 2; ++k)
      if (cached[k] == sy) return cache[k].data();
    const int slot = nextSlot;
    nextSlot ^= 1;
    cached[slot] = sy;
    const std::uint8_t* in = source.Row(sy);
    std::uint64_t* out = cache[slot].data();
    for (int x = 0; x < width; ++x) {
      const Span& span = across[static_cast<std::size_t>(x)];
      std::uint64_t r = 0, g = 0, b = 0;
      const std::uint8_t* p = in + 3 * static_cast<std::size_t>(span.first);
      for (std::uint32_t w : span.weights) {
        r += std::uint64_t{w} * p[0];
        g += std::uint64_t{w} * p[1];
        b += std::uint64_t{w} * p[2];
        p += 3;
      }
      out[3 * x] = r, out[3 * x + 1] = g, out[3 * x + 2] = b;
    }
    return out;
  };
  // Down: the weighted sums of the rows, divided by the whole area with rounding.
  const std::uint64_t area = std::uint64_t(source.Width) * std::uint64_t(source.Height);
  std::vector<std::uint64_t> sums(rowSums);
  for (int y = 0; y < height; ++y) {
    const Span& span = down[static_cast<std::size_t>(y)];
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      const std::uint64_t w = span.weights[k];
      const std::uint64_t* in = sumsOfRow(span.first + static_cast<int>(k));
      for (std::size_t i = 0; i < rowSums; ++i) sums[i] += w * in[i];
    }
    std::uint8_t* out = target.Row(y);
    for (std::size_t i = 0; i < rowSums; ++i) out[i] = static_cast<std::uint8_t>((sums[i] + area / 2) / area);
  }
  return target;
}

}  // namespace pictorn
