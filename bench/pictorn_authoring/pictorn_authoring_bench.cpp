// Speed of a dictionary's rewrite, beside the plain copy it is measured against:
//   RenameRewrite/5000  renaming one texture of a dictionary of 5,000 textures of
//                       64 x 64 (8-bit palette, a plugin chunk in each extension): the
//                       lock, the read of the file, taking it apart, the rename, joining
//                       it and the atomic save
//   CopyFile/5000       reading the same file and saving its bytes atomically as another
//                       file, the same durable save
// Both read the file from the page cache.
//
// Adding one texture (64 x 64, 565) to a dictionary of 20 textures inside a GTA3/VC
// archive, beside the command of Coffrane's that does the same work to the archive:
//   AddTexture/fits   Pictorn's add to a dictionary whose entry has room for the texture:
//                     the lock, the recovery's look for side files, the check that the
//                     DIR still places the dictionary, the read of the dictionary, taking
//                     it apart, encoding the texture, and the write of the entry's sectors
//                     in place through the undo file
//   ReplaceEntry/fits Coffrane's replace of that entry by a file of the new dictionary's
//                     size: the same in-place write of the entry's sectors through the
//                     undo file
//   AddTexture/grows  the same add to a dictionary that fills its sectors: it moves to the
//                     end of the archive, under the move's journal, and the DIR, replaced
//                     atomically, points there
//   AddEntry/grows    Coffrane's add of a file of the grown dictionary's size: the same
//                     append under the add's journal and the same atomic DIR replacement
// Each pair runs side by side, one after the other in every iteration (see
// AddBesideCoffrane).
// Coffrane's commands are the fairer measure than a plain copy of the bytes: they make
// the same durable writes (the undo file, the journal, the flushes). The archive is
// opened, as a window holds it open, before each timed add (untimed), and put back as it
// was after it: its DIR, its IMG's length, the entry's sectors.
// PICTORN_AUTHORING_BENCH_MIB sets the archive's size (default 64: a quick run; 1024
// for 1 GiB), 10,000 entries a GiB, in a folder under $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/archive_files.h"
#include "bench/support/shell_timing.h"
#include "coffrane/archive/add.h"
#include "coffrane/archive/img_format.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/replace.h"
#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/txd_builder.h"
#include "platform/core/atomic_save.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

// The folder of the benchmarks' files, removed with everything in it at the end of the
// run (by a static object's destructor: a handler registered while the folder's name is
// made would run after the name is gone).
struct BenchFolder {
  std::string path;
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& Folder() {
  static const BenchFolder folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictorn-authoring-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return BenchFolder{pattern};
  }();
  return folder.path;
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

using platform::Outcome;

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

constexpr std::int64_t kSector = 2048;

// The archive of the adds: entries of random sizes and bytes, two dictionaries among
// them, in the middle: "fits.txd" with room for the texture, "tight.txd" without.
struct AuthoringArchive {
  std::string img, dir;
  std::vector<std::uint8_t> dirBytes;
  std::int64_t imgLength = 0;
  int fits = 0, tight = 0;                     // the dictionaries' entries
  std::vector<std::uint8_t> fitsSectors;       // the bytes of fits.txd's sectors as made
  std::string fitsReplacement, grownAddition;  // Coffrane's files of the new dictionaries' sizes
};

PictureRgba AddedPicture() {
  PictureRgba picture;
  picture.Colour = Picture24(64, 64);
  for (std::size_t i = 0; i < picture.Colour.Pixels.size(); ++i)
    picture.Colour.Pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 192);
  return picture;
}

Outcome AddOne(TDictionaryParts& parts) { return AddTexture(parts, AddedPicture(), {"added", TLayout::k565}); }

const AuthoringArchive& ArchiveForAdds() {
  static const AuthoringArchive made = [] {
    AuthoringArchive a;
    const char* mibText = std::getenv("PICTORN_AUTHORING_BENCH_MIB");
    const int mib = std::max(1, mibText ? std::atoi(mibText) : 64);
    std::vector<std::uint8_t> palette(1024), indices(32 * 32);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 11);
    TxdBuilder txd;
    txd.Version(library_id::kViceCity);
    for (int i = 0; i < 20; ++i) txd.Add(Palette8Texture("tex" + std::to_string(i), 32, 32, palette, indices));
    const std::vector<std::uint8_t> dictionary = txd.Build();
    TDictionaryParts parts = SplitDictionary(dictionary.data(), dictionary.size());
    if (!AddOne(parts)) std::abort();
    const std::size_t grown = JoinDictionary(parts, false).size();
    const std::int64_t tightSectors = (static_cast<std::int64_t>(dictionary.size()) + kSector - 1) / kSector;
    const std::int64_t fitsSectors = (static_cast<std::int64_t>(grown) + kSector - 1) / kSector + 1;

    const int count = std::max(100, 10000 * mib / 1024);
    const std::int64_t total = std::int64_t{mib} * 1024 * 1024 / kSector;
    std::mt19937 rng(7);
    std::vector<coffrane::TDirEntry> entries(static_cast<std::size_t>(count));
    a.fits = count / 2;
    a.tight = count / 2 + 1;
    const std::int64_t rest = total - tightSectors - fitsSectors;
    std::int64_t at = 0;
    for (int i = 0; i < count; ++i) {
      coffrane::TDirEntry& e = entries[static_cast<std::size_t>(i)];
      e.Offset = static_cast<std::int32_t>(at);
      if (i == a.fits) {
        e.Size = static_cast<std::int32_t>(fitsSectors);
        e.SetName("fits.txd");
      } else if (i == a.tight) {
        e.Size = static_cast<std::int32_t>(tightSectors);
        e.SetName("tight.txd");
      } else {
        e.Size =
            static_cast<std::int32_t>(std::max<std::int64_t>(1, rest / (count - 2) / 2 + rng() % (rest / (count - 2))));
        e.SetName("entry" + std::to_string(i) + ".dat");
      }
      at += e.Size;
    }
    a.img = Folder() + "/adds.img";
    a.dir = coffrane::DirPathFor(a.img);
    bench_support::WriteFilled(a.img, at * kSector, rng);
    a.imgLength = at * kSector;
    // The dictionaries in their entries, the rest of their sectors zero.
    platform::File img(a.img, platform::OpenMode::kReadWrite);
    for (const int index : {a.fits, a.tight}) {
      const coffrane::TDirEntry& e = entries[static_cast<std::size_t>(index)];
      std::vector<std::uint8_t> sectors(static_cast<std::size_t>(e.ByteLength()), 0);
      std::copy(dictionary.begin(), dictionary.end(), sectors.begin());
      img.Seek(e.BytePosition());
      img.Write(sectors.data(), sectors.size());
      if (index == a.fits) a.fitsSectors = sectors;
    }
    img.Close();
    const std::vector<unsigned char> records = coffrane::EncodeDir(entries);
    a.dirBytes.assign(records.begin(), records.end());
    std::ofstream(a.dir, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(a.dirBytes.data()), static_cast<std::streamsize>(a.dirBytes.size()));
    // Coffrane's files: as many bytes as the dictionaries after the add.
    a.fitsReplacement = Folder() + "/fits-new.txd";
    a.grownAddition = Folder() + "/grown.txd";
    std::ofstream(a.fitsReplacement, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(dictionary.data()), static_cast<std::streamsize>(dictionary.size()))
        .write(std::string(grown - dictionary.size(), 'g').data(),
               static_cast<std::streamsize>(grown - dictionary.size()));
    std::filesystem::copy_file(a.fitsReplacement, a.grownAddition);
    return a;
  }();
  return made;
}

// Puts the archive back as it was made, durably: its DIR, its IMG's length and the
// sectors of fits.txd.
void PutBack(const AuthoringArchive& a) {
  platform::ReplaceFileAtomically(a.dir, a.dir + ".new", a.dirBytes.data(), a.dirBytes.size());
  platform::File img(a.img, platform::OpenMode::kReadWrite);
  img.Truncate(a.imgLength);
  const coffrane::TDirEntry e = coffrane::DecodeDirEntry(a.dirBytes.data() + static_cast<std::size_t>(a.fits) * 32);
  img.Seek(e.BytePosition());
  img.Write(a.fitsSectors.data(), a.fitsSectors.size());
  img.Flush();
}

// The dictionary of entry index and its place, as the window holds them once it opened
// the archive.
struct Opened {
  TDictionary dictionary;
  TArchivePlace place;
};
Opened OpenEntry(const AuthoringArchive& a, int index) {
  const TArchiveLookup found = FindArchive(a.img);
  TArcInfo info;
  info.Kind = found.Kind;
  info.IMGFile = found.Paths.IMG();
  info.DIRFile = found.Paths.DIR();
  info.Paths = found.Paths;
  info.Entries = ReadArchiveEntries(found);
  info.EntryCount = static_cast<std::int32_t>(info.Entries.size());
  platform::IdentityOf(a.img, info.IMGIdentity);
  Opened o;
  o.place = PlaceOf(info, index);
  const TArcFileInfo& entry = info.Entries[static_cast<std::size_t>(index)];
  o.dictionary.FileName = a.img;
  o.dictionary.FromArchive = true;
  o.dictionary.BaseOffset = entry.BytePosition();
  o.dictionary.EndOffset = entry.BytePosition() + std::int64_t{entry.Size} * kSector;
  return o;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each iteration runs Pictorn's add, then Coffrane's command, each on the archive put
// back as it was: the iteration's time is the add's, and the counters give the medians
// of both and of the iterations' own ratios (add / Coffrane's), which stay steady on a
// machine that other work shares.
void AddBesideCoffrane(benchmark::State& state, bool grows) {
  const AuthoringArchive& a = ArchiveForAdds();
  const int index = grows ? a.tight : a.fits;
  std::vector<double> adds, commands, ratios;
  for (auto _ : state) {
    PutBack(a);
    const Opened o = OpenEntry(a, index);
    auto start = bench_support::Clock::now();
    const Outcome outcome = RewriteDictionary(o.dictionary, &o.place, AddOne);
    const double add = bench_support::Seconds(start);
    if (!outcome) state.SkipWithError(outcome.refusal.c_str());
    if ((platform::FileSizeOf(a.img) > a.imgLength) != grows) state.SkipWithError("the dictionary moved, or did not");

    PutBack(a);
    coffrane::TGTA3Archive archive;
    if (coffrane::LoadArchive(a.img, archive) != coffrane::TOpenResult::kOpened) state.SkipWithError("not opened");
    start = bench_support::Clock::now();
    const coffrane::CommandResult result = grows ? coffrane::AddFiles(archive, {a.grownAddition})
                                                 : coffrane::ReplaceEntry(archive, a.fits, a.fitsReplacement);
    const double command = bench_support::Seconds(start);
    if (!result.ok) state.SkipWithError(result.refusal.c_str());

    state.SetIterationTime(add);
    adds.push_back(add);
    commands.push_back(command);
    ratios.push_back(add / command);
  }
  PutBack(a);
  state.counters["add_ms"] = Median(adds) * 1000;
  state.counters["coffrane_ms"] = Median(commands) * 1000;
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK_CAPTURE(AddBesideCoffrane, fits, false)
    ->Name("AddTexture/fits:ReplaceEntry")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddBesideCoffrane, grows, true)
    ->Name("AddTexture/grows:AddEntry")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictorn
