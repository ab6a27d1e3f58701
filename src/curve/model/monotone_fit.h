#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "curve/model/curve_point.h"

namespace tunlin::curve {

// The direction most pairs of values agree on, the values in step order
// (Kendall's concordance): one wrong value turns at most its own pairs.
// No value when as many pairs rise as fall.
std::optional<Direction> trendOf(std::span<const double> values);

// The pairs of values that rise and that fall, in step order (ties in
// neither); O(n log n).
struct PairCounts {
  std::uint64_t rising = 0;
  std::uint64_t falling = 0;
  std::optional<Direction> trend() const;
  // Whether leaving out any one of `values` values keeps the trend.
  bool holdsWithoutAnyOne(std::size_t values) const;
};
PairCounts pairCountsOf(std::span<const double> values);
// The same of values in the caller's storage, which it leaves sorted;
// `scratch` as many.
PairCounts pairCountsIn(std::span<double> values, std::span<double> scratch);

// The trend of the values without each one in turn, where leaving one out
// could change it; empty where no value can (the margin of pairs is wider
// than the pairs of one value).
std::vector<std::optional<Direction>> trendsWithoutEach(std::span<const double> values);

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

// One pool of the fit, in the fit's rising sense (a falling fit is the rising
// fit of the negated values).
struct FittedPool {
  std::uint32_t first = 0;  // index of its first value
  std::uint32_t members = 0;
  double lowestFeasible = 0.0;   // the lowest value the pools before it allow
  double highestFeasible = 0.0;  // the highest value the pools after it allow
  double value = 0.0;            // the one chosen
};

// The fit with what a refit without one value needs: the pools and the
// values and weights it was made from. Most pools hold one value, which is
// then all of their figures (the feasible values and the value chosen): only
// the others are kept whole, so that a fit of a million points holds a few
// bytes a pool.
struct MonotonePools {
  double sign = 1.0;           // -1 for a falling fit
  std::vector<double> values;  // times sign
  std::vector<int> weights;
  std::vector<std::uint32_t> poolOf;  // the pool of each value
  std::vector<std::uint32_t> firsts;  // the first value of each pool
  // The pools whose figures are not all their one value's, by rising first.
  std::vector<FittedPool> kept;

  std::size_t poolCount() const { return firsts.size(); }
  std::size_t members(std::size_t pool) const {
    return (pool + 1 < firsts.size() ? firsts[pool + 1] : values.size()) - firsts[pool];
  }
  FittedPool pool(std::size_t pool) const;
};

MonotonePools monotonePools(std::span<const double> values, std::span<const int> weights,
                            Direction direction);
// The same, taking the values and weights over rather than copying them.
MonotonePools monotonePools(std::vector<double>&& values, std::vector<int>&& weights,
                            Direction direction);

// The values [begin, end) of the fit made without value k (which lies
// among them), its own left out; outside them the fit without k is the
// whole fit's.
struct RefitWindow {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<double> values;  // end - begin - 1 of them
};

// The same fit made without value k, in the same direction, exactly as
// monotoneFit would make it. Only the pools around k are refitted: the window
// grows until what crosses its edges (the lowest feasible value and the value
// of the pool before it, the highest feasible value after it) is what the
// whole fit has there. No value when the window would pass `mostValues`.
std::optional<RefitWindow> refitWithout(const MonotonePools& fit, std::size_t k,
                                        std::size_t mostValues);

}  // namespace tunlin::curve
