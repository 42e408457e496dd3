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
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/shell_timing.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/rebuild.h"
#include "platform/core/file.h"
#include "platform/core/process.h"

namespace fs = std::filesystem;
using namespace coffrane;
using bench_support::Clock;

namespace {

using bench_support::Quote;
using bench_support::Run;
using bench_support::Seconds;

fs::path Root() {
  static const fs::path root = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path p = fs::path(tmp && *tmp ? tmp : "/tmp") / ("archive-copy-bench-" + std::to_string(platform::ProcessId()));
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
  const std::int64_t totalSectors = std::int64_t{mib} * 1024 * 1024 / kSectorSize;
  const int count = std::max(100, 10000 * mib / 1024);
  std::mt19937 rng(42);
  const std::int64_t referenced = totalSectors * 9 / 10;
  std::vector<std::int64_t> sizes(count), gaps(count);
  std::int64_t sum = 0, gapSum = 0;
  for (auto& s : sizes) sum += (s = 1 + rng() % 1000);
  for (auto& g : gaps) gapSum += (g = rng() % 1000);
  std::int64_t at = 0;
  for (int i = 0; i < count; ++i) {
    at += gaps[i] * (totalSectors - referenced) / std::max<std::int64_t>(gapSum, 1);
    TDirEntry e;
    e.Offset = static_cast<std::int32_t>(at);
    e.Size = static_cast<std::int32_t>(std::max<std::int64_t>(1, sizes[i] * referenced / sum));
    e.SetName("entry" + std::to_string(i) + ".dat");
    a.entries.push_back(e);
    at += e.Size;
    a.referencedBytes += e.ByteLength();
  }
  a.img = (Root() / ("master" + std::to_string(mib) + ".img")).string();
  a.dir = DirPathFor(a.img);
  {
    std::ofstream out(a.img, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    for (char& c : block) c = static_cast<char>(rng());
    for (std::int64_t left = at * kSectorSize; left > 0;) {
      const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(left, std::int64_t(block.size())));
      out.write(block.data(), n);
      left -= n;
      block[static_cast<std::size_t>(left) % block.size()] ^= 0x5A;
    }
  }
  const auto dirBytes = EncodeDir(a.entries);
  std::ofstream(a.dir, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(dirBytes.data()), static_cast<std::streamsize>(dirBytes.size()));
  return a;
}

TGTA3Archive Opened(const std::string& img, const std::vector<TDirEntry>& entries) {
  TGTA3Archive a;
  a.IMGFile = img;
  a.DIRFile = DirPathFor(img);
  a.Paths = platform::ArchivePaths(a.IMGFile, a.DIRFile);
  a.Entries = entries;
  a.EntryCount = static_cast<std::int32_t>(entries.size());
  a.Loaded = true;
  a.DIRLength = platform::FileSizeOf(a.DIRFile);
  a.IMGLength = platform::FileSizeOf(a.IMGFile);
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
    TGTA3Archive archive = Opened(img, master.entries);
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
  const TGTA3Archive archive = Opened(master.img, master.entries);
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
    benchmark::RegisterBenchmark("Rebuild", Rebuild)
        ->Arg(m)
        ->ArgName("mib")
        ->UseManualTime()
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ExtractAll", ExtractAll)
        ->Arg(m)
        ->ArgName("mib")
        ->UseManualTime()
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Root());
  return 0;
}
