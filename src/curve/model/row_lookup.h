#pragma once

#include "curve/model/curve_file_reader.h"

namespace tunlin::curve {

// The step for a frequency, interpolated linearly between the two rows around
// it; the rows' frequencies may rise or fall with the step, and on rows of one
// frequency the middle of their steps is taken. A frequency outside the rows,
// or rows whose frequency turns back, are a CurveError naming the range or
// the line.
double stepForFrequency(const CurveFileRows& curve, double frequencyKHz);

// The frequency at a step, likewise; the steps may rise or fall.
double frequencyAtStep(const CurveFileRows& curve, double step);

}  // namespace tunlin::curve
