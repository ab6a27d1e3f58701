#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "curve/input/points_file.h"
#include "curve/model/backlash.h"

namespace tunlin::curve {

// The steps a move may go to: the curve's range, ends included.
struct StepRange {
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
  bool holds(std::int64_t step) const { return step >= lowest && step <= highest; }
};

// --approach and --overshoot: every move arrives going `travel` (up: to
// rising steps), one that would arrive the other way going `overshoot`
// steps past its target first.
struct Approach {
  std::optional<Travel> travel;
  std::int64_t overshoot = 0;
};

// The steps one move is sent to, the target last; each within the range.
struct MovePlan {
  std::vector<std::int64_t> steps;
  // An overshoot cut at an end of the range: how many steps it fell short,
  // and the end.
  std::int64_t shortfall = 0;
  std::int64_t cutAt = 0;
};

// The plan of a move to `target` (within `range`) from `from`, the position
// where it is known. Without an approach, the target alone; with one, the
// overshoot first where the move would arrive the other way or where the
// position is unknown, cut at the range's end. A move from the target itself
// goes straight there.
MovePlan planMove(std::int64_t target, std::optional<double> from, const Approach& approach,
                  StepRange range);

// The overshoot that takes up the backlash the points measure: its upper
// quartile (of down minus up, or of its size where the drive comes back
// short the other way) with a tenth more, rounded up.
std::int64_t overshootFor(const Backlash& backlash);

}  // namespace tunlin::curve
