#include "curve/model/leave_one_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/model/point_set.h"
#include "curve/model/points_file.h"

namespace tunlin::curve {
namespace {

constexpr InterpolationSpace kF = InterpolationSpace::frequency;

TEST(LeaveOneOut, FiguresOfOneLeftOutPoint) {
  // Without the middle point the line runs from 100 to 130 kHz.
  const std::vector<CurvePoint> points = {{0, 100}, {10, 110}, {20, 130}};
  const LeaveOneOut result = leaveOneOut(ModelKind::linear, points, kF);
  ASSERT_EQ(result.points.size(), 1u);
  const LeftOutPoint& out = result.points[0];
  EXPECT_EQ(out.step, 10);
  EXPECT_EQ(out.frequencyKHz, 110);
  EXPECT_DOUBLE_EQ(out.curveKHz, 115);
  EXPECT_DOUBLE_EQ(out.errorKHz, 5);
  EXPECT_DOUBLE_EQ(out.curveStep, 20.0 / 3);
  EXPECT_DOUBLE_EQ(out.errorSteps, 20.0 / 3 - 10);
  EXPECT_DOUBLE_EQ(result.maxKHz, 5);
  EXPECT_DOUBLE_EQ(result.rmsKHz, 5);
  EXPECT_DOUBLE_EQ(result.maxSteps, 10 - 20.0 / 3);
}

TEST(LeaveOneOut, SummarisesMaximumAndRms) {
  const std::vector<CurvePoint> points = {{0, 100}, {1, 108}, {2, 112}, {3, 124}};
  const LeaveOneOut result = leaveOneOut(ModelKind::linear, points, kF);
  ASSERT_EQ(result.points.size(), 2u);
  EXPECT_DOUBLE_EQ(result.points[0].errorKHz, -2);  // 106 from the line 100 to 112
  EXPECT_DOUBLE_EQ(result.points[1].errorKHz, 4);   // 116 from the line 108 to 124
  EXPECT_DOUBLE_EQ(result.points[0].errorSteps, 1.0 / 3);
  EXPECT_DOUBLE_EQ(result.points[1].errorSteps, -0.5);
  EXPECT_DOUBLE_EQ(result.maxKHz, 4);
  EXPECT_DOUBLE_EQ(result.rmsKHz, std::sqrt((4.0 + 16.0) / 2));
  EXPECT_DOUBLE_EQ(result.maxSteps, 0.5);
  EXPECT_DOUBLE_EQ(result.rmsSteps, std::sqrt((1.0 / 9 + 1.0 / 4) / 2));
}

TEST(LeaveOneOut, NoInnerPointNoFigures) {
  const LeaveOneOut result =
      leaveOneOut(ModelKind::pchip, std::vector<CurvePoint>{{0, 7000}, {10, 7100}});
  EXPECT_TRUE(result.points.empty());
  EXPECT_EQ(result.maxKHz, 0);
  EXPECT_EQ(result.rmsSteps, 0);
}

TEST(LeaveOneOut, AnIdealLoopPredictsItselfInEveryModel) {
  const testing::IdealLoop loop{0, 3500, 100000, 10500};
  const std::vector<CurvePoint> points =
      loop.pointsAt({0, 1000, 2500, 20000, 20001, 50000, 77777, 100000});
  for (const ModelKind kind : {ModelKind::pchip, ModelKind::linear, ModelKind::lc}) {
    SCOPED_TRACE(modelName(kind));
    const LeaveOneOut result = leaveOneOut(kind, points);
    EXPECT_EQ(result.points.size(), points.size() - 2);
    EXPECT_LT(result.maxKHz, 1e-8);
    EXPECT_LT(result.maxSteps, 1e-6);
  }
}

// The curve made from all the other points, rebuilt whole for each point, and
// its answers for the point's measured frequency.
LeftOutPoint rebuiltWithout(ModelKind kind, const PointSet& set, std::size_t k,
                            InterpolationSpace space) {
  std::vector<CurvePoint> rest = curvePoints(set);
  rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
  const FittedCurve curve = makeCurve(kind, rest, space);
  const StepPoint& point = set.points[k];
  const double held =
      std::clamp(point.measuredKHz, curve.lowestFrequency(), curve.highestFrequency());
  return {static_cast<double>(point.step), point.measuredKHz, curve.frequencyAt(point.step),
          curve.stepFor(held)};
}

TEST(LeaveOneOut, TheNeighbourhoodGivesWhatTheWholeRestGives) {
  // Monotone points with flat stretches of several points and uneven gaps;
  // the measured values off them by up to a few pieces, some beyond the
  // curve's range: where a too small neighbourhood or a too local lookup
  // would differ from the whole rest.
  std::mt19937 random(8);
  std::uniform_int_distribution<int> gap(1, 300);
  std::uniform_real_distribution<double> rise(0.5, 60);
  std::uniform_int_distribution<int> flat(0, 3);
  std::uniform_real_distribution<double> offset(-150, 150);
  std::uniform_int_distribution<std::size_t> sameAs(0, 25);
  for (int round = 0; round < 10; ++round) {
    PointSet set;
    double f = 6000;
    for (int i = 0; i < 26; ++i) {
      if (i > 0 && flat(random) != 0) f += rise(random);
      const std::int32_t step = i == 0 ? 0 : set.points.back().step + gap(random);
      set.points.push_back({step, f + offset(random), f, 1, 0, i + 1, false});
    }
    // Some measured exactly at another point's frequency.
    for (int i = 0; i < 4; ++i) {
      set.points[sameAs(random)].measuredKHz = set.points[sameAs(random)].curveKHz;
    }
    for (const ModelKind kind : {ModelKind::pchip, ModelKind::linear, ModelKind::lc}) {
      for (const InterpolationSpace space : {kF, InterpolationSpace::inverseSquare}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::string(modelName(kind)) +
                     (space == kF ? " in f" : " in 1/f^2"));
        const LeaveOneOut result = leaveOneOut(kind, set, space);
        ASSERT_EQ(result.points.size(), set.points.size() - 2);
        for (std::size_t k = 1; k + 1 < set.points.size(); ++k) {
          const LeftOutPoint expected = rebuiltWithout(kind, set, k, space);
          const LeftOutPoint& actual = result.points[k - 1];
          ASSERT_EQ(actual.frequencyKHz, expected.frequencyKHz);
          ASSERT_NEAR(actual.curveKHz, expected.curveKHz, 1e-9) << "point " << k;
          ASSERT_NEAR(actual.curveStep, expected.curveStep, 1e-6) << "point " << k;
        }
      }
    }
  }
}

TEST(LeaveOneOut, ComparesTheMeasuredPointNotTheMonotoneOne) {
  // 7060 typed as 70600: the curve passes 7090 there, and the rest's step for
  // 70600 kHz is its highest.
  const std::vector<MeasuredPoint> measured = {
      {100, 7000, 1}, {200, 7030, 2}, {300, 70600, 3}, {400, 7090, 4}, {500, 7120, 5}};
  const PointSet set = makePointSet(measured, "points.csv");
  const LeaveOneOut result = leaveOneOut(ModelKind::linear, set, kF);
  ASSERT_EQ(result.points.size(), 3u);
  const LeftOutPoint& typo = result.points[1];
  EXPECT_EQ(typo.frequencyKHz, 70600);
  EXPECT_DOUBLE_EQ(typo.curveKHz, (7030 + 7090) / 2.0);
  EXPECT_DOUBLE_EQ(typo.errorKHz, (7030 + 7090) / 2.0 - 70600);
  EXPECT_EQ(typo.curveStep, 500);
  EXPECT_EQ(typo.errorSteps, 200);
  EXPECT_DOUBLE_EQ(result.maxKHz, 70600 - (7030 + 7090) / 2.0);
}

TEST(LeaveOneOut, InterpolatingBeatsTheTwoPointModelOnRealLoops) {
  // The point of tunlin-curve. The margin is the narrowest one measured: on the
  // 40 m sweep, 1.9 times (pchip) in kHz; 33 to 54 times on the wide ranges.
  for (const std::string& file : testing::kSharedDataFiles) {
    SCOPED_TRACE(file);
    const PointSet set = makePointSet(readPointsFile(testing::dataFileText(file), file), file);
    const LeaveOneOut lc = leaveOneOut(ModelKind::lc, set);
    for (const ModelKind kind : {ModelKind::pchip, ModelKind::linear}) {
      SCOPED_TRACE(modelName(kind));
      const LeaveOneOut model = leaveOneOut(kind, set);
      EXPECT_LT(model.rmsKHz * 1.5, lc.rmsKHz);
      EXPECT_LT(model.rmsSteps * 1.5, lc.rmsSteps);
    }
  }
}

}  // namespace
}  // namespace tunlin::curve
