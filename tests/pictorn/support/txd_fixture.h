// Helpers of Pictorn's tests: a scratch folder removed at the end of each test, and
// small dictionaries built in code.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pictorn/dictionary/txd_builder.h"

namespace pictorn::test {

// Owns one folder with a unique name and deletes it with its contents when the object goes.
// Copying is barred because two owners would delete the same folder.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and
    // afterwards holds the folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "pictorn-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal in ignored instead of throwing out of the
    // destructor. An empty path means no folder was made.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = File(name);
    // The stream is closed when the function returns, so the caller can open the file at once.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::string Write(const std::string& name, const TxdBuilder& txd) const { return Write(name, txd.Build()); }

 private:
  std::string path_;
};

// Bytes 0, 1, 2, ... wrapping at 256, for rasters whose content only has to be known.
inline std::vector<std::uint8_t> Ramp(std::size_t n, int start = 0) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(start + static_cast<int>(i));
  return out;
}

// A palette whose entry i is (i, 255 - i, i / 2, 255 - i / 2).
inline std::vector<std::uint8_t> TestPalette() {
  std::vector<std::uint8_t> p(1024);
  for (int i = 0; i < 256; ++i) {
    p[4 * i] = static_cast<std::uint8_t>(i);
    // Entry 10, for example, is (10, 245, 5, 250).
    p[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    p[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
    p[4 * i + 3] = static_cast<std::uint8_t>(255 - i / 2);
  }
  return p;
}

// Pixel i holds index i modulo 256, so a 4 x 4 texture uses palette entries 0 to 15.
inline TxdTexture Pal8(const std::string& name, int w, int h) {
  return Palette8Texture(name, w, h, TestPalette(), Ramp(static_cast<std::size_t>(w) * h));
}
// The ramp starts at 7, which makes the first pixel's bytes 7, 8, 9 and 10.
inline TxdTexture Rgba32(const std::string& name, int w, int h) {
  return Bgra32Texture(name, w, h, Ramp(static_cast<std::size_t>(w) * h * 4, 7));
}
inline TxdTexture Rgb16(const std::string& name, int w, int h, std::uint32_t format = raster_format::k565) {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(w) * h);
  // Keeps the low 16 bits of the product: 0, 0x79B1, 0xF362 and so on. The multiplier is odd, so
  // the first 65536 pixels all differ.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint16_t>(i * 2654435761u);
  return Texture16(name, w, h, format, px);
}
inline TxdTexture Mipmapped(const std::string& name, int w, int h) {
  return MipmappedTexture(name, w, h, Ramp(static_cast<std::size_t>(w) * h * 4));
}

}  // namespace pictorn::test
