#include "curve/model/point_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "curve/model/monotone_fit.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

TEST(PointSet, AveragesPointsAtOneStepAndKeepsTheirSpread) {
  // sh123's three 12 m points share a step; the file lists them unsorted here.
  const std::vector<MeasuredPoint> points = {
      {4640, 27000, 1}, {4360, 24940, 2}, {3900, 21450, 3}, {4360, 24890, 4}, {4360, 24990, 5}};
  const PointSet set = makePointSet(points, "points.csv");
  ASSERT_EQ(set.points.size(), 3u);
  EXPECT_EQ(set.direction, Direction::rising);
  const StepPoint& shared = set.points[1];
  EXPECT_EQ(shared.step, 4360);
  EXPECT_DOUBLE_EQ(shared.measuredKHz, 24940);
  EXPECT_DOUBLE_EQ(shared.curveKHz, 24940);
  EXPECT_EQ(shared.count, 3);
  EXPECT_EQ(shared.firstLine, 2);
  EXPECT_EQ(set.points[0].step, 3900);
  const std::vector<RepeatedStep> repeated = repeatedSteps(set, points);
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].index, 1u);
  EXPECT_DOUBLE_EQ(repeated[0].spreadKHz(), 100);
  // A plateau over one band is no step over several bands.
  EXPECT_TRUE(stepsOverBands(set, repeated, points).empty());
  EXPECT_TRUE(monotoneViolations(set).empty());
}

struct ViolationCase {
  std::string label;
  std::vector<MeasuredPoint> points;
  Direction direction;
  std::vector<MonotoneViolation> violations;
};

TEST(PointSet, NamesThePointsAgainstTheDirection) {
  const std::vector<ViolationCase> cases = {
      {"a typing error in a rising sweep",
       {{100, 7000, 1}, {200, 7030, 2}, {300, 70600, 3}, {400, 7090, 4}, {500, 7120, 5}},
       Direction::rising,
       {{300, 70600, 70600 - 7090, 3}}},
      {"a backlash pair: either may be wrong",
       {{100, 7000, 1}, {200, 7022, 2}, {300, 7018, 3}, {400, 7090, 4}},
       Direction::rising,
       {{200, 7022, 2, 2}, {300, 7018, -2, 3}}},
      {"a falling curve with two points swapped",
       {{0, 14000, 1}, {10, 13000, 2}, {20, 13500, 3}, {30, 12000, 4}, {40, 11000, 5}},
       Direction::falling,
       {{10, 13000, -250, 2}, {20, 13500, 250, 3}}},
      // The lowest step's point is wrong; the direction still follows the rest.
      {"a wrong first point",
       {{0, 9000, 1}, {10, 7010, 2}, {20, 7020, 3}, {30, 7030, 4}, {40, 7040, 5}},
       Direction::rising,
       {{0, 9000, 9000 - 7010, 1}}},
  };
  for (const ViolationCase& row : cases) {
    SCOPED_TRACE(row.label);
    const PointSet set = makePointSet(row.points, "points.csv");
    EXPECT_EQ(set.direction, row.direction);
    const std::vector<MonotoneViolation> violations = monotoneViolations(set);
    ASSERT_EQ(violations.size(), row.violations.size());
    for (std::size_t i = 0; i < violations.size(); ++i) {
      EXPECT_EQ(violations[i].step, row.violations[i].step);
      EXPECT_DOUBLE_EQ(violations[i].measuredKHz, row.violations[i].measuredKHz);
      EXPECT_DOUBLE_EQ(violations[i].distanceKHz, row.violations[i].distanceKHz);
      EXPECT_EQ(violations[i].firstLine, row.violations[i].firstLine);
    }
  }
}

TEST(PointSet, CurvePointsAreMonotoneOnNoisySweeps) {
  // Up and down sweeps with noise larger than the change between points.
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 3.0);
  for (const Direction direction : {Direction::rising, Direction::falling}) {
    std::vector<MeasuredPoint> points;
    for (int step = 0; step <= 2000; step += 10) {
      const double ideal = direction == Direction::rising ? 7000 + step * 0.1 : 7200 - step * 0.1;
      points.push_back({step, ideal + noise(random), step / 10 + 1});
      points.push_back({step + 5, ideal + noise(random), step / 10 + 1});
    }
    const PointSet set = makePointSet(points, "points.csv");
    EXPECT_EQ(set.direction, direction);
    for (std::size_t i = 1; i < set.points.size(); ++i) {
      const double change = set.points[i].curveKHz - set.points[i - 1].curveKHz;
      ASSERT_TRUE(direction == Direction::rising ? change >= 0 : change <= 0) << "at " << i;
    }
  }
}

TEST(PointSet, ManyPointsTakeTheDirectionOfTheirPairsWhereTheirEndsRunTheOtherWay) {
  // Enough points for the fit to be made the way the ends run while the
  // pairs are counted; an end beyond all the others turns the ends around.
  struct Case {
    Direction direction;
    bool endAgainst;
  };
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.5);
  for (const Case c : {Case{Direction::rising, false}, Case{Direction::rising, true},
                       Case{Direction::falling, false}, Case{Direction::falling, true}}) {
    const double sign = c.direction == Direction::rising ? 1.0 : -1.0;
    std::vector<MeasuredPoint> points;
    for (int step = 0; step < 60000; ++step) {
      points.push_back({step, 7000 + sign * step * 0.01 + noise(random), step + 1});
    }
    if (c.endAgainst) points.front().frequencyKHz = 7000 + sign * 1000;
    const PointSet set = makePointSet(points, "points.csv");
    std::vector<double> measured;
    std::vector<int> weights;
    for (const MeasuredPoint& point : points) {
      measured.push_back(point.frequencyKHz);
      weights.push_back(1);
    }
    const PairCounts pairs = pairCountsOf(measured);
    EXPECT_EQ(set.pairs.rising, pairs.rising);
    EXPECT_EQ(set.pairs.falling, pairs.falling);
    ASSERT_EQ(set.direction, c.direction) << c.endAgainst;
    const MonotoneFit fit = monotoneFit(measured, weights, c.direction);
    ASSERT_EQ(set.points.size(), fit.values.size());
    for (std::size_t i = 0; i < fit.values.size(); ++i) {
      ASSERT_EQ(set.points[i].curveKHz, fit.values[i]) << "at " << i << ", " << c.endAgainst;
    }
    ASSERT_TRUE(set.monotone);
    EXPECT_EQ(set.monotone->sign, sign);
  }
}

TEST(PointSet, NamesAStepWhosePointsSpreadOverBands) {
  // Sweeps of five bands given one step among sweeps at their own steps: the
  // step's spread passes the gaps to the steps beside it (at the end, the
  // one before it). A step measured twice a kHz apart does not.
  const std::vector<MeasuredPoint> points = {{1000, 7050, 1},   {2000, 10120, 2}, {3000, 14100, 3},
                                             {9000, 14062, 4},  {9000, 18100, 5}, {9000, 21200, 6},
                                             {4000, 18110, 7},  {9000, 24940, 8}, {9000, 28540, 9},
                                             {3000, 14101, 10}, {5000, 21300, 11}};
  const PointSet set = makePointSet(points, "sweeps.csv");
  const std::vector<RepeatedStep> repeated = repeatedSteps(set, points);
  ASSERT_EQ(repeated.size(), 2u);
  const std::vector<StepOverBands> over = stepsOverBands(set, repeated, points);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(set.points[over[0].step.index].step, 9000);
  EXPECT_DOUBLE_EQ(over[0].step.lowestKHz, 14062);
  EXPECT_DOUBLE_EQ(over[0].step.highestKHz, 28540);
  EXPECT_EQ(over[0].lines, (std::vector<int>{4, 5, 6, 8, 9}));
}

TEST(PointSet, RefusesWhatMakesNoCurve) {
  struct Case {
    std::vector<MeasuredPoint> points;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, "points.csv: a curve needs points at two steps at least, found 0"},
      {{{310322, 14062, 1}, {310322, 18100, 2}, {310322, 28540, 3}},
       "points.csv: every point stands at step 310322; a curve needs points at two steps at "
       "least"},
      {{{100, 7000, 1}, {200, 7000, 2}, {300, 7000, 3}},
       "points.csv: the frequency is 7000 kHz at every step; a curve needs it to change"},
      {{{100, 7000, 1}, {200, 7100, 2}, {300, 7000, 3}},
       "points.csv: as many pairs of points rise as fall; the direction of the curve is "
       "unclear"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(errorMessageOf<CurveError>([&] { makePointSet(row.points, "points.csv"); }),
              row.message);
  }
}

}  // namespace
}  // namespace tunlin::curve
