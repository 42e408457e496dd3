// Speed of a dictionary's rewrite, beside the plain copy it is measured against:
//   RenameRewrite/5000  renaming one texture of a dictionary of 5,000 textures of
//                       64 x 64 (8-bit palette, a plugin chunk in each extension): the
//                       lock, the read of the file, taking it apart, the rename, joining
//                       it and the atomic save
//   CopyFile/5000       reading the same file and saving its bytes atomically as another
//                       file, the same durable save
// Both read the file from the page cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/txd_builder.h"
#include "platform/core/atomic_save.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictorn-authoring-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return pattern;
  }();
  return folder;
}

const std::string& BigDictionary() {
  static const std::string path = [] {
    const std::string p = Folder() + "/big.txd";
    std::vector<std::uint8_t> palette(1024), indices(64 * 64);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 13);
    TxdBuilder txd;
    txd.Version(library_id::kViceCity);
    for (int i = 0; i < 5000; ++i) {
      TxdTexture t = Palette8Texture("tex" + std::to_string(i), 64, 64, palette, indices);
      t.extension = PluginChunk(0x253F2F9, static_cast<std::uint32_t>(i));
      txd.Add(std::move(t));
    }
    txd.WriteTo(p);
    return p;
  }();
  return path;
}

void RenameRewrite(benchmark::State& state) {
  const std::string& path = BigDictionary();
  TDictionary dictionary;
  dictionary.FileName = path;
  int round = 0;
  for (auto _ : state) {
    // Two names in turn, so that every round renames.
    const std::string name = round++ % 2 ? "tex2500" : "renamed";
    const platform::Outcome outcome = RewriteDictionary(
        dictionary, nullptr, [&](TDictionaryParts& parts) { return RenameTexture(parts, 2500, name); });
    if (!outcome) state.SkipWithError(outcome.refusal.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(RenameRewrite)->Name("RenameRewrite/5000")->Unit(benchmark::kMillisecond);

void CopyFile(benchmark::State& state) {
  const std::string& path = BigDictionary();
  const std::string copy = Folder() + "/copy.txd";
  for (auto _ : state) {
    platform::File file(path, platform::OpenMode::kRead);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    file.Read(bytes.data(), bytes.size());
    file.Close();
    platform::ReplaceFileAtomically(copy, copy + ".new", bytes.data(), bytes.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(CopyFile)->Name("CopyFile/5000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictorn
