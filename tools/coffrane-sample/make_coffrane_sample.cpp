// make-coffrane-sample DIR: writes DIR/sample.img and DIR/sample.dir, a small archive
// with a text file, a texture dictionary holding one 8-bit texture, the unreferenced
// sectors of a deleted entry, an entry with an odd name (a?b/c%d) and a few more.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void PutChunk(Bytes& b, std::uint32_t type, std::uint32_t size) {
  Put32(b, type);
  Put32(b, size);
  Put32(b, 0x0800FFFF);  // library version stamp of the game's files
}
// A 32-byte name field: the name, NUL-filled, always ending in at least one NUL.
void PutName(Bytes& b, const char* name) {
  char field[32] = {};
  std::memcpy(field, name, std::min(std::strlen(name), sizeof field - 1));
  b.insert(b.end(), field, field + sizeof field);
}

// A texture dictionary with one 16 x 16 texture of 8 bits per pixel: a palette of
// 256 colours (a ramp of blues) and pixels drawing a diagonal pattern.
Bytes TextureDictionary() {
  const std::uint16_t w = 16, h = 16;
  Bytes raster;
  for (int i = 0; i < 256; ++i) {
    raster.push_back(static_cast<unsigned char>(i / 4));        // red
    raster.push_back(static_cast<unsigned char>(i / 2));        // green
    raster.push_back(static_cast<unsigned char>(i));            // blue
    raster.push_back(255);                                      // alpha
  }
  Put32(raster, std::uint32_t{w} * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) raster.push_back(static_cast<unsigned char>(((x + y) * 8) & 0xFF));

  Bytes structData;
  Put32(structData, 8);       // platform: PC
  Put32(structData, 0x1102);  // filter and addressing
  PutName(structData, "sample");
  PutName(structData, "");
  Put32(structData, 0x2500);  // raster format: 8-bit palette of 8888 colours
  Put32(structData, 0);       // no alpha
  Put16(structData, w);
  Put16(structData, h);
  structData.push_back(8);  // depth
  structData.push_back(1);  // mipmap levels
  structData.push_back(4);  // raster type
  structData.push_back(0);  // compression
  structData.insert(structData.end(), raster.begin(), raster.end());

  Bytes texture;
  PutChunk(texture, 0x01, static_cast<std::uint32_t>(structData.size()));
  texture.insert(texture.end(), structData.begin(), structData.end());
  PutChunk(texture, 0x03, 0);  // extension

  Bytes dict;
  PutChunk(dict, 0x16, static_cast<std::uint32_t>(12 + 4 + 12 + texture.size() + 12));
  PutChunk(dict, 0x01, 4);
  Put16(dict, 1);  // texture count
  Put16(dict, 0);
  PutChunk(dict, 0x15, static_cast<std::uint32_t>(texture.size()));
  dict.insert(dict.end(), texture.begin(), texture.end());
  PutChunk(dict, 0x03, 0);
  return dict;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: make-coffrane-sample DIR\nWrites a sample archive (an IMG and its DIR) into DIR.\n");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-coffrane-sample DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  try {
    struct Item {
      const char* name;  // nullptr: a deleted entry, its sectors left in the IMG
      Bytes data;
    };
    const std::vector<Item> items = {
        {"readme.txt", Text("A sample archive made by make-coffrane-sample.\r\n")},
        {"generic.txd", TextureDictionary()},
        {nullptr, Pattern(3000, 7)},
        {"a?b/c%d", Pattern(5000, 3)},
        {"Zebra.dff", Pattern(700, 11)},
        {"barrel.col", Pattern(2048, 5)},
        {"B.TXD", TextureDictionary()},
    };
    // The folder is made when it does not exist yet.
    if (!dir.empty()) std::filesystem::create_directories(dir);
    platform::File img(dir + "sample.img", platform::OpenMode::kCreate);
    std::vector<coffrane::TDirEntry> entries;
    std::int64_t sector = 0;
    for (const Item& item : items) {
      Bytes padded = item.data;
      const std::int64_t sectors = coffrane::SectorsFor(static_cast<std::int64_t>(padded.size()));
      padded.resize(static_cast<std::size_t>(sectors * coffrane::kSectorSize), 0);
      img.Write(padded.data(), padded.size());
      if (item.name) {
        coffrane::TDirEntry e;
        e.Offset = static_cast<std::int32_t>(sector);
        e.Size = static_cast<std::int32_t>(sectors);
        e.SetName(item.name);
        entries.push_back(e);
      }
      sector += sectors;
    }
    img.Flush();
    img.Close();
    const Bytes dirBytes = coffrane::EncodeDir(entries);
    platform::File dirFile(dir + "sample.dir", platform::OpenMode::kCreate);
    dirFile.Write(dirBytes.data(), dirBytes.size());
    dirFile.Flush();
    dirFile.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-coffrane-sample: %s\n", platform::ErrorReportText(e.what()).c_str());
    return 1;
  }
  return 0;
}
