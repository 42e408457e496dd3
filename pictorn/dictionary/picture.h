// The 24-bit picture textures are decoded into and imported from: 8 bits each of red,
// green and blue, row 0 at the top, rows packed without padding.
#pragma once

#include <cstdint>
#include <vector>

namespace pictorn {

struct Picture24 {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // Width * Height * 3 bytes: R, G, B

  Picture24() = default;
  Picture24(int width, int height)
      : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

  std::uint8_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) * 3; }
  const std::uint8_t* Row(int y) const {
    return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) * 3;
  }
  bool operator==(const Picture24&) const = default;
};

}  // namespace pictorn
