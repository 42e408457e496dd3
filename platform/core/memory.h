// Advice to the system about memory the program is about to fill.
#pragma once

#include <cstddef>

namespace platform {

// Asks for large pages under a large buffer (4 MiB or more) that is touched page by page
// as it is filled: on Linux that is a few hundred page faults fewer per megabyte. Only
// advice: nothing changes, and nothing is reported, when the system refuses or has none.
void AdviseLargePages(void* data, std::size_t bytes);

}  // namespace platform
