// The checksum that binds a side file to the bytes it protects: 64 bits over the
// bytes, 32 at a time in four lanes, so that hashing what a change touches costs little
// beside reading it. It is no defence against a forger, only against the wrong bytes: a file
// restored from a backup, another archive's copy, a region another tool wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class File;

// A checksum fed in pieces; the value depends only on the bytes fed and their order,
// not on how they were cut into pieces.
class Checksum {
 public:
  void Add(const void* data, std::size_t size);
  std::uint64_t Value() const;

 private:
  // Four lanes of eight bytes each, so that the multiplications of one stripe of 32
  // bytes do not wait for each other.
  void Stripe(const unsigned char* p);
  std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                             0x85EBCA77C2B2AE63ull};
  std::uint64_t length_ = 0;
  unsigned char pending_[32] = {};
  std::size_t pendingSize_ = 0;
};

// The checksum of size bytes.
std::uint64_t ChecksumOf(const void* data, std::size_t size);

// The checksum of length bytes of file from position on; raises (as File::Read does)
// when the file ends first.
std::uint64_t ChecksumOfRange(File& file, std::int64_t position, std::int64_t length);

// What binds a side file to a whole file it names (an IMG moved aside, an IMG before
// an add): its length and the checksums of its first and last kBindingSpan bytes
// before that length. Cheap whatever the file's size, and enough to tell the file
// from a restored backup or another archive's.
struct FileBinding {
  std::int64_t length = -1;
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  bool operator==(const FileBinding&) const = default;
};
inline constexpr std::int64_t kBindingSpan = std::int64_t{64} * 1024;

// The binding of the first length bytes of the file at path (all of it when length is
// negative); length -1 when the file is missing or shorter.
FileBinding BindingOf(const std::string& path, std::int64_t length = -1);

// The length and checksum of the whole file at path; length -1 when it cannot be read.
struct ContentBinding {
  std::int64_t length = -1;
  std::uint64_t sum = 0;
  bool operator==(const ContentBinding&) const = default;
};
ContentBinding ContentOf(const std::string& path);
// The same over size bytes in memory.
ContentBinding ContentOf(const void* data, std::size_t size);

}  // namespace platform
