// make-pictorn-sample DIR: writes DIR/sample.txd, a small dictionary of textures drawn
// here in code: 8-bit palette bricks, 32-bit sky and wood, 16-bit grass, sign and glass
// in three pixel layouts, a name that fills its whole field, a mipmapped texture between
// ordinary ones, a 4-bit palette with extension data, DXT1 and DXT5, and grey levels.
// With --every-layout also DIR/layouts.txd, of every other layout an import takes (the
// Windows tools are compared with the Linux tools on both).
#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <squish.h>

#include "pictorn/dictionary/txd_builder.h"

using pictorn::TxdBuilder;
namespace rf = pictorn::raster_format;

namespace {

// Smooth value noise in [0, 1] on a lattice of the given cell size.
double Hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double x, double y, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Hash(x0, y0, seed), b = Hash(x0 + 1, y0, seed);
  const double c = Hash(x0, y0 + 1, seed), d = Hash(x0 + 1, y0 + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double Fractal(double x, double y, int seed, int octaves = 4) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * Noise(x, y, seed + o);
    total += amplitude;
    x *= 2;
    y *= 2;
    amplitude /= 2;
  }
  return sum / total;
}

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Brick wall on a palette: entries 0-191 brick shades, 192-255 mortar shades.
pictorn::TxdTexture Bricks(const std::string& name, int w, int h) {
  std::vector<std::uint8_t> palette(1024);
  for (int i = 0; i < 192; ++i) {
    const double t = i / 191.0;
    palette[4 * i + 0] = Clamp(110 + 90 * t);
    palette[4 * i + 1] = Clamp(38 + 50 * t);
    palette[4 * i + 2] = Clamp(28 + 36 * t);
    palette[4 * i + 3] = 255;
  }
  for (int i = 192; i < 256; ++i) {
    const double t = (i - 192) / 63.0;
    palette[4 * i + 0] = palette[4 * i + 1] = Clamp(150 + 60 * t);
    palette[4 * i + 2] = Clamp(140 + 55 * t);
    palette[4 * i + 3] = 255;
  }
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
  const int brick_h = 16, brick_w = 32;
  for (int y = 0; y < h; ++y) {
    const int row = y / brick_h;
    const int shift = (row % 2) * brick_w / 2;
    for (int x = 0; x < w; ++x) {
      const int bx = (x + shift) % brick_w, by = y % brick_h;
      const bool mortar = bx < 2 || by < 2;
      const double n = Fractal(x / 6.0, y / 6.0, 7);
      std::uint8_t index;
      if (mortar) {
        index = static_cast<std::uint8_t>(192 + std::min(63.0, n * 63));
      } else {
        const double tone = Hash((x + shift) / brick_w, row, 3) * 0.5 + n * 0.5;
        index = static_cast<std::uint8_t>(std::min(191.0, tone * 191));
      }
      indices[static_cast<std::size_t>(y) * w + x] = index;
    }
  }
  return pictorn::Palette8Texture(name, w, h, std::move(palette), std::move(indices));
}

std::vector<std::uint8_t> SkyBgra(int w, int h) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double t = static_cast<double>(y) / std::max(1, h - 1);
      const double cloud = std::clamp((Fractal(x / 24.0, y / 12.0, 11, 5) - 0.45) * 3.0, 0.0, 1.0);
      const double r = 60 + 100 * t, g = 120 + 80 * t, b = 220 + 30 * t;
      std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = Clamp(b + (250 - b) * cloud);
      p[1] = Clamp(g + (250 - g) * cloud);
      p[2] = Clamp(r + (250 - r) * cloud);
      p[3] = 255;
    }
  return bgra;
}

// Wood planks with a knot pattern; alpha fades the top edge out.
std::vector<std::uint8_t> WoodBgra(int w, int h) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int plank = x / 16;
      const double grain = std::sin((y / 3.0) + Fractal(x / 8.0, y / 32.0, plank + 20) * 8.0) * 0.5 + 0.5;
      const double edge = (x % 16 == 0) ? 0.55 : 1.0;
      const double v = (0.65 + 0.35 * grain) * edge;
      std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = Clamp(40 * v);
      p[1] = Clamp(95 * v);
      p[2] = Clamp(160 * v);
      p[3] = Clamp(255.0 * std::min(1.0, y / (h / 4.0)));
    }
  return bgra;
}

// A tree top: a green blob on transparent black, for the mipmapped texture.
std::vector<std::uint8_t> TreeBgra(int w, int h) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const double n = Fractal(x / 5.0, y / 5.0, 31);
      const bool leaf = dx * dx + dy * dy < 0.55 + 0.4 * n;
      std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = Clamp(leaf ? 30 * n : 0);
      p[1] = Clamp(leaf ? 90 + 100 * n : 0);
      p[2] = Clamp(leaf ? 25 + 40 * n : 0);
      p[3] = leaf ? 255 : 0;
    }
  return bgra;
}

std::uint16_t Pack565(double r, double g, double b) {
  return static_cast<std::uint16_t>((Clamp(r) >> 3) << 11 | (Clamp(g) >> 2) << 5 | (Clamp(b) >> 3));
}

std::vector<std::uint16_t> Grass565(int w, int h) {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double n = Fractal(x / 4.0, y / 4.0, 5), blade = Hash(x, y / 3, 9);
      px[static_cast<std::size_t>(y) * w + x] = Pack565(40 + 50 * n, 110 + 90 * n * (0.7 + 0.3 * blade), 30 + 20 * n);
    }
  return px;
}

// A round "no entry" sign in 1555: opaque inside the disc, transparent outside.
std::vector<std::uint16_t> Sign1555(int w, int h) {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      const double d = std::sqrt(dx * dx + dy * dy);
      int r = 0, g = 0, b = 0, a = 0;
      if (d < 0.95) {
        a = 1;
        const bool bar = std::abs(dy) < 0.18 && std::abs(dx) < 0.6;
        if (bar) r = g = b = 31;
        else r = 27, g = 3, b = 3;
      }
      px[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(a << 15 | r << 10 | g << 5 | b);
    }
  return px;
}

// Tinted glass in 4444 whose alpha runs from clear to half-opaque.
std::vector<std::uint16_t> Glass4444(int w, int h) {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2 || x == w / 2 || y == h / 2;
      const int a = frame ? 15 : 2 + (6 * x) / std::max(1, w - 1);
      const int r = frame ? 4 : 8, g = frame ? 4 : 12, b = frame ? 4 : 14;
      px[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(a << 12 | r << 8 | g << 4 | b);
    }
  return px;
}

// A DXT texture (1, 3 or 5) compressed from B, G, R, A pixels by libsquish.
pictorn::TxdTexture Compressed(const std::string& name, int w, int h, int dxt, const std::vector<std::uint8_t>& bgra) {
  std::vector<std::uint8_t> rgba(bgra.size());
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    rgba[i] = bgra[i + 2], rgba[i + 1] = bgra[i + 1], rgba[i + 2] = bgra[i], rgba[i + 3] = bgra[i + 3];
  }
  const int flags = dxt == 1 ? squish::kDxt1 : dxt == 3 ? squish::kDxt3 : squish::kDxt5;
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(w, h, flags)));
  squish::CompressImage(rgba.data(), w, h, blocks.data(), flags);
  return pictorn::DxtTexture(name, w, h, dxt, std::move(blocks), dxt == 1);
}

// Warning stripes on a 16-colour palette.
pictorn::TxdTexture Stripes(const std::string& name, int w, int h) {
  std::vector<std::uint8_t> palette(128, 0), indices(static_cast<std::size_t>(w) * h);
  for (int i = 0; i < 16; ++i) {
    const double t = i / 15.0;
    const bool yellow = i < 8;
    palette[4 * i] = Clamp(yellow ? 200 + 55 * t : 20 + 30 * t);
    palette[4 * i + 1] = Clamp(yellow ? 160 + 60 * t : 20 + 30 * t);
    palette[4 * i + 2] = Clamp(yellow ? 10 : 25 + 30 * t);
    palette[4 * i + 3] = 255;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool yellow = ((x + y) / 8) % 2 == 0;
      const int shade = static_cast<int>(Fractal(x / 5.0, y / 5.0, 11) * 7.99);
      indices[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((yellow ? 0 : 8) + shade);
    }
  return pictorn::Palette4Texture(name, w, h, palette, indices);
}

// Cloudy grey levels.
std::vector<std::uint8_t> Smoke(int w, int h) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) grey[static_cast<std::size_t>(y) * w + x] = Clamp(255 * Fractal(x / 9.0, y / 9.0, 5));
  return grey;
}

// Fractal bytes of one texture's pixels, `bytes` per pixel.
std::vector<std::uint8_t> FractalBytes(int w, int h, int bytes, int seed) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int pixel = static_cast<int>(i) / bytes, channel = static_cast<int>(i) % bytes;
    out[i] = Clamp(255 * Fractal((pixel % w) / 6.0, (pixel / w) / 6.0, seed + 7 * channel));
  }
  return out;
}

// A palette texture with its full chain of levels, each smaller level every second
// index of every second row of the one above, the rows padded as the games store them.
pictorn::TxdTexture WithIndexLevels(pictorn::TxdTexture t) {
  for (int w = t.width / 2, h = t.height / 2; w >= 1 || h >= 1; w /= 2, h /= 2) {
    const int above = t.width >> t.levels.size(), lw = std::max(1, w), lh = std::max(1, h);
    std::vector<std::uint8_t> level(static_cast<std::size_t>(lw) * lh);
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x) level[static_cast<std::size_t>(y) * lw + x] = t.levels.back()[2 * (y * above + x)];
    t.levels.push_back(std::move(level));
  }
  t.mipLevels = static_cast<std::uint8_t>(t.levels.size());
  t.rasterFormat |= rf::kMipmaps;
  return pictorn::WithPaddedRows(std::move(t));
}

// The layouts the import takes that sample.txd does not hold: mipmapped palettes with
// padded rows, 555, DXT3, DXT1 flagged opaque with clear texels, a Direct3D 9 DXT5, and
// the Direct3D 9 grey, alpha and few-bit kinds.
TxdBuilder EveryLayout() {
  TxdBuilder txd;
  txd.Add(WithIndexLevels(Stripes("stripes_mip4", 32, 32)));
  txd.Add(WithIndexLevels(Bricks("bricks_mip8", 32, 32)));
  std::vector<std::uint16_t> glass;
  for (const std::uint16_t p : Glass4444(32, 32))
    glass.push_back(static_cast<std::uint16_t>((p >> 8 & 15) << 11 | (p >> 4 & 15) << 6 | (p & 15) << 1));
  txd.Add(pictorn::Texture16("glass_555", 32, 32, rf::k555, glass));
  txd.Add(Compressed("sky_dxt3", 64, 32, 3, SkyBgra(64, 32)));
  pictorn::TxdTexture clear = Compressed("sign_dxt1_clear", 32, 32, 1, TreeBgra(32, 32));
  clear = pictorn::DxtTexture(clear.name, 32, 32, 1, clear.levels[0], false);
  txd.Add(std::move(clear));
  txd.Add(pictorn::AsDirect3D9(Compressed("sign_dxt5_d3d9", 32, 32, 5, TreeBgra(32, 32))));
  txd.Add(pictorn::Direct3D9Texture("smoke_a8l8", 32, 32, 51, 16, FractalBytes(32, 32, 2, 21)));
  txd.Add(pictorn::Direct3D9Texture("smoke_a8", 32, 32, 28, 8, FractalBytes(32, 32, 1, 22)));
  txd.Add(pictorn::Direct3D9Texture("smoke_a4l4", 32, 32, 52, 8, FractalBytes(32, 32, 1, 23)));
  txd.Add(pictorn::Direct3D9Texture("smoke_l16", 32, 32, 81, 16, FractalBytes(32, 32, 2, 24), false));
  txd.Add(pictorn::Direct3D9Texture("sky_r3g3b2", 32, 32, 27, 8, FractalBytes(32, 32, 1, 25), false));
  txd.Add(pictorn::Direct3D9Texture("sky_a8r3g3b2", 32, 32, 29, 16, FractalBytes(32, 32, 2, 26)));
  txd.Add(pictorn::Direct3D9Texture("sky_x4r4g4b4", 32, 32, 30, 16, FractalBytes(32, 32, 2, 27), false));
  return txd;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: make-pictorn-sample DIR [--every-layout]\n"
      "Writes DIR/sample.txd, a dictionary drawn in code; with --every-layout also\n"
      "DIR/layouts.txd, of every layout an import takes that sample.txd does not hold.\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s", kUsage);
    return 0;
  }
  const bool everyLayout = argc == 3 && std::strcmp(argv[2], "--every-layout") == 0;
  if (argc != 2 && !everyLayout) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  try {
    TxdBuilder txd;
    txd.Add(Bricks("brickwall", 128, 128));
    txd.Add(pictorn::Bgra32Texture("sky_clouds", 256, 128, SkyBgra(256, 128)));
    txd.Add(pictorn::Texture16("grass", 64, 64, rf::k565, Grass565(64, 64)));
    txd.Add(pictorn::MipmappedTexture("tree_mipmapped", 64, 64, TreeBgra(64, 64)));
    txd.Add(pictorn::Texture16("sign_noentry", 64, 64, rf::k1555, Sign1555(64, 64)));
    txd.Add(pictorn::Bgra32Texture("a_very_long_texture_name_32bytes", 64, 96, WoodBgra(64, 96)));
    txd.Add(pictorn::Texture16("window_glass", 32, 32, rf::k4444, Glass4444(32, 32)));
    pictorn::TxdTexture wall = Bricks("wall", 64, 32);
    wall.nameTail = "junk";  // bytes after the NUL are not part of the name
    txd.Add(std::move(wall));
    // What real files hold besides: a 4-bit palette with plugin data in its extension,
    // compressed textures, grey levels.
    pictorn::TxdTexture stripes = Stripes("hazard_stripes", 64, 32);
    stripes.extension = pictorn::PluginChunk(0x110, 1);
    txd.Add(std::move(stripes));
    txd.Add(Compressed("sky_dxt1", 128, 64, 1, SkyBgra(128, 64)));
    txd.Add(Compressed("sign_dxt5", 64, 64, 5, TreeBgra(64, 64)));
    txd.Add(pictorn::Lum8Texture("smoke", 64, 64, Smoke(64, 64)));
    // The folder is made when it does not exist yet.
    if (*argv[1] != 0) std::filesystem::create_directories(argv[1]);
    const std::string path = std::string(argv[1]) + "/sample.txd";
    txd.WriteTo(path);
    std::printf("%s\n", path.c_str());
    if (everyLayout) {
      const std::string layouts = std::string(argv[1]) + "/layouts.txd";
      EveryLayout().WriteTo(layouts);
      std::printf("%s\n", layouts.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
