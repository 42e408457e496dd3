// Speed of indexing and decoding, each beside the plain read it is measured against:
//   Index/5000     indexing a dictionary of 5,000 textures of 256 x 256 (8-bit), with
//                  extension data after each struct (ext:1) or without (ext:0)
//   ReadFileOnce   reading the same file's bytes once, 1 MiB at a time
//   Decode/...     decoding a 2048 x 2048 texture (layout: 8 and 4 palettes, 32-bit, 1
//                  and 5 DXT1 and DXT5; texture or alpha view), into a fresh picture or
//                  into one reused from the last run
//   ReadRaster/... reading the same raster's bytes with one read
//   Directory/100000  reading the directory of an archive of 100,000 entries, a GTA3/VC
//                  one from its DIR file (kind:0) or a San Andreas one from its IMG's
//                  header (kind:1), the kind found from the IMG's first bytes as an open
//                  finds it, and the lookup of its DIR file included
//   ReadDirectoryBytes/100000  reading the same directory's bytes once (kind as above)
// All files are read from the page cache (each is read once before it is timed).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/txd_builder.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/byte_reader.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictorn-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return pattern;
  }();
  return folder;
}

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (auto& b : v) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  return v;
}

void Warm(const std::string& path) {
  platform::File file(path, platform::OpenMode::kRead);
  std::vector<char> buffer(1 << 20);
  while (file.ReadSome(buffer.data(), buffer.size()) > 0) {
  }
}

// 5,000 copies of one 256 x 256 8-bit texture record, written record by record; with
// extension data, each texture's extension holds a plugin chunk as real files' do.
const std::string& BigDictionary(bool extension) {
  static std::string paths[2];
  std::string& path = paths[extension ? 1 : 0];
  if (path.empty()) {
    path = Folder() + (extension ? "/5000ext.txd" : "/5000.txd");
    TxdTexture texture = Palette8Texture("texture", 256, 256, Pattern(1024), Pattern(256 * 256));
    if (extension) texture.extension = PluginChunk(0x110, 1);
    TxdBuilder one;
    one.Add(texture);
    const std::vector<std::uint8_t> bytes = one.Build();
    const std::size_t record_end = bytes.size() - 12;  // before the dictionary's closing header
    std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 28);
    const std::uint32_t count = 5000;
    std::memcpy(&head[24], &count, 4);
    platform::File file(path, platform::OpenMode::kCreate);
    file.Write(head.data(), head.size());
    for (std::uint32_t i = 0; i < count; ++i) file.Write(bytes.data() + 28, record_end - 28);
    file.Write(bytes.data() + record_end, 12);
    file.Close();
    Warm(path);
  }
  return path;
}

struct BigTexture {
  std::string path;
  TTexture texture;
};

// layout: 8 or 4 (palettes), 32, 1 or 5 (DXT1, DXT5).
const BigTexture& Texture2048(int layout) {
  static std::map<int, BigTexture> textures;
  BigTexture& t = textures[layout];
  if (t.path.empty()) {
    t.path = Folder() + "/2048_" + std::to_string(layout) + ".txd";
    constexpr int kSide = 2048;
    constexpr std::size_t kPixels = std::size_t{kSide} * kSide;
    TxdBuilder txd;
    switch (layout) {
      case 8: txd.Add(Palette8Texture("big8", kSide, kSide, Pattern(1024), Pattern(kPixels))); break;
      case 4: {
        std::vector<std::uint8_t> indices = Pattern(kPixels);
        for (auto& i : indices) i &= 15;
        txd.Add(Palette4Texture("big4", kSide, kSide, Pattern(128), indices));
        break;
      }
      case 1: txd.Add(DxtTexture("dxt1", kSide, kSide, 1, Pattern(kPixels / 2), true)); break;
      case 5: txd.Add(DxtTexture("dxt5", kSide, kSide, 5, Pattern(kPixels))); break;
      default: txd.Add(Bgra32Texture("big32", kSide, kSide, Pattern(kPixels * 4))); break;
    }
    txd.WriteTo(t.path);
    Warm(t.path);
    TDictionary d;
    SetDictionaryFile(d, t.path);
    ReadDictionary(d);
    t.texture = d.Textures.at(0);
  }
  return t;
}

void Index(benchmark::State& state) {
  const std::string& path = BigDictionary(state.range(0) != 0);
  for (auto _ : state) {
    TDictionary d;
    SetDictionaryFile(d, path);
    ReadDictionary(d);
    benchmark::DoNotOptimize(d.Textures.data());
    if (d.Textures.size() != 5000) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(Index)->Name("Index/5000")->ArgName("ext")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An archive of 100,000 entries named e0.txd, e1.txd..., one sector each, of either kind;
// its IMG holds the header alone (the directory is all that is read).
constexpr std::uint32_t kDirectoryEntries = 100000;
const std::string& BigArchive(bool ver2) {
  static std::string paths[2];
  std::string& path = paths[ver2 ? 1 : 0];
  if (path.empty()) {
    path = Folder() + (ver2 ? "/sa.img" : "/gta3.img");
    std::vector<std::uint8_t> records(std::size_t{kDirectoryEntries} * 32, 0);
    const std::uint32_t first = ver2 ? (8 + 32 * kDirectoryEntries + 2047) / 2048 : 0;
    for (std::uint32_t i = 0; i < kDirectoryEntries; ++i) {
      std::uint8_t* r = records.data() + std::size_t{i} * 32;
      platform::StoreU32(r, first + i);
      platform::StoreU32(r + 4, 1);
      const std::string name = "e" + std::to_string(i) + ".txd";
      std::memcpy(r + 8, name.data(), name.size());
    }
    if (ver2) {
      platform::File img(path, platform::OpenMode::kCreate);
      std::uint8_t head[8] = {'V', 'E', 'R', '2'};
      platform::StoreU32(head + 4, kDirectoryEntries);
      img.Write(head, sizeof head);
      img.Write(records.data(), records.size());
      img.Close();
    } else {
      platform::File(path, platform::OpenMode::kCreate).Close();
      platform::File dir(MakeDirPath(path), platform::OpenMode::kCreate);
      dir.Write(records.data(), records.size());
      dir.Close();
    }
    Warm(ver2 ? path : MakeDirPath(path));
  }
  return path;
}

void Directory(benchmark::State& state) {
  const std::string& path = BigArchive(state.range(0) != 0);
  for (auto _ : state) {
    const TArchiveLookup found = FindArchive(path);
    const std::vector<TArcFileInfo> entries = ReadArchiveEntries(found);
    benchmark::DoNotOptimize(entries.data());
    if (entries.size() != kDirectoryEntries) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kDirectoryEntries);
}
BENCHMARK(Directory)->Name("Directory/100000")->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ReadDirectoryBytes(benchmark::State& state) {
  const bool ver2 = state.range(0) != 0;
  const std::string path = ver2 ? BigArchive(true) : MakeDirPath(BigArchive(false));
  std::vector<char> buffer(32 * 4096);
  for (auto _ : state) {
    platform::File file(path, platform::OpenMode::kRead);
    while (file.ReadSome(buffer.data(), buffer.size()) > 0) {
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kDirectoryEntries);
}
BENCHMARK(ReadDirectoryBytes)
    ->Name("ReadDirectoryBytes/100000")
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void ReadFileOnce(benchmark::State& state) {
  const std::string& path = BigDictionary(false);
  std::vector<char> buffer(1 << 20);
  std::int64_t total = 0;
  for (auto _ : state) {
    platform::File file(path, platform::OpenMode::kRead);
    std::size_t n;
    total = 0;
    while ((n = file.ReadSome(buffer.data(), buffer.size())) > 0) total += static_cast<std::int64_t>(n);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(ReadFileOnce)->Unit(benchmark::kMillisecond);

// Arguments: layout (see Texture2048), alpha view (0 or 1), reuse the picture (0 or 1).
void Decode(benchmark::State& state) {
  const BigTexture& big = Texture2048(static_cast<int>(state.range(0)));
  const bool alpha = state.range(1) != 0;
  const bool reuse = state.range(2) != 0;
  Picture24 kept;
  for (auto _ : state) {
    if (reuse) {
      DecodeTexture(big.path, big.texture, alpha, kept);
      benchmark::DoNotOptimize(kept.Pixels.data());
    } else {
      Picture24 picture;
      DecodeTexture(big.path, big.texture, alpha, picture);
      benchmark::DoNotOptimize(picture.Pixels.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * (RasterBlockSize(big.texture)));
}
BENCHMARK(Decode)
    ->ArgNames({"layout", "alpha", "reuse"})
    ->Args({8, 0, 0})
    ->Args({8, 0, 1})
    ->Args({8, 1, 0})
    ->Args({32, 0, 0})
    ->Args({32, 0, 1})
    ->Args({32, 1, 0})
    ->Args({4, 0, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({5, 0, 1})
    ->Args({5, 1, 1})
    ->Unit(benchmark::kMillisecond);

void ReadRaster(benchmark::State& state) {
  const BigTexture& big = Texture2048(static_cast<int>(state.range(0)));
  const std::int64_t bytes = RasterBlockSize(big.texture);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
  for (auto _ : state) {
    platform::File file(big.path, platform::OpenMode::kRead);
    file.Seek(big.texture.RasterOffset);
    file.Read(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(ReadRaster)->ArgName("layout")->Arg(8)->Arg(32)->Arg(4)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictorn
