#include "curve/model/monotone_fit.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace tunlin::curve {
namespace {

// Strict inversions (i < j, values[i] > values[j]) by merge sort, which also
// sorts `values`.
std::uint64_t countInversions(std::span<double> values, std::span<double> scratch,
                              std::size_t begin, std::size_t end) {
  // A few values by insertion, which moves a value past exactly those
  // before it that are greater.
  constexpr std::size_t kByInsertion = 16;
  if (end - begin <= kByInsertion) {
    std::uint64_t count = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
      const double value = values[i];
      std::size_t j = i;
      for (; j > begin && values[j - 1] > value; --j) values[j] = values[j - 1];
      values[j] = value;
      count += i - j;
    }
    return count;
  }
  const std::size_t middle = begin + (end - begin) / 2;
  std::uint64_t count = countInversions(values, scratch, begin, middle) +
                        countInversions(values, scratch, middle, end);
  // Halves in order already (values that mostly rise, far apart): no pair
  // across them is inverted, and together they are sorted.
  if (values[middle - 1] <= values[middle]) return count;
  // Of values that mostly rise only those near the middle overlap: the left
  // ones not above the right's least and the right ones not below the
  // left's greatest are inverted with none and stay where they are.
  const auto at = [&values](std::size_t i) {
    return values.begin() + static_cast<std::ptrdiff_t>(i);
  };
  begin = static_cast<std::size_t>(std::upper_bound(at(begin), at(middle), values[middle]) -
                                   values.begin());
  end = static_cast<std::size_t>(std::lower_bound(at(middle), at(end), values[middle - 1]) -
                                 values.begin());
  std::size_t left = begin;
  std::size_t right = middle;
  std::size_t out = begin;
  while (left < middle && right < end) {
    // An equal value goes left first, so what stays on the left is greater.
    if (values[left] <= values[right]) {
      scratch[out++] = values[left++];
    } else {
      count += middle - left;
      scratch[out++] = values[right++];
    }
  }
  std::copy(values.begin() + static_cast<std::ptrdiff_t>(left),
            values.begin() + static_cast<std::ptrdiff_t>(middle),
            scratch.begin() + static_cast<std::ptrdiff_t>(out));
  out += middle - left;
  std::copy(values.begin() + static_cast<std::ptrdiff_t>(right),
            values.begin() + static_cast<std::ptrdiff_t>(end),
            scratch.begin() + static_cast<std::ptrdiff_t>(out));
  std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(begin),
            scratch.begin() + static_cast<std::ptrdiff_t>(end),
            values.begin() + static_cast<std::ptrdiff_t>(begin));
  return count;
}

// Pairs of equal values in sorted values.
std::uint64_t countTies(std::span<const double> sorted) {
  std::uint64_t ties = 0;
  std::size_t runStart = 0;
  for (std::size_t i = 1; i <= sorted.size(); ++i) {
    if (i == sorted.size() || sorted[i] != sorted[runStart]) {
      const std::uint64_t run = i - runStart;
      ties += run * (run - 1) / 2;
      runStart = i;
    }
  }
  return ties;
}

// A pool of adjacent values and its running median: the lower half in a
// max-heap, the upper half in a min-heap, the lower half as large or one
// larger. A value of weight w counts w times.
class Pool {
 public:
  // A value measured once is held alone, without heaps, until the pool
  // takes in another: most pools never do, and a pool alone is small.
  Pool(double value, int weight, std::size_t first)
      : first_(static_cast<std::uint32_t>(first)), members_(1), single_(value) {
    if (weight != 1) {
      heaps_ = std::make_unique<Heaps>();
      for (int i = 0; i < weight; ++i) insert(value);
    }
  }

  // Every value between the two middle ones (one for an odd count) is a
  // median: each deviates least from the pool.
  double lowestMedian() const { return heaps_ ? heaps_->lower.front() : single_; }
  double highestMedian() const {
    if (!heaps_) return single_;
    return heaps_->lower.size() > heaps_->upper.size() ? heaps_->lower.front()
                                                       : heaps_->upper.front();
  }
  std::size_t first() const { return first_; }
  std::size_t members() const { return members_; }
  std::size_t size() const { return heaps_ ? heaps_->lower.size() + heaps_->upper.size() : 1; }

  // The lowest value the pool can take, as a median and not below the pools
  // before it.
  double lowestFeasible = 0.0;

  // Takes in the next pool; the smaller one's values move, so that each value
  // moves O(log n) times in all.
  void absorb(Pool& next) {
    spread();
    next.spread();
    if (next.size() > size()) std::swap(heaps_, next.heaps_);
    for (const double value : next.heaps_->lower) insert(value);
    for (const double value : next.heaps_->upper) insert(value);
    members_ += next.members_;
  }

 private:
  struct Heaps {
    std::vector<double> lower;  // a max-heap, as large as upper or one larger
    std::vector<double> upper;  // a min-heap
  };

  // The value held alone into heaps.
  void spread() {
    if (heaps_) return;
    heaps_ = std::make_unique<Heaps>();
    insert(single_);
  }

  void insert(double value) {
    std::vector<double>& lower = heaps_->lower;
    std::vector<double>& upper = heaps_->upper;
    if (lower.empty() || value <= lower.front()) {
      lower.push_back(value);
      std::push_heap(lower.begin(), lower.end());
    } else {
      upper.push_back(value);
      std::push_heap(upper.begin(), upper.end(), std::greater<>());
    }
    if (lower.size() > upper.size() + 1) {
      std::pop_heap(lower.begin(), lower.end());
      upper.push_back(lower.back());
      lower.pop_back();
      std::push_heap(upper.begin(), upper.end(), std::greater<>());
    } else if (upper.size() > lower.size()) {
      std::pop_heap(upper.begin(), upper.end(), std::greater<>());
      lower.push_back(upper.back());
      upper.pop_back();
      std::push_heap(lower.begin(), lower.end());
    }
  }

  std::uint32_t first_;
  std::uint32_t members_;
  double single_;
  std::unique_ptr<Heaps> heaps_;
};

// Pools adjacent values until every pool can take a median not below the
// pools before it (rising values). `floor` is the lowest feasible value of
// the pool before the first value (minus infinity for none); a pool that
// would have to merge with that one marks the run `reachedBelow`.
struct PoolRun {
  std::vector<Pool> pools;
  bool reachedBelow = false;
};

PoolRun risingPools(std::span<const double> values, std::span<const int> weights, double floor,
                    std::size_t firstIndex) {
  PoolRun run;
  std::vector<Pool>& pools = run.pools;
  pools.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    pools.emplace_back(values[i], std::max(weights[i], 1), firstIndex + i);
    for (;;) {
      Pool& top = pools.back();
      const double below = pools.size() >= 2 ? pools[pools.size() - 2].lowestFeasible : floor;
      if (below <= top.highestMedian()) {
        top.lowestFeasible = std::max(top.lowestMedian(), below);
        break;
      }
      if (pools.size() == 1) {
        run.reachedBelow = true;
        top.lowestFeasible = std::max(top.lowestMedian(), below);
        break;
      }
      pools[pools.size() - 2].absorb(top);
      pools.pop_back();
    }
  }
  return run;
}

// Each pool's value among its medians, rising from pool to pool, given the
// value of the pool before (`previous`) and the highest feasible value of the
// pool after (`ceiling`). All such choices deviate equally; this one keeps a
// measured value where it can, so that of a typing error and its good
// neighbour only the error moves, and takes the middle where both ends are
// possible. Each pool's figures go to `take`, in order; `highs` is storage.
template <typename Take>
void choosePools(const std::vector<Pool>& pools, double previous, double ceiling,
                 std::vector<double>& highs, Take take) {
  highs.resize(pools.size());
  for (std::size_t i = pools.size(); i-- > 0;) {
    ceiling = std::min(ceiling, pools[i].highestMedian());
    highs[i] = ceiling;
  }
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const Pool& pool = pools[i];
    const double lowestMedian = pool.lowestMedian();
    const double highestMedian = pool.highestMedian();
    const double low = std::max(lowestMedian, previous);
    const double high = highs[i];
    const bool lowestFits = lowestMedian >= low && lowestMedian <= high;
    const bool highestFits = highestMedian >= low && highestMedian <= high;
    double value = std::clamp(lowestMedian / 2 + highestMedian / 2, low, high);
    if (lowestFits != highestFits) value = lowestFits ? lowestMedian : highestMedian;
    take(FittedPool{static_cast<std::uint32_t>(pool.first()),
                    static_cast<std::uint32_t>(pool.members()), pool.lowestFeasible, high, value});
    previous = value;
  }
}

std::vector<FittedPool> chosenPools(const std::vector<Pool>& pools, double previous,
                                    double ceiling) {
  std::vector<FittedPool> chosen;
  chosen.reserve(pools.size());
  std::vector<double> highs;
  choosePools(pools, previous, ceiling, highs,
              [&chosen](const FittedPool& pool) { chosen.push_back(pool); });
  return chosen;
}

constexpr double kNoFloor = -std::numeric_limits<double>::infinity();
constexpr double kNoCeiling = std::numeric_limits<double>::infinity();

}  // namespace

PairCounts pairCountsOf(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  // Left as it comes: only the merges that move values write to it.
  const auto scratch = std::make_unique_for_overwrite<double[]>(sorted.size());
  return pairCountsIn(sorted, {scratch.get(), sorted.size()});
}

PairCounts pairCountsIn(std::span<double> sorted, std::span<double> scratch) {
  // Counted on the values in the order in which they mostly rise, where most
  // halves are in order already: for values that fall, the inversions of
  // the values reversed are their rising pairs.
  const bool falls = !sorted.empty() && sorted.back() < sorted.front();
  if (falls) std::reverse(sorted.begin(), sorted.end());
  const std::uint64_t inverted = countInversions(sorted, scratch, 0, sorted.size());
  const std::uint64_t n = sorted.size();
  const std::uint64_t others = n * (n - 1) / 2 - inverted - countTies(sorted);
  return falls ? PairCounts{inverted, others} : PairCounts{others, inverted};
}

std::optional<Direction> PairCounts::trend() const {
  if (rising == falling) return std::nullopt;
  return rising > falling ? Direction::rising : Direction::falling;
}

bool PairCounts::holdsWithoutAnyOne(std::size_t values) const {
  const std::uint64_t margin = rising > falling ? rising - falling : falling - rising;
  // A value takes part in n - 1 pairs: a wider margin holds without any.
  return margin > values - 1;
}

std::optional<Direction> trendOf(std::span<const double> values) {
  return pairCountsOf(values).trend();
}

std::vector<std::optional<Direction>> trendsWithoutEach(std::span<const double> values) {
  const std::size_t n = values.size();
  std::vector<double> sorted(values.begin(), values.end());
  const auto scratch = std::make_unique_for_overwrite<double[]>(n);
  const std::uint64_t falling = countInversions(sorted, {scratch.get(), n}, 0, n);
  const std::uint64_t rising = std::uint64_t{n} * (n - 1) / 2 - falling - countTies(sorted);
  if (PairCounts{rising, falling}.holdsWithoutAnyOne(n)) return {};
  // The pairs of each value: those before it below and above it, by a count
  // of the values seen so far in the order of their ranks.
  std::vector<std::size_t> seen(n + 1, 0);
  const auto rankOf = [&sorted](double value) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) -
                                    sorted.begin());
  };
  const auto add = [&seen](std::size_t rank) {
    for (std::size_t i = rank + 1; i < seen.size(); i += i & (~i + 1)) ++seen[i];
  };
  const auto below = [&seen](std::size_t rank) {  // seen with a rank below `rank`
    std::size_t count = 0;
    for (std::size_t i = rank; i > 0; i -= i & (~i + 1)) count += seen[i];
    return count;
  };
  std::vector<std::optional<Direction>> trends(n);
  std::vector<std::uint64_t> risingPairs(n);
  std::vector<std::uint64_t> fallingPairs(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t low = rankOf(values[k]);
    const std::size_t high = static_cast<std::size_t>(
        std::upper_bound(sorted.begin(), sorted.end(), values[k]) - sorted.begin());
    const std::size_t lowerBefore = below(low);
    const std::size_t higherBefore = k - below(high);
    risingPairs[k] = lowerBefore;
    fallingPairs[k] = higherBefore;
    // The values after it: all values of a rank below, less those before.
    risingPairs[k] += (n - high) - higherBefore;
    fallingPairs[k] += low - lowerBefore;
    add(low);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t r = rising - risingPairs[k];
    const std::uint64_t f = falling - fallingPairs[k];
    if (r != f) trends[k] = r > f ? Direction::rising : Direction::falling;
  }
  return trends;
}

MonotonePools monotonePools(std::span<const double> values, std::span<const int> weights,
                            Direction direction) {
  return monotonePools(std::vector<double>(values.begin(), values.end()),
                       std::vector<int>(weights.begin(), weights.end()), direction);
}

MonotonePools monotonePools(std::vector<double>&& values, std::vector<int>&& weights,
                            Direction direction) {
  MonotonePools result;
  result.sign = direction == Direction::rising ? 1.0 : -1.0;
  result.values = std::move(values);
  for (double& value : result.values) value *= result.sign;
  result.weights = std::move(weights);
  const std::vector<Pool> pools = risingPools(result.values, result.weights, kNoFloor, 0).pools;
  result.firsts.reserve(pools.size());
  result.poolOf.reserve(result.values.size());
  std::vector<double> highs;
  choosePools(pools, kNoFloor, kNoCeiling, highs, [&result](const FittedPool& pool) {
    const auto index = static_cast<std::uint32_t>(result.firsts.size());
    result.firsts.push_back(pool.first);
    result.poolOf.insert(result.poolOf.end(), pool.members, index);
    const double own = result.values[pool.first];
    if (pool.members != 1 || pool.lowestFeasible != own || pool.highestFeasible != own ||
        pool.value != own) {
      result.kept.push_back(pool);
    }
  });
  return result;
}

FittedPool MonotonePools::pool(std::size_t pool) const {
  const std::uint32_t first = firsts[pool];
  const auto at =
      std::lower_bound(kept.begin(), kept.end(), first,
                       [](const FittedPool& p, std::uint32_t f) { return p.first < f; });
  if (at != kept.end() && at->first == first) return *at;
  const double own = values[first];
  return {first, 1, own, own, own};
}

MonotoneFit monotoneFit(std::span<const double> values, std::span<const int> weights,
                        Direction direction) {
  const MonotonePools fitted = monotonePools(values, weights, direction);
  MonotoneFit fit;
  fit.values.resize(values.size());
  fit.pooled.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) fit.values[i] = fitted.sign * fitted.values[i];
  for (const FittedPool& pool : fitted.kept) {
    for (std::size_t i = pool.first; i < pool.first + pool.members; ++i) {
      fit.values[i] = fitted.sign * pool.value;
      fit.pooled[i] = pool.members > 1;
    }
  }
  return fit;
}

std::optional<RefitWindow> refitWithout(const MonotonePools& fit, std::size_t k,
                                        std::size_t mostValues) {
  const std::size_t poolCount = fit.poolCount();
  const std::size_t own = fit.poolOf[k];
  // A value alone between values alone: what crosses to the others is their
  // own values, the same without it.
  const auto alone = [&fit, poolCount](std::size_t pool) {
    return pool >= poolCount || fit.members(pool) == 1;
  };
  if (alone(own) && (own == 0 || alone(own - 1)) && alone(own + 1)) {
    return RefitWindow{k, k + 1, {}};
  }
  std::size_t left = own == 0 ? 0 : own - 1;
  std::size_t right = std::min(own + 1, poolCount - 1);
  std::vector<double> values;
  std::vector<int> weights;
  for (;;) {
    const std::size_t begin = fit.firsts[left];
    const std::size_t end = fit.firsts[right] + fit.members(right);
    if (end - begin > mostValues) return std::nullopt;
    values.clear();
    weights.clear();
    for (std::size_t i = begin; i < end; ++i) {
      if (i == k) continue;
      values.push_back(fit.values[i]);
      weights.push_back(fit.weights[i]);
    }
    const FittedPool before = left == 0 ? FittedPool{} : fit.pool(left - 1);
    const double floor = left == 0 ? kNoFloor : before.lowestFeasible;
    const double previous = left == 0 ? kNoFloor : before.value;
    const double ceiling =
        right + 1 == poolCount ? kNoCeiling : fit.pool(right + 1).highestFeasible;
    const PoolRun run = risingPools(values, weights, floor, 0);
    bool widenLeft = run.reachedBelow;
    bool widenRight = false;
    std::vector<FittedPool> chosen;
    if (!run.pools.empty()) {
      chosen = chosenPools(run.pools, previous, ceiling);
      // Beyond the window the reduced run goes on as the whole one did when
      // what crosses the window's edges is the same.
      if (left > 0 && chosen.front().highestFeasible != fit.pool(left).highestFeasible) {
        widenLeft = true;
      }
      if (right + 1 < poolCount &&
          (chosen.back().lowestFeasible != fit.pool(right).lowestFeasible ||
           chosen.back().value != fit.pool(right).value)) {
        widenRight = true;
      }
    }
    widenLeft = widenLeft && left > 0;
    widenRight = widenRight && right + 1 < poolCount;
    if (!widenLeft && !widenRight) {
      RefitWindow window;
      window.begin = begin;
      window.end = end;
      window.values.reserve(values.size());
      for (const FittedPool& pool : chosen) {
        for (std::size_t i = 0; i < pool.members; ++i)
          window.values.push_back(fit.sign * pool.value);
      }
      return window;
    }
    if (widenLeft) left = own - std::min(own, 2 * (own - left) + 1);
    if (widenRight) right = std::min(poolCount - 1, own + 2 * (right - own) + 1);
  }
}

}  // namespace tunlin::curve
