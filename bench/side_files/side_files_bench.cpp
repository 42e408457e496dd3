// What binding the side files by content costs: the checksum's speed, a replace of a
// big entry (its new bytes are read twice, once for the undo's checksums) against cp of
// the same bytes, and the journal of a rebuild of a 100,000-entry archive (both DIRs
// hashed, the new IMG's first and last bytes read from the old one).
//
// Files go to a folder under $TMPDIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/archive_files.h"
#include "bench/support/shell_timing.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/replace.h"
#include "platform/archive/archive_paths.h"
#include "platform/archive/checksum.h"
#include "platform/archive/rebuild_journal.h"

namespace fs = std::filesystem;
using namespace coffrane;
using bench_support::Clock;

namespace {

using bench_support::Quote;
using bench_support::Run;
using bench_support::Seconds;
using bench_support::WriteDir;
using bench_support::WriteFilled;

fs::path Root() {
  static const fs::path root = [] {
    fs::path r = bench_support::TempFolder("side-files-bench-");
    fs::create_directories(r);
    return r;
  }();
  return root;
}

void BM_Checksum(benchmark::State& state) {
  std::vector<unsigned char> bytes(std::size_t{64} << 20);
  std::mt19937 rng(1);
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(platform::ChecksumOf(bytes.data(), bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_Checksum)->Unit(benchmark::kMillisecond);

// A replace of a 64 MiB entry in the middle of a 256 MiB IMG, against cp of the source.
void BM_Replace64MiB(benchmark::State& state) {
  constexpr std::int64_t kEntry = std::int64_t{64} << 20;
  const fs::path dir = Root() / "replace";
  fs::create_directories(dir);
  const std::string img = (dir / "test.img").string();
  const std::string source = (dir / "source.bin").string();
  WriteFilled(img, 4 * kEntry, 1);
  WriteFilled(source, kEntry, 2);
  std::vector<TDirEntry> entries;
  for (int i = 0; i < 4; ++i) {
    TDirEntry e;
    e.Offset = static_cast<std::int32_t>(i * kEntry / kSectorSize);
    e.Size = static_cast<std::int32_t>(kEntry / kSectorSize);
    e.SetName("entry" + std::to_string(i));
    entries.push_back(e);
  }
  WriteDir(DirPathFor(img), entries);
  TGTA3Archive a;
  if (LoadArchive(img, a) != TOpenResult::kOpened) std::abort();
  double ours = 0, cp = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!ReplaceEntry(a, 1, source)) std::abort();
    ours += Seconds(start);
    cp += Run("cp " + Quote(source) + " " + Quote(dir / "copy.bin") + " && sync " + Quote(dir / "copy.bin"));
  }
  bench_support::SideBySide(state, "ours", ours, "cp_sync", cp);
  fs::remove_all(dir);
}
BENCHMARK(BM_Replace64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The journal of a rebuild of a 100,000-entry archive: the old IMG's and the new IMG's
// first and last bytes, the old DIR read and hashed, the new DIR hashed.
void BM_RebuildJournal100k(benchmark::State& state) {
  const fs::path dir = Root() / "journal";
  fs::create_directories(dir);
  const std::string img = (dir / "test.img").string();
  constexpr int kCount = 100000;
  std::vector<TDirEntry> entries;
  for (int i = 0; i < kCount; ++i) {
    TDirEntry e;
    e.Offset = 2 * i;
    e.Size = 1;
    e.SetName("entry" + std::to_string(i) + ".dat");
    entries.push_back(e);
  }
  WriteFilled(img, std::int64_t{2} * kCount * kSectorSize, 3);
  WriteDir(DirPathFor(img), entries);
  const platform::ArchivePaths paths(img, DirPathFor(img));
  std::vector<TDirEntry> rebuilt = entries;
  for (int i = 0; i < kCount; ++i) rebuilt[static_cast<std::size_t>(i)].Offset = i;
  const std::vector<unsigned char> newDir = EncodeDir(rebuilt);
  std::vector<platform::ImgSpan> layout;
  for (const TDirEntry& e : entries) layout.push_back({e.BytePosition(), e.DataLength()});
  for (auto _ : state) {
    platform::RebuildJournal journal;
    if (!platform::MakeRebuildJournal(paths, platform::RebuildTempPath(img, 1), newDir, layout, journal)) std::abort();
    benchmark::DoNotOptimize(journal);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_RebuildJournal100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  fs::remove_all(Root(), ec);
  return 0;
}
