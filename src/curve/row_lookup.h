#pragma once

#include "curve/curve_rows.h"

namespace tunlin::curve {

// The step for a frequency, interpolated linearly between the two rows around
// it; the rows' frequencies may rise or fall with the step, and on rows of one
// frequency the middle of their steps is taken. A frequency outside the rows,
// or rows whose frequency turns back, are a CurveError naming the range or
// the line.
double stepForFrequency(const CurveRows& curve, double frequencyKHz);

// The frequency at a step, likewise; the steps may rise or fall.
double frequencyAtStep(const CurveRows& curve, double step);

}  // namespace tunlin::curve
