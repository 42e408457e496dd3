// Rebuild and extract-all of archives of 64 MiB, 256 MiB and 1 GiB (10,000 entries a GiB,
// a tenth of the sectors unreferenced), each iteration measured beside, in this order:
// - cp and sync of the IMG (rebuild) or cp -r of the extracted files (extract), which
//   copy with copy_file_range;
// - the copy as it was done before: the same ranges by copy_file_range in steps of 16
//   MiB, the rebuild's output started to the disk every 32 MiB, flushed, and the old
//   IMG deleted (rebuild), or each entry by copy_file_range to a file of its own
//   (extract);
// - the command itself.
// ARCHIVE_COPY_BENCH_MIB lists the sizes (default 64: a quick run), e.g. "64,256,1024";
// the files go to a folder under $TMPDIR (default /tmp), removed at the end.
// ARCHIVE_COPY_BENCH_RUNS sets the iterations of each (default 3). Each ratio is given
// of the sums of all iterations and as the median of the iterations' own ratios, which
// stays steady on a machine that other work shares.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/archive_files.h"
#include "bench/support/shell_timing.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/rebuild.h"

namespace fs = std::filesystem;
using namespace coffrane;
using bench_support::Clock;
using bench_support::OpenedAt;

namespace {

using bench_support::Quote;
using bench_support::Run;
using bench_support::Seconds;

fs::path Root() {
  static const fs::path root = [] {
    fs::path p = bench_support::TempFolder("archive-copy-bench-");
    fs::create_directories(p);
    return p;
  }();
  return root;
}

struct Archive {
  std::string img, dir;
  std::vector<TDirEntry> entries;
  std::int64_t referencedBytes = 0;
};

// An archive of mib MiB, made once for each size.
const Archive& ArchiveOf(int mib) {
  static std::map<int, Archive> made;
  Archive& a = made[mib];
  if (!a.img.empty()) return a;
  std::mt19937 rng(42);
  const bench_support::SpreadEntries spread =
      bench_support::SpreadOver(std::int64_t{mib} * 1024 * 1024 / kSectorSize, std::max(100, 10000 * mib / 1024), rng);
  a.entries = spread.entries;
  a.referencedBytes = spread.referencedBytes;
  a.img = (Root() / ("master" + std::to_string(mib) + ".img")).string();
  a.dir = DirPathFor(a.img);
  bench_support::WriteFilled(a.img, spread.endSector * kSectorSize, rng);
  bench_support::WriteDir(a.dir, a.entries);
  return a;
}

// A working copy of the archive to rebuild, its pages cached as after a use.
void FreshCopy(const Archive& master, const std::string& img) {
  fs::remove(img);
  Run("cp --reflink=never " + Quote(master.img) + " " + Quote(img) + " && cat " + Quote(img) + " > /dev/null");
  fs::copy_file(master.dir, DirPathFor(img), fs::copy_options::overwrite_existing);
  ::sync();
}

// The ranges of `from` by copy_file_range, each in steps of 16 MiB, to `to` from its start.
void KernelCopy(int from, int to, std::int64_t fromPos, std::int64_t length, loff_t& toPos) {
  loff_t at = fromPos;
  while (length > 0) {
    const ssize_t n = ::copy_file_range(from, &at, to, &toPos, std::min<std::int64_t>(length, 16 << 20), 0);
    if (n <= 0) std::abort();
    length -= n;
  }
}

// The rebuild's copy as it was done before.
void RebuildCopyAsBefore(const std::string& img, const std::vector<TDirEntry>& entries) {
  const std::string old = img + ".old";
  fs::rename(img, old);
  const int in = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(img.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  loff_t written = 0, writtenBack = 0;
  for (const TDirEntry& e : entries) {
    KernelCopy(in, out, e.BytePosition(), e.DataLength(), written);
    if (written - writtenBack >= (32 << 20)) {
      ::sync_file_range(out, writtenBack, written - writtenBack, SYNC_FILE_RANGE_WRITE);
      writtenBack = written;
    }
  }
  ::fsync(out);
  ::close(out);
  ::close(in);
  fs::remove(old);
}

// The middle of the ratios of single iterations: one iteration slowed down by other work
// on the machine does not move it, as it moves the ratio of the sums.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  return values.size() % 2 != 0 ? values[m] : (values[m - 1] + values[m]) / 2;
}

struct Figures {
  double ours = 0, before = 0, anchor = 0;
  std::vector<double> toAnchor, toBefore;  // each iteration's ratios
  void Add(double oursSeconds, double beforeSeconds, double anchorSeconds) {
    ours += oursSeconds;
    before += beforeSeconds;
    anchor += anchorSeconds;
    toAnchor.push_back(oursSeconds / anchorSeconds);
    toBefore.push_back(oursSeconds / beforeSeconds);
  }
  void Report(benchmark::State& state, const char* anchorName, std::int64_t bytes) {
    const double n = static_cast<double>(state.iterations());
    state.counters[std::string("median_ratio_to_") + anchorName] = Median(toAnchor);
    state.counters["median_ratio_to_before"] = Median(toBefore);
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["before_ms"] = before / n * 1000;
    state.counters[std::string(anchorName) + "_ms"] = anchor / n * 1000;
    state.counters[std::string("ratio_to_") + anchorName] = ours / anchor;
    state.counters["ratio_to_before"] = ours / before;
    state.SetBytesProcessed(bytes * state.iterations());
  }
};

void Rebuild(benchmark::State& state) {
  const Archive& master = ArchiveOf(static_cast<int>(state.range(0)));
  const fs::path dir = Root() / "rebuild";
  fs::create_directories(dir);
  const std::string img = (dir / "gta3.img").string();
  Figures f;
  for (auto _ : state) {
    FreshCopy(master, img);
    const double anchor = Run("cp " + Quote(img) + " " + Quote(dir / "copy") + " && sync " + Quote(dir / "copy"));
    fs::remove(dir / "copy");
    ::sync();
    auto start = Clock::now();
    RebuildCopyAsBefore(img, master.entries);
    const double before = Seconds(start);
    FreshCopy(master, img);
    TGTA3Archive archive = OpenedAt(img, master.entries);
    start = Clock::now();
    if (!DoRebuildArchive(archive, 1)) std::abort();
    const double ours = Seconds(start);
    f.Add(ours, before, anchor);
    state.SetIterationTime(ours);
  }
  f.Report(state, "cp_sync", master.referencedBytes);
  fs::remove_all(dir);
}

void ExtractAll(benchmark::State& state) {
  const Archive& master = ArchiveOf(static_cast<int>(state.range(0)));
  const TGTA3Archive archive = OpenedAt(master.img, master.entries);
  std::vector<int> all(master.entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  const fs::path out = Root() / "extract", copy = Root() / "extract-copy", before = Root() / "extract-before";
  Run("cat " + Quote(master.img) + " > /dev/null");
  // The files cp -r copies: the entries, extracted once.
  fs::create_directories(out);
  ExtractEntries(archive, all, out.string() + "/");
  Figures f;
  for (auto _ : state) {
    fs::remove_all(copy);
    ::sync();
    const double anchor = Run("cp -r " + Quote(out) + " " + Quote(copy));
    fs::remove_all(before);
    fs::create_directories(before);
    ::sync();
    auto start = Clock::now();
    {
      const int in = ::open(master.img.c_str(), O_RDONLY | O_CLOEXEC);
      for (const TDirEntry& e : master.entries) {
        const std::string path = (before / ExtractedFileName(e)).string();
        const int to = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        loff_t at = 0;
        KernelCopy(in, to, e.BytePosition(), e.DataLength(), at);
        ::close(to);
      }
      ::close(in);
    }
    const double before = Seconds(start);
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync();
    start = Clock::now();
    ExtractEntries(archive, all, out.string() + "/");
    const double ours = Seconds(start);
    f.Add(ours, before, anchor);
    state.SetIterationTime(ours);
  }
  f.Report(state, "cp_r", master.referencedBytes);
  fs::remove_all(out);
  fs::remove_all(copy);
  fs::remove_all(before);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* sizes = std::getenv("ARCHIVE_COPY_BENCH_MIB");
  std::stringstream list(sizes && *sizes ? sizes : "64");
  const char* runsText = std::getenv("ARCHIVE_COPY_BENCH_RUNS");
  const int runs = std::max(1, runsText && *runsText ? std::atoi(runsText) : 3);
  for (std::string mib; std::getline(list, mib, ',');) {
    const int m = std::atoi(mib.c_str());
    if (m <= 0) continue;
    using Function = void (*)(benchmark::State&);
    for (const auto& [name, run] : {std::pair<const char*, Function>{"Rebuild", Rebuild}, {"ExtractAll", ExtractAll}})
      benchmark::RegisterBenchmark(name, run)->Arg(m)->ArgName("mib")->UseManualTime()->Iterations(runs)->Unit(
          benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Root());
  return 0;
}
