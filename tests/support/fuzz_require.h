#pragma once

#include <cstdlib>

namespace tunlin::testing {

// A fuzz target's check: a broken promise aborts, which libFuzzer reports
// with the input that broke it.
inline void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace tunlin::testing
