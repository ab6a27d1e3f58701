#include "curve/model/monotone_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(MonotoneFit, TrendFollowsMostPairs) {
  struct Case {
    std::string label;
    std::vector<double> values;
    std::optional<Direction> trend;
  };
  const std::vector<Case> cases = {
      {"rising", {1, 2, 3}, Direction::rising},
      {"falling", {3, 2, 1}, Direction::falling},
      {"two values", {5, 4}, Direction::falling},
      // A least-squares choice between the two monotone fits picks falling here.
      {"a wild first value",
       {7000, 70740, 7060, 7090, 7120, 7150, 7180, 7210, 7240, 7270},
       Direction::rising},
      {"a wild last value", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1000}, Direction::falling},
      {"ties do not vote", {1, 1, 1, 2}, Direction::rising},
      {"as many rise as fall", {1, 2, 1}, std::nullopt},
      {"all equal", {4, 4, 4}, std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(trendOf(row.values), row.trend);
  }
}

TEST(MonotoneFit, OneTypingErrorMovesOnlyItself) {
  // A mean would pull a stretch of the sweep to the error; of the error and
  // the neighbour it is pooled with, only the error moves.
  struct Case {
    std::string label;
    std::vector<double> values;
    std::vector<double> fitted;
  };
  const std::vector<Case> cases = {
      {"7120 typed as 70740",
       {7000, 7030, 7060, 70740, 7150, 7180, 7210},
       {7000, 7030, 7060, 7150, 7150, 7180, 7210}},
      {"7060 typed as 706", {7000, 7030, 706, 7090, 7120}, {7000, 7030, 7030, 7090, 7120}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const std::vector<int> weights(row.values.size(), 1);
    EXPECT_EQ(monotoneFit(row.values, weights, Direction::rising).values, row.fitted);
  }
}

TEST(MonotoneFit, FallingAndWeighted) {
  // The value measured three times outweighs its single neighbour.
  const std::vector<double> values = {30, 20, 21, 10};
  const MonotoneFit fit = monotoneFit(values, std::vector<int>{1, 3, 1, 1}, Direction::falling);
  EXPECT_EQ(fit.values, (std::vector<double>{30, 20, 20, 10}));
  // Equal weights: the pool's median is the middle of its two values.
  const MonotoneFit even = monotoneFit(values, std::vector<int>{1, 1, 1, 1}, Direction::falling);
  EXPECT_EQ(even.values, (std::vector<double>{30, 20.5, 20.5, 10}));
}

// The least total absolute deviation of any rising sequence, by a dynamic
// programme over the values themselves, where an optimum can always be found.
double bestRisingDeviation(const std::vector<double>& values, const std::vector<int>& weights) {
  std::vector<double> levels = values;
  std::sort(levels.begin(), levels.end());
  std::vector<double> best(levels.size(), 0.0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    double runningBest = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < levels.size(); ++j) {
      runningBest = std::min(runningBest, best[j]);
      best[j] = runningBest + weights[i] * std::fabs(values[i] - levels[j]);
    }
  }
  return *std::min_element(best.begin(), best.end());
}

TEST(MonotoneFit, IsMonotoneAndOptimalOnRandomData) {
  std::mt19937 random(12);
  std::uniform_int_distribution<int> size(1, 12);
  std::uniform_int_distribution<int> value(0, 9);  // many ties
  std::uniform_int_distribution<int> weight(1, 3);
  for (int round = 0; round < 2000; ++round) {
    const int n = size(random);
    std::vector<double> values;
    std::vector<int> weights;
    for (int i = 0; i < n; ++i) {
      values.push_back(value(random) + 0.25 * i);
      weights.push_back(weight(random));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const MonotoneFit fit = monotoneFit(values, weights, Direction::rising);
    ASSERT_TRUE(std::is_sorted(fit.values.begin(), fit.values.end()));
    double deviation = 0.0;
    for (int i = 0; i < n; ++i) deviation += weights[i] * std::fabs(values[i] - fit.values[i]);
    EXPECT_NEAR(deviation, bestRisingDeviation(values, weights), 1e-9);
    for (int i = 0; i < n; ++i) {
      if (!fit.pooled[i]) {
        EXPECT_EQ(fit.values[i], values[i]);
      }
    }
  }
}

TEST(MonotoneFit, PairsCountedAsOneByOne) {
  // Halves already in order are taken whole, and falling values are counted
  // reversed: rising and falling runs, noise, ties, flat stretches.
  std::mt19937 random(21);
  std::uniform_int_distribution<int> size(0, 90);
  std::uniform_int_distribution<int> noise(-3, 3);
  for (int round = 0; round < 400; ++round) {
    const int n = size(random);
    const int slope = round % 3 - 1;
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.push_back(slope * i + (round % 4 == 0 ? 0 : noise(random)));
    PairCounts expected;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        expected.rising += values[j] > values[i] ? 1 : 0;
        expected.falling += values[j] < values[i] ? 1 : 0;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const PairCounts counted = pairCountsOf(values);
    EXPECT_EQ(counted.rising, expected.rising);
    EXPECT_EQ(counted.falling, expected.falling);
  }
}

TEST(MonotoneFit, TheRefitWithoutAValueIsTheFitMadeWithoutIt) {
  // Bit for bit, as the pools of one value keep no figures of their own:
  // long pools, pools whose medians form a range, weights, both directions.
  std::mt19937 random(22);
  std::uniform_int_distribution<int> size(2, 60);
  std::uniform_int_distribution<int> value(0, 30);
  std::uniform_int_distribution<int> weight(1, 3);
  for (int round = 0; round < 300; ++round) {
    const int n = size(random);
    const Direction direction = round % 2 == 0 ? Direction::rising : Direction::falling;
    std::vector<double> values;
    std::vector<int> weights;
    for (int i = 0; i < n; ++i) {
      const double trend = (direction == Direction::rising ? 1.0 : -1.0) * 0.75 * i;
      values.push_back(trend + value(random) * (round % 3 == 0 ? 0.1 : 1.0));
      weights.push_back(round % 5 == 0 ? weight(random) : 1);
    }
    const MonotonePools pools = monotonePools(values, weights, direction);
    const std::vector<double> whole = monotoneFit(values, weights, direction).values;
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE("round " + std::to_string(round) + ", without " + std::to_string(k));
      std::vector<double> restValues = values;
      std::vector<int> restWeights = weights;
      restValues.erase(restValues.begin() + k);
      restWeights.erase(restWeights.begin() + k);
      const std::vector<double> expected = monotoneFit(restValues, restWeights, direction).values;
      const std::optional<RefitWindow> window =
          refitWithout(pools, static_cast<std::size_t>(k), static_cast<std::size_t>(n));
      ASSERT_TRUE(window);
      std::vector<double> refitted;
      for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i == k) continue;
        if (at < window->begin || at >= window->end) {
          refitted.push_back(whole[at]);
        } else {
          refitted.push_back(window->values[at - window->begin - (i > k ? 1 : 0)]);
        }
      }
      ASSERT_EQ(refitted, expected);
    }
  }
}

}  // namespace
}  // namespace tunlin::curve
