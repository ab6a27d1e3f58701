#pragma once

#include "curve/input/curve_file_reader.h"

namespace tunlin::curve {

// The step for a frequency, interpolated linearly between the two rows around
// it; the rows' frequencies may rise or fall with the step, and on rows of one
// frequency the middle of their steps is taken. A frequency outside the rows
// or in the gap of a cut table, or rows whose frequency turns back, are a
// CurveError naming the range, the gap or the line.
double stepForFrequency(const CurveFileRows& curve, double frequencyKHz);

// The frequency at a step, likewise; the steps may rise or fall.
double frequencyAtStep(const CurveFileRows& curve, double step);

// The error stepForFrequency gives for any frequency where the rows'
// frequency turns back, for a caller that must know before its first look-up.
void checkFrequenciesRunOneWay(const CurveFileRows& curve);

}  // namespace tunlin::curve
