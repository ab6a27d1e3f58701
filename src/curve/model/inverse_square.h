#pragma once

#include <cmath>

namespace tunlin::curve {

// 1/f^2, linear in the capacitance of the loop's LC circuit: where its
// models lay their pieces, and what an anchor shifts.
inline double inverseSquareOf(double kHz) {
  return 1.0 / (kHz * kHz);
}

// The frequency of a positive 1/f^2.
inline double frequencyOfInverseSquare(double value) {
  return 1.0 / std::sqrt(value);
}

}  // namespace tunlin::curve
