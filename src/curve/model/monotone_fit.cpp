#include "curve/model/monotone_fit.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace tunlin::curve {
namespace {

// Strict inversions (i < j, values[i] > values[j]) by merge sort, which also
// sorts `values`.
std::uint64_t countInversions(std::vector<double>& values, std::vector<double>& scratch,
                              std::size_t begin, std::size_t end) {
  if (end - begin < 2) return 0;
  const std::size_t middle = begin + (end - begin) / 2;
  std::uint64_t count = countInversions(values, scratch, begin, middle) +
                        countInversions(values, scratch, middle, end);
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
std::uint64_t countTies(const std::vector<double>& sorted) {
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
  Pool(double value, int weight, std::size_t first) : first_(first), members_(1) {
    for (int i = 0; i < weight; ++i) insert(value);
  }

  // Every value between the two middle ones (one for an odd count) is a
  // median: each deviates least from the pool.
  double lowestMedian() const { return lower_.front(); }
  double highestMedian() const {
    return lower_.size() > upper_.size() ? lower_.front() : upper_.front();
  }
  std::size_t first() const { return first_; }
  std::size_t members() const { return members_; }
  std::size_t size() const { return lower_.size() + upper_.size(); }

  // The lowest value the pool can take, as a median and not below the pools
  // before it.
  double lowestFeasible = 0.0;

  // Takes in the next pool; the smaller one's values move, so that each value
  // moves O(log n) times in all.
  void absorb(Pool& next) {
    if (next.size() > size()) {
      std::swap(lower_, next.lower_);
      std::swap(upper_, next.upper_);
    }
    for (const double value : next.lower_) insert(value);
    for (const double value : next.upper_) insert(value);
    members_ += next.members_;
  }

 private:
  void insert(double value) {
    if (lower_.empty() || value <= lower_.front()) {
      lower_.push_back(value);
      std::push_heap(lower_.begin(), lower_.end());
    } else {
      upper_.push_back(value);
      std::push_heap(upper_.begin(), upper_.end(), std::greater<>());
    }
    if (lower_.size() > upper_.size() + 1) {
      std::pop_heap(lower_.begin(), lower_.end());
      upper_.push_back(lower_.back());
      lower_.pop_back();
      std::push_heap(upper_.begin(), upper_.end(), std::greater<>());
    } else if (upper_.size() > lower_.size()) {
      std::pop_heap(upper_.begin(), upper_.end(), std::greater<>());
      lower_.push_back(upper_.back());
      upper_.pop_back();
      std::push_heap(lower_.begin(), lower_.end());
    }
  }

  std::vector<double> lower_;
  std::vector<double> upper_;
  std::size_t first_;
  std::size_t members_;
};

// Pools adjacent values until every pool can take a median not below the
// pools before it (rising values).
std::vector<Pool> risingPools(std::span<const double> values, std::span<const int> weights) {
  constexpr double kNoBound = -std::numeric_limits<double>::infinity();
  std::vector<Pool> pools;
  for (std::size_t i = 0; i < values.size(); ++i) {
    pools.emplace_back(values[i], std::max(weights[i], 1), i);
    for (;;) {
      Pool& top = pools.back();
      const double floor = pools.size() >= 2 ? pools[pools.size() - 2].lowestFeasible : kNoBound;
      if (floor <= top.highestMedian()) {
        top.lowestFeasible = std::max(top.lowestMedian(), floor);
        break;
      }
      pools[pools.size() - 2].absorb(top);
      pools.pop_back();
    }
  }
  return pools;
}

// Each pool's value among its medians, rising from pool to pool. All such
// choices deviate equally; this one keeps a measured value where it can, so
// that of a typing error and its good neighbour only the error moves, and
// takes the middle where both ends are possible.
std::vector<double> poolValues(const std::vector<Pool>& pools) {
  std::vector<double> highestFeasible(pools.size());
  double ceiling = std::numeric_limits<double>::infinity();
  for (std::size_t i = pools.size(); i-- > 0;) {
    ceiling = std::min(ceiling, pools[i].highestMedian());
    highestFeasible[i] = ceiling;
  }
  std::vector<double> chosen;
  double previous = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const double low = std::max(pools[i].lowestMedian(), previous);
    const double high = highestFeasible[i];
    const double lowestMedian = pools[i].lowestMedian();
    const double highestMedian = pools[i].highestMedian();
    const bool lowestFits = lowestMedian >= low && lowestMedian <= high;
    const bool highestFits = highestMedian >= low && highestMedian <= high;
    double value = std::clamp(lowestMedian / 2 + highestMedian / 2, low, high);
    if (lowestFits != highestFits) value = lowestFits ? lowestMedian : highestMedian;
    chosen.push_back(value);
    previous = value;
  }
  return chosen;
}

}  // namespace

std::optional<Direction> trendOf(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::vector<double> scratch(sorted.size());
  const std::uint64_t falling = countInversions(sorted, scratch, 0, sorted.size());
  const std::uint64_t n = sorted.size();
  const std::uint64_t rising = n * (n - 1) / 2 - falling - countTies(sorted);
  if (rising == falling) return std::nullopt;
  return rising > falling ? Direction::rising : Direction::falling;
}

MonotoneFit monotoneFit(std::span<const double> values, std::span<const int> weights,
                        Direction direction) {
  // A falling fit is the rising fit of the negated values.
  const double sign = direction == Direction::rising ? 1.0 : -1.0;
  std::vector<double> signedValues;
  signedValues.reserve(values.size());
  for (const double value : values) signedValues.push_back(sign * value);
  const std::vector<Pool> pools = risingPools(signedValues, weights);
  const std::vector<double> chosen = poolValues(pools);

  MonotoneFit fit;
  fit.values.resize(values.size());
  fit.pooled.resize(values.size());
  for (std::size_t p = 0; p < pools.size(); ++p) {
    for (std::size_t i = pools[p].first(); i < pools[p].first() + pools[p].members(); ++i) {
      fit.values[i] = sign * chosen[p];
      fit.pooled[i] = pools[p].members() > 1;
    }
  }
  return fit;
}

}  // namespace tunlin::curve
