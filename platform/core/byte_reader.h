// Little-endian fields of the file formats, read from and written to bytes in memory.
//
// ByteReader is a view over bytes with a position. Every read is bounded by the view:
// a read that does not fit fails, and the failure sticks: that read and every later
// one give zeros, so a header can be read field by field and checked once at its end
// with failed(). A reader made with a failure handler calls it at a failing read
// instead; the handler raises the caller's own error (a file that is "not valid", a
// "Read beyond end of file") and must not return. Take hands out the next record as a
// reader of its own, checked once: in inline code, the fields of a record of constant
// size then cost no check at run time.
//
// ByteWriter is the same over bytes to fill; a write that does not fit, and every one
// after it, writes nothing. Neither allocates and everything is inline, so that a
// bounded field costs what a hand-written one does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// Raises the caller's error for a read or write outside the bytes; never returns.
using ByteRangeFailure = void (*)();

// Unbounded loads and stores, for code that holds the bounds itself (a pixel loop).
inline std::uint16_t LoadU16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t LoadU32(const std::uint8_t* p) noexcept {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t LoadU64(const std::uint8_t* p) noexcept {
  return std::uint64_t{LoadU32(p)} | (std::uint64_t{LoadU32(p + 4)} << 32);
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void StoreU64(std::uint8_t* p, std::uint64_t v) noexcept {
  StoreU32(p, static_cast<std::uint32_t>(v));
  StoreU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

namespace byte_range_detail {

// The position and the sticky failure that the reader and the writer share.
class Cursor {
 public:
  constexpr Cursor() = default;
  constexpr Cursor(std::size_t size, ByteRangeFailure onFailure) noexcept : size_(size), onFailure_(onFailure) {}

  std::size_t size() const noexcept { return size_; }
  std::size_t position() const noexcept { return position_; }
  // Bytes from the position to the end; 0 once failed.
  std::size_t remaining() const noexcept { return failed_ ? 0 : size_ - position_; }
  bool failed() const noexcept { return failed_; }

  // Moves past n bytes; fails when fewer remain.
  void Skip(std::size_t n) {
    if (Fits(position_, n)) position_ += n;
  }
  // Moves to a position from the start; the end itself is a position, beyond it fails.
  void Seek(std::size_t position) {
    if (Fits(position, 0)) position_ = position;
  }

 protected:
  // The next n bytes of data as a reader or writer of their own, the position moved past
  // them; when they do not fit, one that has failed (its failure already handled).
  template <typename Part, typename Pointer>
  Part TakePart(Pointer data, std::size_t n) {
    std::size_t at = 0;
    if (Advance(n, at)) return Part(data + at, n, onFailure_);
    Part none(nullptr, 0, onFailure_);
    static_cast<Cursor&>(none).failed_ = true;
    return none;
  }

  // Whether n bytes at `at` lie inside the bytes and nothing failed before; fails
  // otherwise. The failure is handled here, inline: a call that took the cursor's
  // address would make the compiler reload it after every byte stored anywhere.
  bool Fits(std::size_t at, std::size_t n) {
    if (!failed_ && at <= size_ && n <= size_ - at) [[likely]]
      return true;
    failed_ = true;
    Raise(onFailure_);
    return false;
  }
  // Where n bytes at the position start, and the position moved past them; or nothing.
  bool Advance(std::size_t n, std::size_t& at) {
    if (!Fits(position_, n)) return false;
    at = position_;
    position_ += n;
    return true;
  }

 private:
  [[gnu::cold, gnu::noinline]] static void Raise(ByteRangeFailure onFailure) {
    if (onFailure) onFailure();
  }

  std::size_t size_ = 0;
  std::size_t position_ = 0;
  bool failed_ = false;
  ByteRangeFailure onFailure_ = nullptr;
};

}  // namespace byte_range_detail

class ByteReader : public byte_range_detail::Cursor {
 public:
  constexpr ByteReader() = default;
  ByteReader(const void* data, std::size_t size, ByteRangeFailure onFailure = nullptr) noexcept
      : Cursor(size, onFailure), data_(static_cast<const std::uint8_t*>(data)) {}

  const std::uint8_t* data() const noexcept { return data_; }

  // The next field; the position moves past it.
  std::uint8_t U8() {
    std::size_t at = 0;
    return Advance(1, at) ? data_[at] : 0;
  }
  std::uint16_t U16() {
    std::size_t at = 0;
    return Advance(2, at) ? LoadU16(data_ + at) : 0;
  }
  std::uint32_t U32() {
    std::size_t at = 0;
    return Advance(4, at) ? LoadU32(data_ + at) : 0;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() {
    std::size_t at = 0;
    return Advance(8, at) ? LoadU64(data_ + at) : 0;
  }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  // Copies the next n bytes to out; zeros when they do not fit.
  void Bytes(void* out, std::size_t n) {
    std::size_t at = 0;
    if (Advance(n, at)) {
      if (n > 0) std::memcpy(out, data_ + at, n);
    } else if (n > 0) {
      std::memset(out, 0, n);
    }
  }

  // The next n bytes as a reader of their own, the position moved past them: a record
  // checked once, whose fields then cost no check at run time when n is a constant.
  // When they do not fit, a reader that has failed.
  ByteReader Take(std::size_t n) { return TakePart<ByteReader>(data_, n); }

  // The field at a position from the start; the reader's position stays.
  std::uint8_t U8At(std::size_t at) { return Fits(at, 1) ? data_[at] : 0; }
  std::uint16_t U16At(std::size_t at) { return Fits(at, 2) ? LoadU16(data_ + at) : 0; }
  std::uint32_t U32At(std::size_t at) { return Fits(at, 4) ? LoadU32(data_ + at) : 0; }
  std::int32_t I32At(std::size_t at) { return static_cast<std::int32_t>(U32At(at)); }
  std::uint64_t U64At(std::size_t at) { return Fits(at, 8) ? LoadU64(data_ + at) : 0; }

 private:
  const std::uint8_t* data_ = nullptr;
};

class ByteWriter : public byte_range_detail::Cursor {
 public:
  constexpr ByteWriter() = default;
  ByteWriter(void* data, std::size_t size, ByteRangeFailure onFailure = nullptr) noexcept
      : Cursor(size, onFailure), data_(static_cast<std::uint8_t*>(data)) {}

  std::uint8_t* data() const noexcept { return data_; }

  // Writes the next field and moves past it; writes nothing when it does not fit.
  void U8(std::uint8_t v) {
    if (std::size_t at = 0; Advance(1, at)) data_[at] = v;
  }
  void U16(std::uint16_t v) {
    if (std::size_t at = 0; Advance(2, at)) StoreU16(data_ + at, v);
  }
  void U32(std::uint32_t v) {
    if (std::size_t at = 0; Advance(4, at)) StoreU32(data_ + at, v);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v) {
    if (std::size_t at = 0; Advance(8, at)) StoreU64(data_ + at, v);
  }
  void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
  void Bytes(const void* in, std::size_t n) {
    if (std::size_t at = 0; Advance(n, at) && n > 0) std::memcpy(data_ + at, in, n);
  }
  void Zeros(std::size_t n) {
    if (std::size_t at = 0; Advance(n, at) && n > 0) std::memset(data_ + at, 0, n);
  }
  // The next n bytes as a writer of their own, as ByteReader::Take.
  ByteWriter Take(std::size_t n) { return TakePart<ByteWriter>(data_, n); }

 private:
  std::uint8_t* data_ = nullptr;
};

}  // namespace platform
