#pragma once

#include <complex>
#include <string_view>
#include <vector>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

// One frequency of a one-port sweep.
struct SweepSample {
  double frequencyHz = 0.0;
  std::complex<double> reflection;  // Γ, finite
  int line = 0;                     // in the file, from 1
};

// Reads a one-port Touchstone file, version 1.x or the one-port subset of
// 2.0, into its samples by strictly rising frequency, at least three. S data
// is Γ as it stands; Y and Z data become Γ with the reference resistance. A
// 1.x file's port count is the `.sNp` extension of `name` where it names
// one, else the count of numbers on a data line. Anything else, a file of
// more than one port among it, and a line longer than kLongestLine, is a
// CurveError "NAME:LINE: what is wrong".
std::vector<SweepSample> readTouchstone(ByteSource bytes, std::string_view name);
std::vector<SweepSample> readTouchstone(std::string_view text, std::string_view name);

}  // namespace tunlin::curve
