// The fuzz targets' check of an invariant: one that does not hold is named on stderr and
// ends the run, which the fuzzer records as a crash with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz_support
