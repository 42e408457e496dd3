// The files the archive benchmarks work on: a folder of the process's own, bytes that do
// not repeat from block to block, a DIR of given records, many entries spread over an
// archive with gaps between them, and an archive as an open would have read it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "platform/archive/archive_paths.h"
#include "platform/core/file.h"
#include "platform/core/process.h"

namespace bench_support {

// A folder under $TMPDIR (default /tmp) named prefix and the process id; not made here.
inline std::filesystem::path TempFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / (prefix + std::to_string(platform::ProcessId()));
}

// A file of size bytes drawn from rng in blocks of 1 MiB, one byte of the block changed
// after each write so that no two blocks are alike.
inline void WriteFilled(const std::filesystem::path& path, std::int64_t size, std::mt19937& rng) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  for (char& c : block) c = static_cast<char>(rng());
  while (size > 0) {
    const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(size, static_cast<std::int64_t>(block.size())));
    out.write(block.data(), n);
    size -= n;
    block[static_cast<std::size_t>(size) % block.size()] ^= 0x5A;
  }
}

inline void WriteFilled(const std::filesystem::path& path, std::int64_t size, unsigned seed) {
  std::mt19937 rng(seed);
  WriteFilled(path, size, rng);
}

inline void WriteDir(const std::string& path, const std::vector<coffrane::TDirEntry>& entries) {
  const auto bytes = coffrane::EncodeDir(entries);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Entries over an archive of totalSectors, in order of their offsets.
struct SpreadEntries {
  std::vector<coffrane::TDirEntry> entries;
  std::int64_t endSector = 0;  // where the last entry ends
  std::int64_t referencedBytes = 0;
};

// count entries of sizes drawn from rng, named entryN.dat, whose gaps add up to about a
// tenth of totalSectors.
inline SpreadEntries SpreadOver(std::int64_t totalSectors, int count, std::mt19937& rng) {
  SpreadEntries spread;
  const std::int64_t referenced = totalSectors * 9 / 10;
  std::vector<std::int64_t> sizes(static_cast<std::size_t>(count)), gaps(static_cast<std::size_t>(count));
  std::int64_t sum = 0, gapSum = 0;
  for (auto& s : sizes) sum += (s = 1 + rng() % 1000);
  for (auto& g : gaps) gapSum += (g = rng() % 1000);
  std::int64_t at = 0;
  for (int i = 0; i < count; ++i) {
    at += gaps[static_cast<std::size_t>(i)] * (totalSectors - referenced) / std::max<std::int64_t>(gapSum, 1);
    coffrane::TDirEntry e;
    e.Offset = static_cast<std::int32_t>(at);
    e.Size =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, sizes[static_cast<std::size_t>(i)] * referenced / sum));
    e.SetName("entry" + std::to_string(i) + ".dat");
    spread.entries.push_back(e);
    at += e.Size;
    spread.referencedBytes += e.ByteLength();
  }
  spread.endSector = at;
  return spread;
}

// The GTA3/VC archive of img with the given records, as an open would have read it: its
// IMG and DIR are written before.
inline coffrane::TGTA3Archive OpenedAt(const std::string& img, const std::vector<coffrane::TDirEntry>& entries) {
  coffrane::TGTA3Archive a;
  a.IMGFile = img;
  a.DIRFile = coffrane::DirPathFor(img);
  a.Paths = platform::ArchivePaths(a.IMGFile, a.DIRFile);
  a.Entries = entries;
  a.EntryCount = static_cast<std::int32_t>(entries.size());
  a.Loaded = true;
  a.DIRLength = platform::FileSizeOf(a.DIRFile);
  a.IMGLength = platform::FileSizeOf(a.IMGFile);
  return a;
}

}  // namespace bench_support
