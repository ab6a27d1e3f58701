#pragma once

#include <span>
#include <vector>

#include "curve/curve_model.h"
#include "curve/curve_point.h"

namespace tunlin::curve {

// One inner point left out: what the curve made from the rest says there.
struct LeftOutPoint {
  double step = 0.0;
  double frequencyKHz = 0.0;
  double curveKHz = 0.0;    // the rest's frequency at the point's step
  double curveStep = 0.0;   // the rest's step for the point's frequency
  double errorKHz = 0.0;    // curveKHz - frequencyKHz
  double errorSteps = 0.0;  // curveStep - step
};

struct LeaveOneOut {
  std::vector<LeftOutPoint> points;  // by rising step
  // Over the points; all 0 when there is no inner point.
  double maxKHz = 0.0;  // the largest absolute error
  double rmsKHz = 0.0;
  double maxSteps = 0.0;
  double rmsSteps = 0.0;
};

// Leaves out each point but the lowest and the highest step in turn, as
// makeCurve takes them. For pchip and linear only the neighbourhood of the
// point changes, so each costs O(log n), not a whole new curve.
LeaveOneOut leaveOneOut(ModelKind kind, std::span<const CurvePoint> points,
                        InterpolationSpace space = kDefaultSpace);

}  // namespace tunlin::curve
