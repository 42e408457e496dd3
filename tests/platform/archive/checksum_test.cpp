// The checksum that binds side files: the same bytes give the same value however they
// are fed, and any other bytes (one byte changed, one more or fewer) another.
#include "platform/archive/checksum.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> Bytes(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  return bytes;
}

TEST(Checksum, TheValueIsTheBytesWhateverPiecesTheyCameIn) {
  for (const std::size_t size : {0u, 1u, 7u, 8u, 31u, 32u, 33u, 100u, 1000u}) {
    SCOPED_TRACE(size);
    const std::vector<unsigned char> bytes = Bytes(size);
    const std::uint64_t whole = platform::ChecksumOf(bytes.data(), bytes.size());
    for (const std::size_t piece : {1u, 3u, 8u, 13u, 32u, 40u}) {
      platform::Checksum sum;
      for (std::size_t at = 0; at < size; at += piece) sum.Add(bytes.data() + at, std::min(piece, size - at));
      EXPECT_EQ(sum.Value(), whole) << "in pieces of " << piece;
    }
  }
}

TEST(Checksum, AnyChangedByteOrLengthChangesTheValue) {
  const std::vector<unsigned char> bytes = Bytes(100);
  const std::uint64_t whole = platform::ChecksumOf(bytes.data(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (const unsigned char flip : {0x01, 0x80}) {
      std::vector<unsigned char> changed = bytes;
      changed[i] ^= flip;
      EXPECT_NE(platform::ChecksumOf(changed.data(), changed.size()), whole) << "byte " << i;
    }
  }
  std::vector<unsigned char> longer = bytes;
  longer.push_back(0);
  EXPECT_NE(platform::ChecksumOf(longer.data(), longer.size()), whole);
  EXPECT_NE(platform::ChecksumOf(bytes.data(), bytes.size() - 1), whole);
  // Zeros of different lengths differ too: a region cut short is not a shorter region.
  const std::vector<unsigned char> zeros(64, 0);
  EXPECT_NE(platform::ChecksumOf(zeros.data(), 32), platform::ChecksumOf(zeros.data(), 64));
}

}  // namespace
