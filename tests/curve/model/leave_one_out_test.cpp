#include "curve/model/leave_one_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "curve/input/points_file.h"
#include "curve/model/model_choice.h"
#include "curve/model/point_set.h"
#include "support/processor_pinning.h"

namespace tunlin::curve {
namespace {

PointSet curveSetOf(const std::vector<CurvePoint>& points) {
  return makePointSet(testing::measured(points), "points.csv");
}

TEST(LeaveOneOut, FiguresOfOneLeftOutPoint) {
  // Without the middle point the line runs from 100 to 130 kHz.
  const LeaveOneOut result =
      leaveOneOut(ModelKind::linear, curveSetOf({{0, 100}, {10, 110}, {20, 130}}));
  ASSERT_EQ(result.points.size(), 1u);
  const LeftOutPoint& out = result.points[0];
  EXPECT_EQ(out.step, 10);
  EXPECT_EQ(out.frequencyKHz, 110);
  EXPECT_DOUBLE_EQ(out.curveKHz, 115);
  EXPECT_DOUBLE_EQ(out.errorKHz(), 5);
  EXPECT_DOUBLE_EQ(out.curveStep, 20.0 / 3);
  EXPECT_DOUBLE_EQ(out.errorSteps(), 20.0 / 3 - 10);
  EXPECT_DOUBLE_EQ(result.maxKHz, 5);
  EXPECT_DOUBLE_EQ(result.rmsKHz, 5);
  EXPECT_DOUBLE_EQ(result.maxSteps, 10 - 20.0 / 3);
}

TEST(LeaveOneOut, SummarisesMaximumAndRms) {
  const LeaveOneOut result =
      leaveOneOut(ModelKind::linear, curveSetOf({{0, 100}, {1, 108}, {2, 112}, {3, 124}}));
  ASSERT_EQ(result.points.size(), 2u);
  EXPECT_DOUBLE_EQ(result.points[0].errorKHz(), -2);  // 106 from the line 100 to 112
  EXPECT_DOUBLE_EQ(result.points[1].errorKHz(), 4);   // 116 from the line 108 to 124
  EXPECT_DOUBLE_EQ(result.points[0].errorSteps(), 1.0 / 3);
  EXPECT_DOUBLE_EQ(result.points[1].errorSteps(), -0.5);
  EXPECT_DOUBLE_EQ(result.maxKHz, 4);
  EXPECT_DOUBLE_EQ(result.rmsKHz, std::sqrt((4.0 + 16.0) / 2));
  EXPECT_DOUBLE_EQ(result.maxSteps, 0.5);
  EXPECT_DOUBLE_EQ(result.rmsSteps, std::sqrt((1.0 / 9 + 1.0 / 4) / 2));
}

TEST(LeaveOneOut, NoInnerPointNoFigures) {
  const LeaveOneOut result = leaveOneOut(ModelKind::pchip, curveSetOf({{0, 7000}, {10, 7100}}));
  EXPECT_TRUE(result.points.empty());
  EXPECT_EQ(result.maxKHz, 0);
  EXPECT_EQ(result.rmsSteps, 0);
}

TEST(LeaveOneOut, AnIdealLoopPredictsItselfInTheModelsOfOneOverFSquared) {
  const testing::IdealLoop loop{0, 3500, 100000, 10500};
  const PointSet set =
      curveSetOf(loop.pointsAt({0, 1000, 2500, 20000, 20001, 50000, 77777, 100000}));
  for (const ModelKind kind : {ModelKind::pchip, ModelKind::linearInverseSquare, ModelKind::lc}) {
    SCOPED_TRACE(modelName(kind));
    const LeaveOneOut result = leaveOneOut(kind, set);
    EXPECT_EQ(result.points.size(), set.points.size() - 2);
    EXPECT_LT(result.maxKHz, 1e-8);
    EXPECT_LT(result.maxSteps, 1e-6);
  }
}

// What the set of the file without one line gives, made again from its
// measured points, its curve built whole, at the line's step and for its
// frequency; none where the frequency lies outside that curve.
std::optional<LeftOutPoint> fromTheReducedFile(ModelKind kind,
                                               const std::vector<MeasuredPoint>& measured,
                                               std::size_t left) {
  std::vector<MeasuredPoint> rest = measured;
  rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left));
  const PointSet set = makePointSet(rest, "reduced.csv");
  const FittedCurve curve = makeCurve(kind, curvePoints(set));
  const MeasuredPoint& point = measured[left];
  if (!(point.frequencyKHz >= curve.lowestFrequency() &&
        point.frequencyKHz <= curve.highestFrequency())) {
    return std::nullopt;
  }
  return LeftOutPoint{point.step, point.line, point.frequencyKHz, curve.frequencyAt(point.step),
                      curve.stepFor(point.frequencyKHz)};
}

TEST(LeaveOneOut, IsWhatTheFileWithoutThePointGives) {
  // Sweeps with typing errors, stretches against the direction (pools, some
  // of medians that form a range), flat stretches, points measured more than
  // once, uneven gaps, both directions: where a refit of too small a window
  // or a lookup of too local a curve would differ from the set made anew.
  std::mt19937 random(8);
  std::uniform_int_distribution<int> gap(1, 300);
  std::uniform_real_distribution<double> rise(0.5, 60);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<double> offset(-150, 150);
  std::uniform_int_distribution<int> size(5, 40);
  for (int round = 0; round < 61; ++round) {
    std::vector<MeasuredPoint> measured;
    double f = 6000;
    std::int32_t step = 0;
    const int n = round == 60 ? 0 : size(random);
    if (round == 60) {
      // Falling by one pair more than rising: without the second point the
      // rest rises.
      measured = {{0, 7000, 1},  {10, 7010, 2}, {20, 7050, 3},
                  {30, 7040, 4}, {40, 7030, 5}, {50, 7020, 6}};
    }
    for (int i = 0; i < n; ++i) {
      const int what = kind(random);
      if (what >= 3) f += rise(random);
      double value = f;
      if (what == 0) value = f + offset(random);           // off by up to a few pieces
      if (what == 1) value = f * (i % 2 == 0 ? 10 : 0.1);  // a typing error
      measured.push_back({step, value, static_cast<int>(measured.size()) + 1});
      if (what == 2) {
        measured.push_back(
            {step, value + offset(random) / 10, static_cast<int>(measured.size()) + 1});
      }
      step += gap(random);
    }
    if (round % 3 == 2) {  // falling: the steps mirrored
      for (MeasuredPoint& m : measured) m.step = -m.step;
    }
    PointSet set;
    try {
      set = makePointSet(measured, "points.csv");
    } catch (const CurveError&) {
      continue;
    }
    for (const ModelKind model :
         {ModelKind::pchip, ModelKind::linear, ModelKind::linearInverseSquare, ModelKind::lc}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::string(modelName(model)));
      const LeaveOneOut result = leaveOneOut(model, set, measured);
      std::size_t next = 0;
      std::size_t outside = 0;
      for (std::size_t k = 1; k + 1 < set.points.size(); ++k) {
        // Each line of the step in turn; where the step was measured once,
        // the step with it.
        for (std::size_t left = 0; left < measured.size(); ++left) {
          if (measured[left].step != set.points[k].step) continue;
          std::optional<LeftOutPoint> scored;
          try {
            scored = fromTheReducedFile(model, measured, left);
          } catch (const CurveError&) {
            continue;  // the rest makes no curve
          }
          if (!scored) {
            ++outside;
            continue;
          }
          const LeftOutPoint& expected = *scored;
          ASSERT_LT(next, result.points.size());
          const LeftOutPoint& actual = result.points[next++];
          ASSERT_EQ(actual.step, expected.step);
          ASSERT_EQ(actual.line, expected.line);
          ASSERT_EQ(actual.frequencyKHz, expected.frequencyKHz);
          ASSERT_NEAR(actual.curveKHz, expected.curveKHz, 1e-9) << "line " << expected.line;
          ASSERT_NEAR(actual.curveStep, expected.curveStep, 1e-6) << "line " << expected.line;
        }
      }
      EXPECT_EQ(next, result.points.size());
      EXPECT_EQ(outside, result.outside);
    }
  }
}

TEST(LeaveOneOut, OfManyPointsIsWhatTheFileWithoutThePointGives) {
  // Sets longer than a refit may span, where lc takes the ends of the rest
  // without a refit from far inside: noise that pools, typing errors, the
  // ends themselves pooled.
  std::mt19937 random(31);
  std::normal_distribution<double> noise(0, 4);
  std::uniform_int_distribution<int> typo(0, 40);
  for (int round = 0; round < 4; ++round) {
    std::vector<MeasuredPoint> measured;
    for (int i = 0; i < 300; ++i) {
      double f = 6000 - 3 * i + noise(random);
      if (typo(random) == 0) f *= 10;
      if (round % 2 == 1 && (i < 3 || i > 296)) f = 6000 - 3 * 150;  // ends run against the rest
      measured.push_back({i * 10, f, i + 1, std::nullopt});
    }
    const PointSet set = makePointSet(measured, "points.csv");
    for (const ModelKind model : {ModelKind::lc, ModelKind::pchip}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::string(modelName(model)));
      const LeaveOneOut result = leaveOneOut(model, set, measured);
      ASSERT_EQ(result.points.size() + result.outside, measured.size() - 2);
      std::size_t next = 0;
      for (std::size_t k = 1; k + 1 < measured.size(); ++k) {
        const std::optional<LeftOutPoint> expected = fromTheReducedFile(model, measured, k);
        if (!expected) continue;  // a typing error outside the rest's curve
        ASSERT_LT(next, result.points.size());
        const LeftOutPoint& actual = result.points[next++];
        ASSERT_NEAR(actual.curveKHz, expected->curveKHz, 1e-9) << "line " << expected->line;
        ASSERT_NEAR(actual.curveStep, expected->curveStep, 1e-6) << "line " << expected->line;
      }
      EXPECT_EQ(next, result.points.size());
    }
  }
}

TEST(LeaveOneOut, TheFiguresOfManyPointsDoNotDependOnTheThreads) {
  // Enough points for threads: the same sums, bit for bit, on one processor
  // and on several, where stretches that cost unequally fall to the threads
  // in another order each time.
  std::mt19937 random(32);
  std::normal_distribution<double> noise(0, 0.02);
  std::vector<MeasuredPoint> measured;
  for (int i = 0; i < 30000; ++i) {
    measured.push_back(
        {i, 6000 - 0.1 * i + (i < 15000 ? noise(random) : 0.0), i + 1, std::nullopt});
  }
  const PointSet set = makePointSet(measured, "points.csv");
  const auto figures = [&](int processors) {
    const tunlin::testing::ProcessorsPinned pinned(processors);
    return leaveOneOut(ModelKind::pchip, set, measured);
  };
  const LeaveOneOut one = figures(1);
  for (const int processors : {2, 3}) {
    if (!tunlin::testing::ProcessorsPinned::available(processors)) continue;
    SCOPED_TRACE(std::to_string(processors) + " processors");
    const LeaveOneOut several = figures(processors);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(several.rmsKHz),
              std::bit_cast<std::uint64_t>(one.rmsKHz));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(several.rmsSteps),
              std::bit_cast<std::uint64_t>(one.rmsSteps));
    EXPECT_EQ(several.maxKHz, one.maxKHz);
    EXPECT_EQ(several.points.size(), one.points.size());
  }
}

TEST(LeaveOneOut, RemovalsAreEachInnerPointAndEachLineOfARepeatedStep) {
  // Step 200 measured three times, 400 twice; the ends are not left out.
  const std::vector<MeasuredPoint> measured = {{100, 7000, 1}, {200, 7030, 2}, {200, 7032, 3},
                                               {300, 7060, 4}, {200, 7031, 5}, {400, 7090, 6},
                                               {400, 7091, 7}, {500, 7120, 8}};
  const PointSet set = makePointSet(measured, "points.csv");
  const std::vector<Removal> byLines = removalsOf(set, measured);
  std::vector<int> lines;
  for (const Removal& removal : byLines) lines.push_back(removal.line ? removal.line->line : 0);
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 5, 0, 6, 7}));
  EXPECT_EQ(removalCountOf(set, measured), byLines.size());
  // Without the lines, one a step.
  EXPECT_EQ(removalsOf(set, {}).size(), 3u);
  EXPECT_EQ(removalCountOf(set, {}), 3u);
}

TEST(LeaveOneOut, APointOutsideTheRestIsNoFigureButCounted) {
  // 7060 typed as 70600: the curve of the rest gives no step for 70600 kHz,
  // as step refuses it; the point is not scored as the rest's end step.
  const std::vector<MeasuredPoint> measured = {
      {100, 7000, 1}, {200, 7030, 2}, {300, 70600, 3}, {400, 7090, 4}, {500, 7120, 5}};
  const PointSet set = makePointSet(measured, "points.csv");
  for (const ModelKind kind : {ModelKind::linear, ModelKind::pchip, ModelKind::spline}) {
    SCOPED_TRACE(modelName(kind));
    const LeaveOneOut result = leaveOneOut(kind, set);
    ASSERT_EQ(result.points.size(), 2u);
    EXPECT_EQ(result.outside, 1u);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(result.points[0].step, 200);
    EXPECT_EQ(result.points[1].step, 400);
  }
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
