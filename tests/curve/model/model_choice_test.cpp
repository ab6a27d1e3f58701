#include "curve/model/model_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/model/point_set.h"
#include "curve/model/points_file.h"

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

TEST(ModelChoice, AutoIsNoWorseThanStraightLinesOnTheSharedLoops) {
  // auto's own figure, the choice made again without each point (as a run of
  // the program on the file without it would make it), against straight
  // lines in f; the choices as measured.
  struct Case {
    std::string file;
    ModelKind chosen;
    double mostRatio;
  };
  const std::vector<Case> cases = {
      {"hb9iiu_40m_detailed.csv", ModelKind::spline, 0.78},
      {"hb9iiu_full_path.csv", ModelKind::linear, 0.97},
      {"sh123_calpoints.csv", ModelKind::pchip, 0.54},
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
    EXPECT_LT(automatic.errors.rmsKHz, c.mostRatio * linear)
        << automatic.errors.rmsKHz << " kHz against " << linear;
  }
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
