// Speed of the archive commands on a big archive, each measured side by side with `cp`
// of the same bytes in the same iteration (the ratio counter is ours / cp).
//
// The archive has 10,000 entries in 1 GiB with 10% of its sectors unreferenced; set
// COFFRANE_BENCH_MIB to make it smaller (for a quick run). The San Andreas benchmarks
// measure the same work on a VER2 archive against the GTA3/VC one (or against cp + sync)
// in the same iterations. Files go to a folder under
// $TMPDIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/archive_files.h"
#include "bench/support/shell_timing.h"
#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/find.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/row_text.h"
#include "coffrane/archive/write_guard.h"
#include "platform/core/file.h"

namespace fs = std::filesystem;
using namespace coffrane;
using bench_support::Clock;

namespace {

using bench_support::OpenedAt;
using bench_support::Quote;
using bench_support::Run;
using bench_support::Seconds;
using bench_support::SideBySide;
using bench_support::TempFolder;
using bench_support::WriteDir;
using bench_support::WriteFilled;

// The shared files, made once.
struct World {
  fs::path root;
  std::string masterImg, masterDir;  // the big archive
  std::vector<TDirEntry> entries;
  std::int64_t referencedBytes = 0;
  fs::path addSources;  // 1,000 files to add
  std::vector<std::string> addPaths;
  std::int64_t addBytes = 0;

  World() {
    root = TempFolder("coffrane-bench-");
    fs::create_directories(root);
    const char* mib = std::getenv("COFFRANE_BENCH_MIB");
    const std::int64_t totalSectors = (mib && *mib ? std::atoll(mib) : 1024) * 1024 * 1024 / kSectorSize;
    std::mt19937 rng(42);
    const bench_support::SpreadEntries spread = bench_support::SpreadOver(totalSectors, 10000, rng);
    entries = spread.entries;
    referencedBytes = spread.referencedBytes;
    masterImg = (root / "master.img").string();
    masterDir = (root / "master.dir").string();
    WriteFilled(masterImg, spread.endSector * kSectorSize, 1);
    WriteDir(masterDir, entries);

    addSources = root / "add-sources";
    fs::create_directories(addSources);
    std::mt19937 sizesRng(7);
    for (int i = 0; i < 1000; ++i) {
      const std::int64_t size = 1 + sizesRng() % (200 * 1024);
      const fs::path p = addSources / ("file" + std::to_string(i) + ".txd");
      WriteFilled(p, size, static_cast<unsigned>(i));
      addPaths.push_back(p.string());
      addBytes += size;
    }
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

World& world() {
  static World w;
  return w;
}

// The seconds of our command and of two shell commands doing the same work, summed
// over the iterations: cp, and a second one (cp + sync, or cp -r of the same files).
struct Figures {
  double ours = 0, cp = 0, second = 0;
  void Report(benchmark::State& state, std::int64_t bytes, const char* secondMs, const char* secondRatio) {
    SideBySide(state, "ours", ours, "cp", cp);
    state.counters[secondMs] = second / static_cast<double>(state.iterations()) * 1000;
    state.counters[secondRatio] = ours / second;
    state.SetBytesProcessed(bytes * state.iterations());
  }
};

// One rebuild of archive, whose IMG is img, timed as the iteration's time, then cp and
// cp + sync of the rebuilt IMG into dir; each starts after a sync.
void RebuildAgainstCp(benchmark::State& state, TGTA3Archive& archive, const std::string& img, const fs::path& dir,
                      Figures& figures) {
  ::sync();
  const auto start = Clock::now();
  if (!DoRebuildArchive(archive, 1)) std::abort();
  const double ours = Seconds(start);
  state.SetIterationTime(ours);
  figures.ours += ours;
  ::sync();
  figures.cp += Run("cp " + Quote(img) + " " + Quote(dir / "copy"));
  fs::remove(dir / "copy");
  ::sync();
  figures.second += Run("cp " + Quote(img) + " " + Quote(dir / "copy") + " && sync " + Quote(dir / "copy"));
  fs::remove(dir / "copy");
}

// Rebuild against cp of the same bytes; the rebuild makes its IMG and DIR durable, so
// cp followed by a sync of the copy is shown too.
void BM_Rebuild(benchmark::State& state) {
  World& w = world();
  const fs::path dir = w.root / "rebuild";
  fs::create_directories(dir);
  const std::string img = (dir / "gta3.img").string();
  Figures figures;
  for (auto _ : state) {
    fs::remove(img);
    fs::create_hard_link(w.masterImg, img);  // the rebuild moves it aside and deletes it
    fs::copy_file(w.masterDir, DirPathFor(img), fs::copy_options::overwrite_existing);
    TGTA3Archive archive = OpenedAt(img, w.entries);
    RebuildAgainstCp(state, archive, img, dir, figures);
  }
  figures.Report(state, w.referencedBytes, "cp_sync_ms", "ratio_to_cp_sync");
  fs::remove_all(dir);
}

// Extract every entry against cp of one file of the same bytes, and against cp -r of
// the same files.
void BM_ExtractAll(benchmark::State& state) {
  World& w = world();
  const TGTA3Archive archive = OpenedAt(w.masterImg, w.entries);
  std::vector<int> all(w.entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  const fs::path out = w.root / "extract";
  const fs::path same = w.root / "same-bytes";
  WriteFilled(same, w.referencedBytes, 3);
  Figures figures;
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync();
    const auto start = Clock::now();
    ExtractEntries(archive, all, out.string() + "/");
    const double ours = Seconds(start);
    state.SetIterationTime(ours);
    figures.ours += ours;
    ::sync();
    figures.cp += Run("cp " + Quote(same) + " " + Quote(w.root / "same-copy"));
    fs::remove(w.root / "same-copy");
    ::sync();
    figures.second += Run("cp -r " + Quote(out) + " " + Quote(w.root / "extract-copy"));
    fs::remove_all(w.root / "extract-copy");
  }
  figures.Report(state, w.referencedBytes, "cp_r_files_ms", "ratio_to_cp_r");
  fs::remove_all(out);
  fs::remove(same);
}

// Add 1,000 files to the big archive against cp -r of the same files. The add makes its
// data and records durable, so cp -r followed by sync is shown too.
void BM_Add1000(benchmark::State& state) {
  World& w = world();
  const fs::path dir = w.root / "add";
  fs::create_directories(dir);
  const std::string img = (dir / "gta3.img").string();
  fs::copy_file(w.masterImg, img, fs::copy_options::overwrite_existing);
  const std::int64_t length = static_cast<std::int64_t>(fs::file_size(img));
  Figures figures;
  for (auto _ : state) {
    fs::resize_file(img, static_cast<std::uintmax_t>(length));
    fs::copy_file(w.masterDir, DirPathFor(img), fs::copy_options::overwrite_existing);
    TGTA3Archive archive = OpenedAt(img, w.entries);
    ::sync();
    const auto start = Clock::now();
    AddFiles(archive, w.addPaths);
    const double ours = Seconds(start);
    state.SetIterationTime(ours);
    figures.ours += ours;
    ::sync();
    figures.cp += Run("cp -r " + Quote(w.addSources) + " " + Quote(dir / "copy"));
    fs::remove_all(dir / "copy");
    ::sync();
    figures.second += Run("cp -r " + Quote(w.addSources) + " " + Quote(dir / "copy") + " && sync");
    fs::remove_all(dir / "copy");
  }
  figures.Report(state, w.addBytes, "cp_sync_ms", "ratio_to_cp_sync");
  fs::remove_all(dir);
}

std::vector<TDirEntry> ManyEntries(int count) {
  std::vector<TDirEntry> entries(static_cast<std::size_t>(count));
  std::mt19937 rng(5);
  for (int i = 0; i < count; ++i) {
    entries[static_cast<std::size_t>(i)].Offset = i;
    entries[static_cast<std::size_t>(i)].Size = 1;
    entries[static_cast<std::size_t>(i)].SetName("model" + std::to_string(rng() % 1000000) + ".dff");
  }
  return entries;
}

// Find over 100,000 names, a text that matches nothing (the whole list is searched).
void BM_Find100k(benchmark::State& state) {
  const std::vector<TDirEntry> entries = ManyEntries(100000);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name());
  for (auto _ : state) {
    const int hit = FindRow(
        0, static_cast<int>(names.size()),
        [&](int row) -> std::string_view { return names[static_cast<std::size_t>(row)]; }, "zzz");
    benchmark::DoNotOptimize(hit);
  }
}

// The same-file guard of an extract of 10,000 entries into an empty folder: each output
// looked up once against the IMG and DIR found once (ours), side by side in each
// iteration with the check as extract made it before, two SameFile calls per output
// (ratio: ours / before).
void BM_ExtractGuard10k(benchmark::State& state) {
  const fs::path dir = TempFolder("coffrane-bench-guard-");
  fs::create_directories(dir / "out");
  const std::string img = (dir / "gta3.img").string();
  std::ofstream(img).put('\0');
  const std::vector<TDirEntry> entries = ManyEntries(10000);
  WriteDir(DirPathFor(img), entries);
  const TGTA3Archive archive = OpenedAt(img, entries);
  std::vector<std::string> outputs;
  for (const auto& e : entries) outputs.push_back((dir / "out").string() + "/" + e.Name());
  double ours = 0, before = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    int hits = 0;
    {
      platform::File file(img, platform::OpenMode::kRead);
      const ArchiveFilesGuard guard(archive, file);
      for (const auto& out : outputs) hits += guard.Reaches(out);
    }
    const double t = Seconds(start);
    state.SetIterationTime(t);
    ours += t;
    start = Clock::now();
    for (const auto& out : outputs)
      hits += platform::SameFile(out, archive.IMGFile) || platform::SameFile(out, archive.DIRFile);
    before += Seconds(start);
    if (hits != 0) std::abort();
  }
  SideBySide(state, "ours", ours, "before", before);
  fs::remove_all(dir);
}

// Delete 1,000 selected entries of 100,000, the DIR written and made durable.
void BM_Delete1000Of100k(benchmark::State& state) {
  World& w = world();
  const fs::path dir = w.root / "delete";
  fs::create_directories(dir);
  const std::string img = (dir / "many.img").string();
  std::ofstream(img).put('\0');
  const std::vector<TDirEntry> entries = ManyEntries(100000);
  std::vector<int> chosen;
  std::mt19937 rng(9);
  while (chosen.size() < 1000) chosen.push_back(static_cast<int>(rng() % entries.size()));
  for (auto _ : state) {
    state.PauseTiming();
    WriteDir(DirPathFor(img), entries);
    TGTA3Archive archive = OpenedAt(img, entries);
    state.ResumeTiming();
    if (!DeleteEntries(archive, chosen)) std::abort();
  }
  fs::remove_all(dir);
}

// The write guard's cost on an archive of 100,000 entries: the lock, the look for side
// files and the re-read of the 3.2 MB DIR with the comparison of every record (guard_ms),
// against a whole command that holds it: a rename of one entry (rename_ms, its DIR write
// made durable) and a delete of one entry (delete_ms, the DIR replaced and made
// durable). ratio_rename and ratio_delete are the guard's share of each.
void BM_WriteGuard100k(benchmark::State& state) {
  const fs::path dir = TempFolder("coffrane-bench-write-guard-");
  fs::create_directories(dir);
  const std::string img = (dir / "many.img").string();
  std::ofstream(img).put('\0');
  const std::vector<TDirEntry> entries = ManyEntries(100000);
  WriteDir(DirPathFor(img), entries);
  // Opened as the window and the tool open it: the DIR is read before the commands.
  TGTA3Archive archive;
  if (LoadArchive(img, archive) != TOpenResult::kOpened) std::abort();
  double guard = 0, rename = 0, remove = 0;
  int round = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    {
      const TWriteGuard held(archive);
      if (!held) std::abort();
    }
    const double t = Seconds(start);
    state.SetIterationTime(t);
    guard += t;
    start = Clock::now();
    if (!RenameEntry(archive, 50000, ++round % 2 ? "renamed.dff" : "again.dff")) std::abort();
    rename += Seconds(start);
    start = Clock::now();
    if (!DeleteEntries(archive, {0})) std::abort();
    remove += Seconds(start);
    WriteDir(DirPathFor(img), entries);
    if (LoadArchive(img, archive) != TOpenResult::kOpened) std::abort();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["guard_ms"] = guard / n * 1000;
  state.counters["rename_ms"] = rename / n * 1000;
  state.counters["delete_ms"] = remove / n * 1000;
  state.counters["ratio_rename"] = guard / rename;
  state.counters["ratio_delete"] = guard / remove;
  fs::remove_all(dir);
}

// --- San Andreas ---------------------------------------------------------------------

// A VER2 IMG at path of the entries (their offsets moved up by the header's room, which
// is returned) over the data of dataImg, or over one sector of zeros for each entry's
// first sector when dataImg is empty.
std::int64_t WriteVer2(const std::string& path, std::vector<TDirEntry> entries, const std::string& dataImg = {}) {
  const std::int64_t room = Ver2HeaderSectors(entries.size());
  for (TDirEntry& e : entries) e.Offset += static_cast<std::int32_t>(room);
  std::vector<unsigned char> header = EncodeVer2Header(entries);
  header.resize(static_cast<std::size_t>(room * kSectorSize), 0);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  if (!dataImg.empty()) {
    if (std::system(("cat " + Quote(dataImg) + " >> " + Quote(path)).c_str()) != 0) std::abort();
  } else {
    fs::resize_file(path, static_cast<std::uintmax_t>(std::max(ReferencedEnd(entries), room * kSectorSize)));
  }
  return room;
}

// What list does with 100,000 entries: the open (the DIR, or the IMG's header, read
// whole) and the rows in directory order, for GTA3/VC and San Andreas side by side in
// each iteration (ratio: San Andreas / GTA3/VC).
void BM_List100kBothKinds(benchmark::State& state) {
  const fs::path dir = TempFolder("coffrane-bench-list-");
  fs::create_directories(dir);
  const std::vector<TDirEntry> entries = ManyEntries(100000);
  const std::string gta3 = (dir / "gta3.img").string(), sa = (dir / "sa.img").string();
  std::ofstream(gta3).close();
  fs::resize_file(gta3, static_cast<std::uintmax_t>(ReferencedEnd(entries)));
  WriteDir(DirPathFor(gta3), entries);
  WriteVer2(sa, entries);
  const TNameCollator collator = TNameCollator::FromUserLocale();
  double g = 0, v = 0;
  for (auto _ : state) {
    for (const bool ver2 : {false, true}) {
      const auto start = Clock::now();
      TGTA3Archive archive;
      if (LoadArchive(ver2 ? sa : gta3, archive) != TOpenResult::kOpened) std::abort();
      const TRowTexts rows = BuildRows(archive.Entries, 0, collator);
      benchmark::DoNotOptimize(rows.size());
      const double t = Seconds(start);
      (ver2 ? v : g) += t;
      if (ver2) state.SetIterationTime(t);
    }
  }
  SideBySide(state, "sa", v, "gta3", g);
  fs::remove_all(dir);
}

// Rebuild of the big archive as San Andreas (its header before the same data) against
// cp and cp + sync of the same bytes in the same iteration.
void BM_RebuildVer2(benchmark::State& state) {
  World& w = world();
  const fs::path dir = w.root / "rebuild-ver2";
  fs::create_directories(dir);
  const std::string master = (dir / "master-sa.img").string(), img = (dir / "sa.img").string();
  WriteVer2(master, w.entries, w.masterImg);
  Figures figures;
  for (auto _ : state) {
    fs::remove(img);
    fs::create_hard_link(master, img);  // the rebuild renames its new file over the name
    TGTA3Archive archive;
    if (LoadArchive(img, archive) != TOpenResult::kOpened) std::abort();
    RebuildAgainstCp(state, archive, img, dir, figures);
  }
  figures.Report(state, w.referencedBytes, "cp_sync_ms", "ratio_to_cp_sync");
  fs::remove_all(dir);
}

// Adding one 100 KB file to a San Andreas archive of 10,047 entries of 4 sectors, whose
// header's room of 157 sectors is full (the first entry's data moves to the end and the
// header grows over it), against the same add to one of 10,046 entries, which fits, in
// the same iteration (ratio: growing / fitting). Each archive is put back between
// iterations.
void BM_AddVer2GrowingAgainstFitting(benchmark::State& state) {
  const fs::path dir = TempFolder("coffrane-bench-grow-");
  fs::create_directories(dir);
  const auto entriesOf = [](int count) {
    std::vector<TDirEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      entries[static_cast<std::size_t>(i)].Offset = 4 * i;
      entries[static_cast<std::size_t>(i)].Size = 4;
      entries[static_cast<std::size_t>(i)].SetName("model" + std::to_string(i) + ".dff");
    }
    return entries;
  };
  const std::string growing = (dir / "growing.img").string(), fitting = (dir / "fitting.img").string();
  WriteVer2(growing, entriesOf(10047));
  WriteVer2(fitting, entriesOf(10046));
  const std::string input = (dir / "input.txd").string();
  WriteFilled(input, 100 * 1024, 3);
  // What an add changes: the room (and the moved entry's sectors) and the end.
  struct Saved {
    std::string path, head;
    std::uintmax_t length;
  };
  std::vector<Saved> saved;
  for (const std::string& path : {growing, fitting}) {
    std::ifstream in(path, std::ios::binary);
    std::string head(1 << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    saved.push_back({path, head, fs::file_size(path)});
  }
  double grow = 0, fit = 0;
  for (auto _ : state) {
    for (const Saved& s : saved) {
      TGTA3Archive archive;
      if (LoadArchive(s.path, archive) != TOpenResult::kOpened) std::abort();
      ::sync();
      const auto start = Clock::now();
      if (!AddFiles(archive, {input})) std::abort();
      const double t = Seconds(start);
      (s.path == growing ? grow : fit) += t;
      if (s.path == growing) state.SetIterationTime(t);
      fs::resize_file(s.path, s.length);
      std::fstream out(s.path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(s.head.data(), static_cast<std::streamsize>(s.head.size()));
    }
  }
  SideBySide(state, "growing", grow, "fitting", fit);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_Rebuild)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAll)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractGuard10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete1000Of100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGuard100k)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List100kBothKinds)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildVer2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddVer2GrowingAgainstFitting)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
