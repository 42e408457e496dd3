// The bounded little-endian reader and writer: fields in order, reads that end exactly
// at the end of the bytes, reads and seeks beyond it, the failure that sticks, and a
// failure handler that raises the caller's own error.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/byte_reader.h"

namespace {

using platform::ByteReader;
using platform::ByteWriter;

// Eight bytes whose fields are easy to tell apart: 0x01, 0x0302, 0x07060504...
constexpr std::array<std::uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteReader, FieldsAreLittleEndianAndSigned) {
  const std::array<std::uint8_t, 8> sign = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
  ByteReader in(sign.data(), sign.size());
  EXPECT_EQ(in.I32(), -2);
  EXPECT_EQ(in.I32(), INT32_MIN);
  EXPECT_EQ(in.I32At(0), -2);
  EXPECT_EQ(ByteReader(sign.data(), 8).I64(), std::int64_t{-9223372032559808514});  // 0x80000000FFFFFFFE
  EXPECT_EQ(ByteReader(sign.data(), 8).U16(), 0xFFFE);

  ByteReader fields(kBytes.data(), kBytes.size());
  EXPECT_EQ(fields.U8(), 0x01);
  EXPECT_EQ(fields.U16(), 0x0302);
  EXPECT_EQ(fields.position(), 3u);
  EXPECT_EQ(fields.U32(), 0x07060504u);
  EXPECT_EQ(fields.U8(), 0x08);
  EXPECT_EQ(ByteReader(kBytes.data(), 8).U64(), 0x0807060504030201u);
  EXPECT_EQ(fields.U16At(6), 0x0807);  // reads at a position leave the position as it was
  EXPECT_EQ(fields.position(), 8u);
  EXPECT_FALSE(fields.failed());
}

// Each case runs steps on a fresh reader over kBytes and names what the last read gives,
// whether the reader has failed after it, and where it stands.
struct ReadCase {
  const char* what;
  std::function<std::uint64_t(ByteReader&)> steps;
  std::uint64_t value;
  bool failed;
  std::size_t position;
  std::size_t remaining;
};

TEST(ByteReader, BoundsAndStickyFailure) {
  const ReadCase cases[] = {
      {"a field that ends at the end", [](ByteReader& r) { return r.Seek(4), r.U32(); }, 0x08070605, false, 8, 0},
      {"all eight bytes", [](ByteReader& r) { return r.U64(); }, 0x0807060504030201, false, 8, 0},
      {"a field one byte past the end", [](ByteReader& r) { return r.Seek(5), r.U32(); }, 0, true, 5, 0},
      {"a byte at the end", [](ByteReader& r) { return r.Seek(8), r.U8(); }, 0, true, 8, 0},
      {"a field at a position past the end", [](ByteReader& r) { return r.U16At(7); }, 0, true, 0, 0},
      {"a field at a huge position", [](ByteReader& r) { return r.U32At(SIZE_MAX - 1); }, 0, true, 0, 0},
      {"a seek to the end", [](ByteReader& r) { return r.Seek(8), r.remaining(); }, 0, false, 8, 0},
      {"a seek beyond the end stays", [](ByteReader& r) { return r.Seek(2), r.Seek(9), r.position(); }, 2, true, 2, 0},
      {"a skip beyond the end", [](ByteReader& r) { return r.U8(), r.Skip(8), r.position(); }, 1, true, 1, 0},
      {"a skip of a huge count", [](ByteReader& r) { return r.U8(), r.Skip(SIZE_MAX), r.position(); }, 1, true, 1, 0},
      {"after a failure, a field in range is zero", [](ByteReader& r) { return r.U64At(1), r.Seek(0), r.U8(); }, 0,
       true, 0, 0},
      {"after a failure, a field at a position is zero", [](ByteReader& r) { return r.U32(), r.U32At(8), r.U8At(0); },
       0, true, 4, 0},
      {"a read of no bytes at the end", [](ByteReader& r) { return r.Skip(8), r.Skip(0), r.position(); }, 8, false, 8,
       0},
      {"in range", [](ByteReader& r) { return r.Skip(2), r.U16(); }, 0x0403, false, 4, 4},
  };
  for (const ReadCase& c : cases) {
    ByteReader in(kBytes.data(), kBytes.size());
    EXPECT_EQ(c.steps(in), c.value) << c.what;
    EXPECT_EQ(in.failed(), c.failed) << c.what;
    EXPECT_EQ(in.position(), c.position) << c.what;
    EXPECT_EQ(in.remaining(), c.remaining) << c.what;
  }
}

TEST(ByteReader, BytesPastTheEndAreZeros) {
  ByteReader in(kBytes.data(), kBytes.size());
  std::array<std::uint8_t, 4> out{};
  in.Skip(2);
  in.Bytes(out.data(), out.size());
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{3, 4, 5, 6}));
  in.Bytes(out.data(), out.size());  // two bytes short: nothing of them is copied
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{}));
  EXPECT_TRUE(in.failed());

  ByteReader none(nullptr, 0);  // an empty view reads nothing, and fails on the first byte
  none.Bytes(nullptr, 0);
  EXPECT_FALSE(none.failed());
  EXPECT_EQ(none.U8(), 0);
  EXPECT_TRUE(none.failed());
}

TEST(ByteReader, TakenRecordsAreBoundedByThemselves) {
  ByteReader in(kBytes.data(), kBytes.size());
  ByteReader record = in.Take(3);
  EXPECT_EQ(in.position(), 3u);
  EXPECT_EQ(record.U16(), 0x0201);
  EXPECT_EQ(record.U16(), 0);  // the record ends before the bytes do
  EXPECT_TRUE(record.failed());
  EXPECT_FALSE(in.failed());

  ByteReader rest = in.Take(6);  // one byte more than remains
  EXPECT_TRUE(in.failed());
  EXPECT_TRUE(rest.failed());
  EXPECT_EQ(rest.size(), 0u);
  EXPECT_EQ(rest.U8At(0), 0);

  std::array<std::uint8_t, 6> bytes{};
  ByteWriter out(bytes.data(), bytes.size());
  ByteWriter head = out.Take(4);
  head.U32(0x04030201);
  head.U8(5);  // past the record: not written into the byte after it
  out.U16(0x0605);
  EXPECT_TRUE(head.failed());
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(out.Take(1).failed());
}

[[noreturn]] void Refuse() { throw std::runtime_error("not valid"); }

TEST(ByteReader, HandlerRaisesTheCallersError) {
  ByteReader in(kBytes.data(), kBytes.size(), Refuse);
  EXPECT_EQ(in.U32At(4), 0x08070605u);
  EXPECT_THROW(in.U32At(5), std::runtime_error);
  EXPECT_THROW(in.U8At(0), std::runtime_error);  // the failure sticks
  EXPECT_TRUE(in.failed());
  EXPECT_THROW(ByteReader(kBytes.data(), 3, Refuse).U32(), std::runtime_error);
  EXPECT_THROW(ByteReader(kBytes.data(), 8, Refuse).Seek(9), std::runtime_error);

  ByteWriter out(nullptr, 0, Refuse);
  EXPECT_THROW(out.U8(1), std::runtime_error);
  ByteReader outer(kBytes.data(), kBytes.size(), Refuse);
  ByteReader record = outer.Take(2);  // a record raises as the reader it came from does
  EXPECT_THROW(record.U32(), std::runtime_error);
  EXPECT_THROW(outer.Take(7), std::runtime_error);
}

TEST(ByteWriter, WritesWhatTheReaderReadsAndNothingPastTheEnd) {
  std::vector<std::uint8_t> bytes(23, 0xAA);
  ByteWriter out(bytes.data(), bytes.size());
  out.U8(0x01);
  out.U16(0x0302);
  out.I32(-2);
  out.U64(0x0807060504030201);
  out.Zeros(2);
  out.Bytes("xyzw", 4);
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(out.remaining(), 2u);
  out.U32(0xFFFFFFFF);  // does not fit: nothing of it is written, and nothing after it
  out.Seek(0);
  out.U8(0x55);
  EXPECT_TRUE(out.failed());

  const std::vector<std::uint8_t> expected = {0x01, 0x02, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05,
                                              0x06, 0x07, 0x08, 0x00, 0x00, 'x',  'y',  'z',  'w',  0xAA, 0xAA};
  EXPECT_EQ(bytes, expected);

  ByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(in.U8(), 0x01);
  EXPECT_EQ(in.U16(), 0x0302);
  EXPECT_EQ(in.I32(), -2);
  EXPECT_EQ(in.I64(), 0x0807060504030201);
  EXPECT_FALSE(in.failed());
}

}  // namespace
