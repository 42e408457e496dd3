/*
 * Hashes bytes into 64 bits and builds the bindings of files from that hash. Checksum::Add mixes
 * whole 32-byte stripes into the four lanes and keeps the rest in pending_ until a later call
 * completes it; Value folds the lanes, that rest and the length together. ChecksumOfRange feeds
 * part of a file through it in chunks, and the bindings of files are made of such ranges.
 */
#include "platform/archive/checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

// bits must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Eight bytes as a little-endian number, the same on every machine (the side files
// travel with the archive).
std::uint64_t LoadWord(const unsigned char* p) {
  std::uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, sizeof w);
  } else {
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  }
  return w;
}

constexpr std::size_t kReadChunk = std::size_t{256} * 1024;

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) { return RotateLeft(lane + word * kPrime2, 31) * kPrime1; }

}  // namespace

void Checksum::Stripe(const unsigned char* p) {
  for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], LoadWord(p + 8 * i));
}

void Checksum::Add(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  length_ += size;
  // Bytes left by an earlier call go first, to keep the order. With 10 pending and 50 added, 22
  // complete the stripe and 28 become the new rest.
  if (pendingSize_ > 0) {
    const std::size_t n = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, n);
    pendingSize_ += n;
    p += n;
    size -= n;
    if (pendingSize_ < sizeof pending_) return;
    Stripe(pending_);
    pendingSize_ = 0;
  }
  // The lanes in locals: the bytes could alias the members, which would make every
  // round wait for the store of the one before.
  std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; size >= sizeof pending_; p += sizeof pending_, size -= sizeof pending_) {
    a = Round(a, LoadWord(p));
    b = Round(b, LoadWord(p + 8));
    c = Round(c, LoadWord(p + 16));
    d = Round(d, LoadWord(p + 24));
  }
  lanes_[0] = a;
  lanes_[1] = b;
  lanes_[2] = c;
  lanes_[3] = d;
  // Fewer than 32 bytes remain and pending_ is free by now, so they go to its start.
  if (size > 0) std::memcpy(pending_, p, size);
  pendingSize_ = size;
}

// Works on a local and changes no member, so more bytes may be added afterwards.
std::uint64_t Checksum::Value() const {
  std::uint64_t h =
      RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) + RotateLeft(lanes_[3], 18);
  // The last, partial stripe: whole words, then bytes; then the length, so that "ab"
  // and "ab\0" differ.
  std::size_t i = 0;
  // With 13 bytes pending, one word is mixed here and the last five bytes go singly below.
  for (; i + 8 <= pendingSize_; i += 8) h = RotateLeft(h ^ Round(0, LoadWord(pending_ + i)), 27) * kPrime1 + kPrime3;
  for (; i < pendingSize_; ++i) h = RotateLeft(h ^ (pending_[i] * kPrime3), 11) * kPrime1;
  h ^= length_ * kPrime2;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::uint64_t ChecksumOf(const void* data, std::size_t size) {
  Checksum sum;
  sum.Add(data, size);
  return sum.Value();
}

std::uint64_t ChecksumOfRange(File& file, std::int64_t position, std::int64_t length) {
  Checksum sum;
  // At least 1, so that the chunk size is never zero; at most kReadChunk, so that a long range
  // needs no more memory.
  const auto bufferSize = static_cast<std::size_t>(std::clamp<std::int64_t>(length, 1, kReadChunk));
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[bufferSize]);
  file.Seek(position);
  for (std::int64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(length - done, bufferSize));
    file.Read(buffer.get(), n);
    sum.Add(buffer.get(), n);
    done += static_cast<std::int64_t>(n);
  }
  return sum.Value();
}

FileBinding BindingOf(const std::string& path, std::int64_t length) {
  FileBinding binding;
  try {
    File file(path, OpenMode::kRead);
    const std::int64_t size = file.Size();
    if (length < 0) length = size;
    if (size < length) return binding;
    // In a file shorter than two spans the ends overlap: of 100 KiB, the head covers 0 to 64 and
    // the tail 36 to 100.
    const std::int64_t span = std::min(length, kBindingSpan);
    binding.head = ChecksumOfRange(file, 0, span);
    binding.tail = ChecksumOfRange(file, length - span, span);
    binding.length = length;
  } catch (const InOutError&) {
    // The head may be set already when a later read fails, so a fresh binding is returned instead
    // of the half-filled one.
    return FileBinding{};
  }
  return binding;
}

ContentBinding ContentOf(const std::string& path) {
  try {
    File file(path, OpenMode::kRead);
    const std::int64_t size = file.Size();
    return {size, ChecksumOfRange(file, 0, size)};
  } catch (const InOutError&) {
    return {};
  }
}

ContentBinding ContentOf(const void* data, std::size_t size) {
  return {static_cast<std::int64_t>(size), ChecksumOf(data, size)};
}

}  // namespace platform
