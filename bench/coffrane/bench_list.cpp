// The archive list with 100,000 entries: reading the DIR's bytes once, next to opening
// the archive until its list is laid out and painted, sorting it by name, and selecting
// every row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/row_text.h"
#include "coffrane/ui/main_window.h"
#include "platform/core/file.h"
#include "platform/qt/scripted_dialogs.h"
#include "platform/core/process.h"

namespace {

using coffrane::TfmMain;

constexpr int kEntries = 100000;

// One generated archive for all benchmarks; the process id in the folder's name keeps runs at the
// same time apart, and the destructor removes the folder.
struct Fixture {
  std::filesystem::path folder;
  std::string img;
  std::vector<coffrane::TDirEntry> entries;

  Fixture() {
    folder = std::filesystem::temp_directory_path() / ("coffrane-bench-" + std::to_string(platform::ProcessId()));
    std::filesystem::create_directories(folder);
    img = (folder / "big.img").string();
    // The fixed seed repeats the same entries on each run of a binary, so timings of different
    // runs compare.
    std::mt19937 random(42);
    const char* kinds[] = {".dff", ".txd", ".col", ".ifp", ".DFF", ".TXD"};
    const char* stems[] = {"lamppost", "Barrel", "veh_", "ped", "HOUSE", "road", "tree", "Gen_"};
    entries.resize(kEntries);
    // Entries lie back to back: sizes 3 and 5 give offsets 0, 3 and 8. At most 40 sectors each,
    // 100,000 entries end by sector 4,000,000, well within 32 bits.
    std::int32_t sector = 0;
    for (int i = 0; i < kEntries; ++i) {
      std::string name = stems[random() % 8] + std::to_string(random() % 50000) + kinds[random() % 6];
      entries[i].SetName(name);
      entries[i].Offset = sector;
      entries[i].Size = 1 + static_cast<std::int32_t>(random() % 40);
      sector += entries[i].Size;
    }
    std::ofstream(img, std::ios::binary);  // the IMG is not read by an open
    const auto bytes = coffrane::EncodeDir(entries);
    std::ofstream(coffrane::DirPathFor(img), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Needs a live QApplication at the first call. The window is held by a plain pointer and not
// deleted, so no widget destructor runs at exit, after main's QApplication is gone.
TfmMain& Window() {
  static platform::ScriptedDialogs dialogs;
  static TfmMain* window = [] {
    auto* fm = new TfmMain(QStringList{"coffrane"});
    fm->show();
    return fm;
  }();
  return *window;
}

// Runs the list's pending layout and paints it, as the first paint after a change does.
void Paint(TfmMain& fm) {
  // Posted events run first, so the layout is done before the paint; repaint() then paints at
  // once, where update() would only queue it outside the timing.
  QApplication::processEvents();
  fm.lbDisplay->viewport()->repaint();
}

void BM_ReadDirBytes(benchmark::State& state) {
  const std::string dir = coffrane::DirPathFor(Data().img);
  // Kept across iterations, so only the first one pays for the allocation.
  std::vector<unsigned char> buffer;
  for (auto _ : state) {
    platform::File file(dir, platform::OpenMode::kRead);
    buffer.resize(static_cast<std::size_t>(file.Size()));
    file.Read(buffer.data(), buffer.size());
    file.Close();
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_ReadDirBytes)->Unit(benchmark::kMillisecond);

void BM_OpenAndShow(benchmark::State& state) {
  TfmMain& fm = Window();
  // The window is shared, so the mode is set here and not inherited from whichever benchmark ran
  // earlier.
  fm.Options.SortMode = 0;
  for (auto _ : state) {
    fm.DoOpenArchive(Data().img);
    Paint(fm);
  }
  if (fm.RowCount() != kEntries) state.SkipWithError("not opened");
}
BENCHMARK(BM_OpenAndShow)->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& state) {
  TfmMain& fm = Window();
  fm.Options.SortMode = 0;
  // Opened outside the loop: only the click and the paint are timed.
  fm.DoOpenArchive(Data().img);
  for (auto _ : state) {
    fm.SortClick(fm.miSortName);
    Paint(fm);
  }
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state) {
  TfmMain& fm = Window();
  fm.Options.SortMode = 0;
  fm.DoOpenArchive(Data().img);
  for (auto _ : state) {
    // Back to one selected row, or later iterations would start with every row already selected.
    // This reset is part of the time.
    fm.SelectOnly(0);
    fm.miSelectAllClick(fm.miSelectAll);
    Paint(fm);
  }
  if (fm.SelectedCount() != kEntries) state.SkipWithError("not all selected");
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

// The core's part of the sort, without the window.
void BM_NameOrderCore(benchmark::State& state) {
  const auto collator = coffrane::TNameCollator::FromUserLocale();
  for (auto _ : state) benchmark::DoNotOptimize(coffrane::NameOrder(Data().entries, collator));
}
BENCHMARK(BM_NameOrderCore)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this when QApplication is constructed, so it comes first; a platform set by the
  // caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Builds the archive now, since some benchmarks call Data() inside their timed loop.
  Data();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
