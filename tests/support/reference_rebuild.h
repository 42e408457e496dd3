// The palette rebuilding written as plainly as it can be: a linear search of the
// working palette for every pixel, in two passes. The fast rebuilding must give
// exactly its palette and indices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pictorn/dictionary/picture.h"

namespace picture_test {

struct ReferencePalette {
  std::vector<std::array<std::uint8_t, 4>> entries;
  std::vector<std::uint8_t> indices;
};

inline std::optional<ReferencePalette> ReferenceRebuild(const std::uint8_t* oldPalette, const std::uint8_t* oldIndices,
                                                       const pictorn::Picture24& picture, bool alpha) {
  const std::size_t pixels = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
  auto wanted = [&](std::size_t p) {
    const std::uint8_t* old = oldPalette + 4 * oldIndices[p];
    const std::uint8_t* rgb = picture.Pixels.data() + 3 * p;
    if (alpha) return std::array<std::uint8_t, 4>{old[0], old[1], old[2], static_cast<std::uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3)};
    return std::array<std::uint8_t, 4>{rgb[0], rgb[1], rgb[2], old[3]};
  };
  ReferencePalette out;
  for (std::size_t p = 0; p < pixels; ++p) {
    auto entry = wanted(p);
    bool found = false;
    for (const auto& e : out.entries) found = found || e == entry;
    if (!found) {
      if (out.entries.size() == 256) return std::nullopt;
      out.entries.push_back(entry);
    }
  }
  for (std::size_t p = 0; p < pixels; ++p) {
    auto entry = wanted(p);
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < out.entries.size(); ++i)
      if (out.entries[i] == entry) {
        index = static_cast<std::uint8_t>(i);
        break;
      }
    out.indices.push_back(index);
  }
  return out;
}

}  // namespace picture_test
