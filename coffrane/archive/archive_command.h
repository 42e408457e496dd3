// What the archive commands share: the outcome of a command, the progress callback,
// the percentage of the progress texts and the one copy buffer an operation moves its
// data through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/outcome.h"

namespace platform {
class ArchivePaths;
class File;
}  // namespace platform

namespace coffrane {

// How a command ended normally: done, or refused with the text the user is shown
// (nothing was changed then). File failures are not outcomes: they are raised as
// platform::InOutError and friends.
using CommandResult = platform::Outcome;

// Called once per item before the item is processed: done counts from 1 to total.
// The window repaints its status from it; the command-line tool draws a progress line.
using Progress = std::function<void(int done, int total)>;

// done / total × 100 in floating point, rounded to the nearest whole number with a half
// going to the even neighbour (1 of 8 gives 12, 3 of 8 gives 38).
int HalfEvenPercent(int done, int total);

// The fixed buffer an operation copies through: many sectors at once. 256 KiB was among
// the fastest of the sizes from 64 KiB to 2 MiB at copying a large archive on ext4, and
// the steadiest: writes of a MiB or more ask the page cache for large blocks of memory,
// which took up to eight times as long whenever free memory was fragmented.
class CopyBuffer {
 public:
  static constexpr std::size_t kDefaultSize = std::size_t{256} * 1024;
  explicit CopyBuffer(std::size_t size = kDefaultSize);
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// Copies exactly length bytes from `from` at byte position fromPos to `to` at its
// current position. Every read must deliver its bytes: a source that ends early raises
// "Read beyond end of file".
void CopyExactly(platform::File& from, std::int64_t fromPos, platform::File& to, std::int64_t length,
                 CopyBuffer& buffer);

// Writes length zero bytes to `to` at its current position.
void WriteZeros(platform::File& to, std::int64_t length, CopyBuffer& buffer);

}  // namespace coffrane
