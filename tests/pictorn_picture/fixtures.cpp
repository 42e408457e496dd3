/*
 * Builds the inputs for the picture tests and reads back their results. BuildDictionary serialises
 * textures into dictionary bytes and, in the same pass, the index entries that point into them.
 * Its rasters can come from Palette8Raster or Raster32, which put a size field before the pixel
 * bytes. TempFolder gives a test its own directory, where WriteAll and ReadAll move whole files.
 * MakePicture and NoisePicture fill pictures with chosen or repeatable pixels.
 */
#include "tests/pictorn_picture/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "pictorn/dictionary/raster_layout.h"
#include "platform/core/process.h"

namespace picture_test {
namespace {

// Shifting writes the low byte first on any host: 0x1102 becomes 02 11 00 00.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The size counts the payload alone, without these 12 header bytes.
void ChunkHeader(Bytes& out, std::uint32_t type, std::uint32_t size) {
  Put32(out, type);
  Put32(out, size);
  Put32(out, 0x0800FFFF);  // library stamp
}

}  // namespace

TempFolder::TempFolder() {
  static int counter = 0;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // The process id separates parallel runs, the counter several folders within one test.
  std::string name = std::string("pictorn_picture_") + (info ? info->name() : "x") + "_" +
                     std::to_string(platform::ProcessId()) + "_" + std::to_string(counter++);
  // Parameterised tests have slashes in their names, which would otherwise make nested folders.
  for (char& c : name)
    if (c == '/') c = '_';
  root_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

TempFolder::~TempFolder() {
  // With an error code a failed removal does not throw, which in a destructor would end the test
  // program.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

// A file that cannot be opened reads as empty, the same as an empty file.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Palette8Raster(const Bytes& paletteRgba, const Bytes& indices) {
  Bytes out(paletteRgba);
  // The palette always fills 256 entries of 4 bytes, so the size field sits at 1024 and the
  // indices start at 1028. That size leaves the palette out: 64 for an 8 by 8 texture.
  out.resize(1024, 0);
  Put32(out, static_cast<std::uint32_t>(indices.size()));
  out.insert(out.end(), indices.begin(), indices.end());
  return out;
}

Bytes Raster32(const Bytes& bgra) {
  Bytes out;
  Put32(out, static_cast<std::uint32_t>(bgra.size()));
  out.insert(out.end(), bgra.begin(), bgra.end());
  return out;
}

BuiltDictionary BuildDictionary(const std::vector<TextureSpec>& textures, std::int64_t base) {
  BuiltDictionary built;
  Bytes& out = built.bytes;
  ChunkHeader(out, 0x16, 0);  // dictionary
  ChunkHeader(out, 0x01, 4);  // struct
  Put32(out, static_cast<std::uint32_t>(textures.size()));
  for (const TextureSpec& spec : textures) {
    const std::size_t record = out.size();
    // The fixed fields take 88 bytes, so with two chunk headers the raster starts 112 bytes into
    // the record.
    const auto structSize = static_cast<std::uint32_t>(88 + spec.raster.size());
    ChunkHeader(out, 0x15, 12 + structSize + 12);  // texture
    ChunkHeader(out, 0x01, structSize);            // struct
    Put32(out, 8);                                 // platform
    Put32(out, 0x1102);                            // filter flags
    std::string name = spec.name;
    // Longer names are cut and shorter ones padded, which keeps the later fields in place.
    name.resize(32, '\0');
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), 32, 0);  // mask name
    const bool palette = (spec.descriptor & 0xFF) == 8;
    Put32(out, palette ? 0x2500 : 0x0500);  // raster format: 8888, with the 8-bit palette flag
    Put32(out, 0);                          // alpha flags
    Put16(out, static_cast<std::uint32_t>(spec.width));
    Put16(out, static_cast<std::uint32_t>(spec.height));
    Put32(out, spec.descriptor);
    // The index as the reader makes it of this record.
    pictorn::TTexture texture;
    pictorn::DecodeTextureRecord(out.data() + record, texture);
    // Must be taken before the raster is appended, while the end of the output is still the
    // raster's start.
    texture.RasterOffset = base + static_cast<std::int64_t>(out.size());
    built.textures.push_back(texture);
    out.insert(out.end(), spec.raster.begin(), spec.raster.end());
    ChunkHeader(out, 0x03, 0);  // extension
  }
  ChunkHeader(out, 0x03, 0);
  return built;
}

pictorn::Picture24 MakePicture(int width, int height, const std::vector<std::uint32_t>& rgb) {
  pictorn::Picture24 picture(width, height);
  // Surplus colours are ignored, and pixels without one stay as constructed.
  for (std::size_t i = 0; i < rgb.size() && i * 3 < picture.Pixels.size(); ++i) {
    picture.Pixels[3 * i] = static_cast<std::uint8_t>(rgb[i] >> 16);
    picture.Pixels[3 * i + 1] = static_cast<std::uint8_t>(rgb[i] >> 8);
    picture.Pixels[3 * i + 2] = static_cast<std::uint8_t>(rgb[i]);
  }
  return picture;
}

pictorn::Picture24 NoisePicture(int width, int height, std::uint32_t seed) {
  pictorn::Picture24 picture(width, height);
  // The standard fixes this generator's sequence, so a seed gives the same picture everywhere.
  std::mt19937 random(seed);
  for (auto& byte : picture.Pixels) byte = static_cast<std::uint8_t>(random());
  return picture;
}

std::size_t DistinctColours(const pictorn::Picture24& picture) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < picture.Pixels.size(); i += 3)
    colours.insert(Rgb(picture.Pixels[i], picture.Pixels[i + 1], picture.Pixels[i + 2]));
  return colours.size();
}

}  // namespace picture_test
