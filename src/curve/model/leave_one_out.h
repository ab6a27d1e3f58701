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
// turn (with every measurement at its step) and compares its measured
// frequency (the mean at its step, before the monotone fit) with the curve
// made from the others, as the set of the file without that point would
// make it: the monotone fit made again without it, then the model's curve.
// Only the neighbourhood is refitted (the pools around the point, the pieces
// around them), so that each point costs about O(log n) where nothing is
// pooled. Where the refitted window would pass 64 values (pools of dozens of
// points), the others keep their values.
LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set);

}  // namespace tunlin::curve
