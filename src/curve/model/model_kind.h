#pragma once

namespace tunlin::curve {

// The models a curve is made by; the table of models names and describes
// them.
enum class ModelKind {
  linear,               // straight lines in f between the points, as loop controllers join them
  linearInverseSquare,  // straight lines in 1/f^2
  pchip,                // a monotone piecewise cubic in 1/f^2 through the points, no overshoot
  spline,  // a smoothing spline in 1/f^2, its smoothing chosen by leave-one-out in steps
  lc,      // tunlin's two-point model through the lowest and the highest step
};

}  // namespace tunlin::curve
