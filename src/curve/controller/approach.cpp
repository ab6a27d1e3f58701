/*
 * Plans a move so that its last leg runs in the approach's direction, and derives the overshoot
 * needed from measured backlash.
 */
#include "curve/controller/approach.h"

#include <cmath>

namespace tunlin::curve {

MovePlan planMove(std::int64_t target, std::optional<double> from, const Approach& approach,
                  StepRange range) {
  MovePlan plan;
  const bool up = approach.travel == Travel::up;
  // Where the move arrives the approach's way already, or does not move.
  const bool straight =
      !approach.travel || approach.overshoot <= 0 ||
      (from && (up ? *from <= static_cast<double>(target) : *from >= static_cast<double>(target)));
  // An unknown start is treated as being on the wrong side, so it overshoots too.
  if (!straight) {
    const std::int64_t wanted = up ? target - approach.overshoot : target + approach.overshoot;
    // Going up to 100 with overshoot 30 and lowest step 80, 70 becomes 80: shortfall 10, steps 80
    // then 100.
    const std::int64_t past = up ? std::max(wanted, range.lowest) : std::min(wanted, range.highest);
    if (past != wanted) {
      plan.shortfall = up ? past - wanted : wanted - past;
      plan.cutAt = past;
    }
    if (past != target) plan.steps.push_back(past);
  }
  plan.steps.push_back(target);
  return plan;
}

std::int64_t overshootFor(const Backlash& backlash) {
  // The quartile farther from zero on the median's side, as a size: median -150 with lower
  // quartile -200 gives 200.
  const double quartile =
      backlash.medianSteps >= 0 ? backlash.upperQuartileSteps : -backlash.lowerQuartileSteps;
  // Written negated so that NaN gives 0 as well.
  if (!(quartile > 0)) return 0;
  // Eleven tenths, not 1.1 times: 200 gives 220, not 220.00000000000003.
  return static_cast<std::int64_t>(std::ceil(quartile * 11.0 / 10.0));
}

}  // namespace tunlin::curve
