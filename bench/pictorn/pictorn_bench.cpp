// Speed of indexing and decoding, each beside the plain read it is measured against:
//   Index/5000     indexing a dictionary of 5,000 textures of 256 x 256 (8-bit)
//   ReadFileOnce   reading the same file's bytes once, 1 MiB at a time
//   Decode/...     decoding a 2048 x 2048 texture (8-bit or 32-bit, texture or alpha
//                  view), into a fresh picture or into one reused from the last run
//   ReadRaster/... reading the same raster's bytes with one read
// All files are read from the page cache (each is read once before it is timed).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/txd_builder.h"
#include "pictorn/dictionary/txd_reader.h"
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

// 5,000 copies of one 256 x 256 8-bit texture record, written record by record.
const std::string& BigDictionary() {
  static const std::string path = [] {
    const std::string file_path = Folder() + "/5000.txd";
    TxdBuilder one;
    one.Add(Palette8Texture("texture", 256, 256, Pattern(1024), Pattern(256 * 256)));
    const std::vector<std::uint8_t> bytes = one.Build();
    const std::size_t record_end = bytes.size() - 12;  // before the dictionary's closing header
    std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 28);
    const std::uint32_t count = 5000;
    std::memcpy(&head[24], &count, 4);
    platform::File file(file_path, platform::OpenMode::kCreate);
    file.Write(head.data(), head.size());
    for (std::uint32_t i = 0; i < count; ++i) file.Write(bytes.data() + 28, record_end - 28);
    file.Write(bytes.data() + record_end, 12);
    file.Close();
    Warm(file_path);
    return file_path;
  }();
  return path;
}

struct BigTexture {
  std::string path;
  TTexture texture;
};

const BigTexture& Texture2048(int depth) {
  static BigTexture textures[2];
  BigTexture& t = textures[depth == 8 ? 0 : 1];
  if (t.path.empty()) {
    t.path = Folder() + "/2048_" + std::to_string(depth) + ".txd";
    TxdBuilder txd;
    if (depth == 8)
      txd.Add(Palette8Texture("big8", 2048, 2048, Pattern(1024), Pattern(2048 * 2048)));
    else
      txd.Add(Bgra32Texture("big32", 2048, 2048, Pattern(2048 * 2048 * 4)));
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
  const std::string& path = BigDictionary();
  for (auto _ : state) {
    TDictionary d;
    SetDictionaryFile(d, path);
    ReadDictionary(d);
    benchmark::DoNotOptimize(d.Textures.data());
    if (d.Textures.size() != 5000) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(Index)->Name("Index/5000")->Unit(benchmark::kMillisecond);

void ReadFileOnce(benchmark::State& state) {
  const std::string& path = BigDictionary();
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

// Arguments: depth (8 or 32), alpha view (0 or 1), reuse the picture (0 or 1).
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
    ->ArgNames({"depth", "alpha", "reuse"})
    ->Args({8, 0, 0})
    ->Args({8, 0, 1})
    ->Args({8, 1, 0})
    ->Args({32, 0, 0})
    ->Args({32, 0, 1})
    ->Args({32, 1, 0})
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
BENCHMARK(ReadRaster)->ArgName("depth")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictorn
