#pragma once

namespace tunlin::curve {

// One operating point measured now, that a curve is shifted through
// (anchoredCurve): a step and the frequency in kHz the loop resonates at
// there.
struct Anchor {
  double step = 0.0;
  double kHz = 0.0;
};

}  // namespace tunlin::curve
