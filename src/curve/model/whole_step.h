#pragma once

#include <cmath>
#include <cstdint>

namespace tunlin::curve {

// The whole step nearest to `step`, a half away from zero: the position a
// controller is sent to. `step` lies within a curve's range.
inline std::int64_t nearestWholeStep(double step) {
  return static_cast<std::int64_t>(std::round(step));
}

}  // namespace tunlin::curve
