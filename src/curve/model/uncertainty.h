#pragma once

#include <optional>
#include <span>
#include <vector>

#include "curve/model/backlash.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// What a looked-up step or frequency may be off by: the root of the sum of
// the squares of
// - the larger leave-one-out error of the two measured points around it (in
//   the end stretches, the nearest inner point's),
// - the repeatability: the standard deviation of the frequencies of points
//   measured more than once at one step, pooled over those steps,
// - half the median backlash, when the curve is made from both directions,
// - half a kHz, the rounding of a curve file's whole-kHz rows.
// The parts in kHz are converted to steps by the curve's slope there, and
// back.
struct Uncertainty {
  struct Inner {
    double step = 0.0;
    double errorSteps = 0.0;  // the largest at the step, absolute
    double errorKHz = 0.0;
  };
  std::vector<Inner> inner;                 // by rising step; none from a curve file
  std::optional<double> repeatabilityKHz;   // none without a step measured twice
  std::optional<double> halfBacklashSteps;  // where the curve mixes both directions
  bool backlashKnown = false;               // the points came both ways
  bool rounding = false;                    // looked up in a curve file
};

// Of a curve made from measured points, with the leave-one-out figures of
// its model and the backlash between the points' directions.
Uncertainty uncertaintyOf(const MeasuredCurve& points, const LeaveOneOut& errors,
                          const std::optional<Backlash>& backlash);

// Of a curve file alone: its rounding.
Uncertainty curveFileUncertainty();

struct Spread {
  double steps = 0.0;
  double kHz = 0.0;
};

// At a step where the curve changes by `slopeKHzPerStep` (either sign); a
// part in kHz where the curve is flat counts in kHz only.
Spread uncertaintyAt(const Uncertainty& uncertainty, double step, double slopeKHzPerStep);

// The same at steps that never fall, each found from the last: linear in
// the points for all of them.
class UncertaintyWalk {
 public:
  explicit UncertaintyWalk(const Uncertainty& uncertainty) : uncertainty_(uncertainty) {}
  Spread at(double step, double slopeKHzPerStep);

 private:
  const Uncertainty& uncertainty_;
  std::size_t above_ = 0;  // the first inner point above the last step
};

}  // namespace tunlin::curve
