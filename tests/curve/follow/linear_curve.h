#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "curve/follow/follow_loop.h"

namespace tunlin::curve::testing {

// A stand-in for a real curve: 7000 to 7300 kHz over the steps 0 to 3000,
// ten steps a kHz, so that a step names its frequency (step 1005 is
// 7100.5 kHz).
inline CurveLookup linearCurve() {
  return {[](double kHz) -> std::optional<std::int64_t> {
            if (!(kHz >= 7000 && kHz <= 7300)) return std::nullopt;
            return std::llround((kHz - 7000) * 10);
          },
          7000, 7300};
}

}  // namespace tunlin::curve::testing
