#pragma once

#include <optional>
#include <span>
#include <vector>

#include "curve/model/curve_point.h"

namespace tunlin::curve {

// The direction most pairs of values agree on, the values in step order
// (Kendall's concordance): one wrong value turns at most its own pairs.
// No value when as many pairs rise as fall.
std::optional<Direction> trendOf(std::span<const double> values);

struct MonotoneFit {
  std::vector<double> values;
  // Whether a value was pooled with neighbours that ran against the direction.
  std::vector<bool> pooled;
};

// The closest monotone sequence in the least absolute deviation: adjacent
// violators are pooled, each pool taking a weighted median of its values,
// so that one typing error moves only itself and not a stretch of good
// points as a mean would. Where a pool's medians form a range, a measured
// value is kept if the neighbours allow only one end, else the middle is
// taken. Weights are the number of measurements behind each value (at least
// 1). O(n log^2 n).
MonotoneFit monotoneFit(std::span<const double> values, std::span<const int> weights,
                        Direction direction);

}  // namespace tunlin::curve
