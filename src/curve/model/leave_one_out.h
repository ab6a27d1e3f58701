#pragma once

#include <span>
#include <vector>

#include "curve/model/curve_model.h"
#include "curve/model/curve_point.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// One inner point left out: what the curve made from the rest says there.
struct LeftOutPoint {
  double step = 0.0;
  double frequencyKHz = 0.0;  // measured
  double curveKHz = 0.0;      // the rest's frequency at the point's step
  // The rest's step for the measured frequency; for one beyond the rest's
  // range, the step of its nearest end.
  double curveStep = 0.0;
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

// Leaves out each point of the set but the lowest and the highest step in
// turn and compares its measured frequency (the mean at its step, before the
// monotone fit) with the curve made from the others' monotone points. The
// rest is not fitted anew: taking one point out of a monotone sequence leaves
// it monotone, and the median fit lets a point move its neighbours little.
// For pchip and linear only the neighbourhood of the point left out is
// rebuilt, so that each costs O(log n), not a whole new curve.
LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set,
                        InterpolationSpace space = kDefaultSpace);

// The same for points a curve is made from, each compared with its own
// frequency.
LeaveOneOut leaveOneOut(ModelKind kind, std::span<const CurvePoint> points,
                        InterpolationSpace space = kDefaultSpace);

}  // namespace tunlin::curve
