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
#include "pictorn/dictionary/txd_builder.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A texture dictionary with one 16 x 16 texture of 8 bits per pixel: a palette of
// 256 colours (a ramp of blues) and pixels drawing a diagonal pattern.
Bytes TextureDictionary() {
  const int w = 16, h = 16;
  Bytes palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(static_cast<unsigned char>(i / 4));  // red
    palette.push_back(static_cast<unsigned char>(i / 2));  // green
    palette.push_back(static_cast<unsigned char>(i));      // blue
    palette.push_back(255);                                // alpha
  }
  Bytes indices;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indices.push_back(static_cast<unsigned char>(((x + y) * 8) & 0xFF));
  return pictorn::TxdBuilder().Add(pictorn::Palette8Texture("sample", w, h, palette, indices)).Build();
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
