// A checker of a dictionary's chunk tree, independent of the writer: the dictionary
// chunk spans the bytes, its struct holds the count, each texture chunk holds exactly
// a struct and an extension, every header carries the expected library id, and the
// dictionary's own extension closes it. Problems come back as text, empty when none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/txd_writer.h"
#include "platform/core/byte_reader.h"

namespace pictorn::test {

inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? platform::ByteReader(b.data() + at, 4).U32() : 0xFFFFFFFFu;
}

// The problems of bytes as a dictionary of count textures whose every chunk header
// carries version, each texture's struct at least a record header long.
inline std::string ChunkTreeProblems(const std::vector<std::uint8_t>& b, std::uint32_t count, std::uint32_t version,
                                     std::uint16_t device = 0) {
  std::string problems;
  const auto check = [&](bool ok, const std::string& what) {
    if (!ok) problems += what + "; ";
  };
  const auto header = [&](std::size_t at, std::uint32_t type, const std::string& what) {
    check(U32(b, at) == type, what + " type");
    check(U32(b, at + 8) == version, what + " version");
    return at + 12 + U32(b, at + 4);
  };
  if (b.size() < 28) return "too short";
  check(header(0, 0x16, "dictionary") == b.size(), "dictionary size");
  check(header(12, 0x01, "dictionary struct") == 28, "dictionary struct size");
  check(U32(b, 24) == (count | std::uint32_t{device} << 16), "count field");
  std::size_t at = 28;
  for (std::uint32_t i = 0; i < count && problems.empty(); ++i) {
    const std::string name = "texture " + std::to_string(i);
    const std::size_t end = header(at, 0x15, name);
    const std::size_t structEnd = header(at + 12, 0x01, name + " struct");
    check(structEnd - (at + 24) >= 88, name + " struct size");
    check(header(structEnd, 0x03, name + " extension") == end, name + " extension size");
    at = end;
  }
  if (problems.empty()) check(header(at, 0x03, "dictionary extension") == b.size(), "dictionary extension size");
  return problems;
}

// The three games a dictionary is written for: the library id of its chunks, the device
// id of its struct and the platform of its textures.
struct GameCase {
  const char* name;
  TGame game;
  std::uint32_t version;
  std::uint16_t device;
  std::uint32_t platform;
};
inline constexpr GameCase kGames[] = {
    {"gta3", TGame::kGta3, library_id::kGta3, 0, kPlatformD3D8},
    {"vc", TGame::kViceCity, library_id::kViceCity, 0, kPlatformD3D8},
    {"sa", TGame::kSanAndreas, library_id::kSanAndreas, 2, kPlatformD3D9},
};

}  // namespace pictorn::test
