// Memory advice on Windows: large pages need a privilege that programs of a user do
// not have, and there is no advice for ordinary pages; nothing to do.
#include "platform/core/memory.h"

#ifdef _WIN32

namespace platform {

void AdviseLargePages(void*, std::size_t) {}

}  // namespace platform

#endif  // _WIN32
