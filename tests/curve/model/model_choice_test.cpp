#include "curve/model/model_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {
namespace {

TEST(ModelChoice, EachModelMeetsTheNoiseOfAnIdealLoop) {
  // 400 evenly spaced points of an ideal 7 to 7.4 MHz loop, Gaussian noise of
  // sigma 0.5 kHz (seed 21). A point's noise bounds every model from below:
  // between its neighbours straight lines miss by sigma * sqrt(1.5); a
  // smoothing spline averages more neighbours and comes near sigma; lc, exact
  // for the loop, misses by the noise alone. Tolerance: 12% of the figure,
  // about three times the spread of an RMS over 400 points.
  constexpr int kPoints = 400;
  constexpr double kSigma = 0.5;
  const testing::IdealLoop loop{0, 7000, kPoints - 1, 7400};
  std::mt19937 random(21);
  std::normal_distribution<double> noise(0.0, kSigma);
  std::vector<MeasuredPoint> measured;
  for (int i = 0; i < kPoints; ++i) {
    // The ends exact, so that lc, which passes through them, sees the loop.
    const double off = i == 0 || i == kPoints - 1 ? 0.0 : noise(random);
    measured.push_back({i, loop.at(i) + off, i + 1});
  }
  const PointSet set = makePointSet(measured, "ideal.csv");
  struct Case {
    ModelKind kind;
    double expected;
  };
  const std::vector<Case> cases = {
      {ModelKind::linear, kSigma * std::sqrt(1.5)},
      {ModelKind::linearInverseSquare, kSigma * std::sqrt(1.5)},
      {ModelKind::pchip, kSigma * std::sqrt(1.5)},
      {ModelKind::spline, kSigma},
      {ModelKind::lc, kSigma},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(modelName(c.kind));
    EXPECT_NEAR(leaveOneOut(c.kind, set).rmsKHz, c.expected, 0.12 * c.expected);
  }
  const ModelChoice choice = chooseModel(set);
  EXPECT_EQ(choice.chosen, ModelKind::spline);
  EXPECT_EQ(choice.runnerUp, ModelKind::linear);
}

TEST(ModelChoice, AutoIsNoWorseThanStraightLinesOnRealLoops) {
  // auto's own figure, the choice made again without each point (as a run of
  // the program on the file without it would make it), against straight
  // lines in f; the choices and the ratios as measured (bench/loo-ratio). The
  // shared loops, then three from other controllers' repositories: on the
  // dk9mbs sweep one glitch near the end turned the choice by the whole RMS
  // against the point left out (0.76); on its mapping the glitches made it
  // swing between the three (1.07).
  struct Case {
    std::string file;
    ModelKind chosen;
    double mostRatio;
  };
  const std::vector<Case> cases = {
      {"hb9iiu_40m_detailed.csv", ModelKind::spline, 0.776},
      {"hb9iiu_full_path.csv", ModelKind::linear, 0.971},
      {"sh123_calpoints.csv", ModelKind::pchip, 0.539},
      {"dk9mbs_freq.csv", ModelKind::pchip, 0.579},
      {"dk9mbs_mapping.csv", ModelKind::linear, 1.0},
      {"hb9iiu_20m_detailed.csv", ModelKind::spline, 0.784},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<MeasuredPoint> measured =
        readPointsFile(testing::dataFileText(c.file), c.file);
    const PointSet set = makePointSet(measured, c.file);
    const ModelFigures automatic = modelFigures(ModelRequest{}, set, measured);
    ASSERT_TRUE(automatic.choice);
    EXPECT_TRUE(automatic.nested);
    EXPECT_EQ(automatic.kind, c.chosen);
    const double linear = leaveOneOut(ModelKind::linear, set, measured).rmsKHz;
    EXPECT_LE(automatic.errors.rmsKHz, c.mostRatio * linear)
        << automatic.errors.rmsKHz << " kHz against " << linear;
  }
}

TEST(ModelChoice, FewPointsTakeACubicOnlyWhereItIsFarBetter) {
  // Two loops of 8 and 7 points (bench/loop-families, random seed 1176 and
  // fixed seed 54). In the first one point in a wide gap decides: without it
  // a cubic's own figure is half of straight lines', and the cubic misses it
  // by 32 kHz where straight lines miss by 5; a choice by that figure met a
  // new point 3.0 times worse than straight lines. In the second the cubic
  // meets every point within a few kHz where straight lines miss by hundreds.
  const auto figuresOf = [](const std::string& text) {
    const std::vector<MeasuredPoint> measured = readPointsFile(text, "points.csv");
    const PointSet set = makePointSet(measured, "points.csv");
    const ModelFigures automatic = modelFigures(ModelRequest{}, set, measured);
    const double linear = leaveOneOut(ModelKind::linear, set, measured).rmsKHz;
    return std::make_pair(automatic, automatic.errors.rmsKHz / linear);
  };
  const std::string gapEnds = "step,freq_khz\n0,7695.966\n";
  const std::string gapRest =
      "2895,6810.807\n3117,6750.791\n3377,6678.096\n3815,6568.820\n3918,6539.940\n"
      "5000,6289.197\n";
  const ModelFigures withoutGap = figuresOf(gapEnds + gapRest).first;
  const ModelChoice& choice = *withoutGap.choice;
  EXPECT_LT(std::min(typicalKHzOf(choice.of(ModelKind::pchip).errors),
                     typicalKHzOf(choice.of(ModelKind::spline).errors)),
            0.6 * typicalKHzOf(choice.of(ModelKind::linear).errors));
  EXPECT_EQ(choice.chosen, ModelKind::linear);
  const auto [gap, gapRatio] = figuresOf(gapEnds + "1490,7244.978\n" + gapRest);
  EXPECT_EQ(gap.kind, ModelKind::linear);
  EXPECT_LE(gapRatio, 1.0);

  const auto [sparse, sparseRatio] = figuresOf(
      "step,freq_khz\n0,10242.705\n38039,3614.936\n44650,3464.815\n48302,3390.751\n"
      "57739,3235.937\n95898,2814.677\n100000,2779.819\n");
  EXPECT_NE(sparse.kind, ModelKind::linear);
  EXPECT_LT(sparseRatio, 0.04);
}

TEST(ModelChoice, NamesAndTheChoiceWithoutInnerPoints) {
  EXPECT_TRUE(modelRequestNamed("auto")->automatic);
  EXPECT_EQ(modelRequestNamed("spline")->kind, ModelKind::spline);
  EXPECT_FALSE(modelRequestNamed("spline")->automatic);
  EXPECT_FALSE(modelRequestNamed("Auto"));
  // Two band edges: the ideal loop's straight line in 1/f^2.
  const PointSet edges =
      makePointSet(std::vector<MeasuredPoint>{{0, 3304, 1}, {545, 6083, 2}}, "edges.csv");
  EXPECT_EQ(resolvedModel(ModelRequest{}, edges), ModelKind::pchip);
}

}  // namespace
}  // namespace tunlin::curve
