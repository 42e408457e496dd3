#include "coffrane/archive/archive_command.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

#include "platform/archive/archive_paths.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {

int HalfEvenPercent(int done, int total) {
  if (total <= 0) return 0;
  const double p = static_cast<double>(done) / static_cast<double>(total) * 100.0;
  // nearbyint rounds in the current mode, which is to nearest with ties to even unless
  // someone changed it; set it for the call so the texts never depend on that.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(p);
  std::fesetround(saved);
  return static_cast<int>(rounded);
}

CopyBuffer::CopyBuffer(std::size_t size) : data_(new char[size]), size_(size) {}

void CopyExactly(platform::File& from, std::int64_t fromPos, platform::File& to, std::int64_t length,
                 CopyBuffer& buffer) {
  if (length <= 0) return;
  from.Seek(fromPos);
  to.CopyFrom(from, fromPos, length, buffer.data(), buffer.size());
}

void WriteZeros(platform::File& to, std::int64_t length, CopyBuffer& buffer) {
  if (length <= 0) return;
  const auto first = static_cast<std::size_t>(std::min<std::int64_t>(length, buffer.size()));
  std::memset(buffer.data(), 0, first);
  while (length > 0) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(length, buffer.size()));
    to.Write(buffer.data(), chunk);
    length -= static_cast<std::int64_t>(chunk);
  }
}

}  // namespace coffrane
