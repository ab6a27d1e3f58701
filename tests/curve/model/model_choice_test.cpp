#include "curve/model/model_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/curve_analysis.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {
namespace {

std::vector<MeasuredPoint> dataFile(const std::string& name) {
  return readPointsFile(testing::dataFileText(name), name);
}

double geometricMean(const std::vector<double>& ratios) {
  double logs = 0.0;
  for (const double ratio : ratios) logs += std::log(ratio);
  return std::exp(logs / static_cast<double>(ratios.size()));
}

TEST(ModelChoice, AutoIsTheFixedProcedure) {
  // From six points the smoothing of the least leave-one-out error in steps;
  // below, the interpolating cubic; where that turns back, the least
  // smoothing that does not (else pchip: smoothing_spline_test finds no
  // such smoothing for points that turn back, which no point set gives).
  const testing::IdealLoop loop{0, 7000, 10000, 7600};
  struct Case {
    std::string label;
    std::vector<CurvePoint> points;
    bool searched;
    bool raised;
    ModelKind kind;
  };
  const std::vector<Case> cases = {
      {"five points", loop.pointsAt({0, 2000, 5000, 7000, 10000}), false, false, ModelKind::spline},
      {"six points", loop.pointsAt({0, 2000, 4000, 5000, 7000, 10000}), true, false,
       ModelKind::spline},
      // A knee the interpolating cubic overshoots.
      {"a knee",
       {{0, 7000}, {100, 7001}, {200, 7002}, {210, 7300}, {400, 7320}},
       false,
       true,
       ModelKind::spline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ChosenCurve chosen = chooseCurve(ModelRequest{}, c.points);
    EXPECT_EQ(chosen.curve.kind(), c.kind);
    EXPECT_EQ(chosen.smoothing.searched, c.searched);
    if (!c.searched) {
      EXPECT_EQ(chosen.smoothing.chosen, 0.0);
    }
    EXPECT_EQ(
        chosen.smoothing.smoothing != chosen.smoothing.chosen || chosen.smoothing.pchipInstead,
        c.raised);
  }
  // The spline model searches from three points on.
  EXPECT_TRUE(
      chooseCurve(ModelRequest{false, ModelKind::spline}, cases[0].points).smoothing.searched);
}

TEST(ModelChoice, AutoBeatsStraightLinesInStepsAsAUserMeetsIt) {
  // Each inner line left out of the file, the step the program gives for its
  // frequency from the rest against its own, RMS in steps, against straight
  // lines in f through the same reduced points (bench/loo-ratio measures the
  // built program the same way). At most 1.05 times straight lines on each
  // shared set and generated loop, at most 0.85 on the geometric mean of the
  // shared sets. Measured: 0.784, 1.002 and 0.728 (0.830); the generated
  // loops 0.482, 0.390 and 0.794.
  std::vector<double> shared;
  for (const std::string& file : testing::kSharedDataFiles) {
    SCOPED_TRACE(file);
    const testing::LookupFigures figures = testing::lookupFigures(dataFile(file), ModelRequest{});
    EXPECT_GT(figures.count, 15u);
    EXPECT_LE(figures.ratio(), 1.05) << figures.modelRms << " against " << figures.linearRms;
    shared.push_back(figures.ratio());
  }
  EXPECT_LE(geometricMean(shared), 0.85);
  for (const testing::GeneratedLoop& loop : testing::generatedLoops()) {
    SCOPED_TRACE(loop.name);
    const testing::LookupFigures figures = testing::lookupFigures(loop.points, ModelRequest{});
    EXPECT_LE(figures.ratio(), 1.05) << figures.modelRms << " against " << figures.linearRms;
  }
}

TEST(ModelChoice, AutosOwnFigureIsWhatTheFileWithoutEachPointGives) {
  // The nested leave-one-out fit and compare print: the procedure made again
  // on the rest, as a run of the program on the file without the point makes
  // it, to the rounding of the whole step (sh123 measures one step three
  // times).
  for (const std::string& file : testing::kSharedDataFiles) {
    SCOPED_TRACE(file);
    const std::vector<MeasuredPoint> lines = dataFile(file);
    const PointSet set = makePointSet(lines, file);
    const LeaveOneOutBasis basis(set, lines);
    const ChosenCurve whole = chooseCurve(ModelRequest{}, curvePoints(set));
    const LeaveOneOut nested = requestLeaveOneOut(ModelRequest{}, basis, &whole);
    EXPECT_EQ(nested.method, LeftOutMethod::nested);
    EXPECT_EQ(nested.outside, 0u);
    const testing::LookupFigures figures = testing::lookupFigures(lines, ModelRequest{});
    EXPECT_EQ(nested.count, figures.count);
    EXPECT_NEAR(nested.rmsSteps, figures.modelRms, 0.5);
  }
}

TEST(ModelChoice, TheFiguresThatComeWithTheChoiceAreThoseMadeAfterIt) {
  // The analysis takes the spline's figures of each point left out from the
  // system its smoothing was searched on: the same, to the bit, as a
  // leave-one-out that makes them anew from the chosen curve's smoothing.
  const struct {
    ModelRequest request;
    int points;
  } cases[] = {{{}, 3000}, {{false, ModelKind::spline}, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    const testing::IdealLoop loop{0, 7000, 10.0 * (c.points - 1), 7300};
    std::vector<CurvePoint> points;
    for (int i = 0; i < c.points; ++i) {
      const double step = 10.0 * i;
      points.push_back({step, loop.at(step) + ((i * 7919) % 1000 - 500) / 2000.0});
    }
    MeasuredCurve curve;
    curve.name = "loop.csv";
    curve.measured = testing::measured(points);
    curve.set = makePointSet(curve.measured, curve.name);
    const CurveAnalysis analysis(curve, c.request);
    const LeaveOneOut& kept = analysis.leaveOneOut();
    EXPECT_EQ(kept.method, LeftOutMethod::hatMatrix);
    EXPECT_TRUE(analysis.chosen().smoothing.leftOut) << "the figures came with the choice";
    const LeaveOneOutBasis basis(curve.set, curve.measured);
    const ChosenCurve whole = chooseCurve(c.request, curvePoints(curve.set));
    ASSERT_FALSE(whole.smoothing.leftOut);
    const LeaveOneOut anew = requestLeaveOneOut(c.request, basis, &whole);
    EXPECT_EQ(kept.smoothing, anew.smoothing);
    ASSERT_EQ(kept.points.size(), anew.points.size());
    for (std::size_t i = 0; i < anew.points.size(); ++i) {
      ASSERT_EQ(kept.points[i].curveKHz, anew.points[i].curveKHz) << i;
      ASSERT_EQ(kept.points[i].curveStep, anew.points[i].curveStep) << i;
    }
    EXPECT_EQ(kept.rmsSteps, anew.rmsSteps);
    EXPECT_EQ(analysis.modelSummary(ModelKind::spline).rmsSteps, anew.rmsSteps);
  }
}

TEST(ModelChoice, EachRestsBoundedSearchFindsWhatTheWholeGridFinds) {
  // A nested figure searches each rest's smoothing from the whole set's
  // least coarse decade, down and up while the RMS falls: the same smoothing
  // and curve as the whole grid's search of that rest, on the shared sets,
  // the generated loops and noisy points of a smooth loop, each point left
  // out in turn.
  std::vector<std::pair<std::string, std::vector<MeasuredPoint>>> sets;
  for (const std::string& file : testing::kSharedDataFiles) sets.emplace_back(file, dataFile(file));
  for (const testing::GeneratedLoop& loop : testing::generatedLoops()) {
    sets.emplace_back(loop.name, loop.points);
  }
  std::vector<MeasuredPoint> smooth;
  const testing::IdealLoop ideal{0, 6100, 9990, 3300};
  for (int i = 0; i < 300; ++i) {
    const double step = 33.3 * i;
    smooth.push_back({static_cast<std::int32_t>(step),
                      ideal.at(step) + 0.5 * std::sin(i * 2.3) * std::cos(i * 0.71), i + 2});
  }
  sets.emplace_back("300 noisy points", smooth);
  SplineWorkspace workspace;
  for (const auto& [name, lines] : sets) {
    SCOPED_TRACE(name);
    const PointSet set = makePointSet(lines, name);
    SplineSmoothing whole;
    makeSplineModel(curvePoints(set), kFewestSearched, &whole);
    for (std::size_t k = 1; k + 1 < set.points.size(); ++k) {
      const std::vector<CurvePoint> rest = curvePoints(withoutPoint(set, k));
      SplineSmoothing full;
      SplineSmoothing bounded;
      const FittedCurve fullCurve = makeSplineModel(rest, kFewestSearched, &full);
      const FittedCurve boundedCurve =
          makeSplineModelNear(rest, kFewestSearched, whole.leastCoarse, workspace, &bounded);
      ASSERT_EQ(bounded.chosen, full.chosen) << k;
      ASSERT_EQ(bounded.smoothing, full.smoothing) << k;
      ASSERT_EQ(boundedCurve.kind(), fullCurve.kind());
      const double middle = (rest[k - 1].step + rest[k].step) / 2;
      ASSERT_EQ(boundedCurve.frequencyAt(middle), fullCurve.frequencyAt(middle)) << k;
    }
  }
}

TEST(ModelChoice, NamesAsTheTableHasThem) {
  EXPECT_TRUE(modelRequestNamed("auto")->automatic);
  EXPECT_EQ(modelRequestNamed("spline")->kind, ModelKind::spline);
  EXPECT_FALSE(modelRequestNamed("spline")->automatic);
  EXPECT_FALSE(modelRequestNamed("Auto"));
  // Two band edges: the ideal loop's straight line in 1/f^2.
  const ChosenCurve edges =
      chooseCurve(ModelRequest{}, std::vector<CurvePoint>{{0, 3304}, {545, 6083}});
  const double halfway = 1 / std::sqrt((1 / (3304.0 * 3304) + 1 / (6083.0 * 6083)) / 2);
  EXPECT_NEAR(edges.curve.frequencyAt(272.5), halfway, 1e-9);
}

}  // namespace
}  // namespace tunlin::curve
