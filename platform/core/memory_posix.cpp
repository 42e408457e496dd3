// Memory advice on POSIX systems (madvise on Linux).
#include "platform/core/memory.h"

#ifndef _WIN32

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

// Shrinks the buffer to the whole 4096-byte pages inside it and advises on those alone, since
// madvise refuses a start that is not page-aligned.
void AdviseLargePages(void* data, std::size_t bytes) {
#if defined(__linux__)
  constexpr std::uintptr_t kPage = 4096;
  if (bytes < (std::size_t{4} << 20)) return;
  // The start rounds up, the end down: data at 0x1010 begins at 0x2000.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform

#endif  // !_WIN32
