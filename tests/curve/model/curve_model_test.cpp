#include "curve/model/curve_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "curve/model/model_table.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

using testing::IdealLoop;

constexpr ModelKind kAllModels[] = {ModelKind::pchip, ModelKind::linear,
                                    ModelKind::linearInverseSquare, ModelKind::spline,
                                    ModelKind::lc};
// The models laid in 1/f^2, where an ideal loop is a straight line.
constexpr ModelKind kInverseSquareModels[] = {ModelKind::pchip, ModelKind::linearInverseSquare,
                                              ModelKind::spline, ModelKind::lc};

TEST(CurveModel, AnIdealLoopIsExactInEveryModel) {
  struct Case {
    std::string label;
    IdealLoop loop;
    std::vector<double> steps;  // measured, both ends included
  };
  const std::vector<Case> cases = {
      {"tunlin's default band", {0, 3304, 545, 6083}, {0, 50, 120, 300, 301, 545}},
      {"falling, negative steps", {-2000, 14350, 1500, 7000}, {-2000, -1999, -800, 0, 1500}},
      {"a million micro-steps, sparse", {10000, 6864, 1015000, 14442}, {10000, 400000, 1015000}},
      {"the largest step counts", {-9999999, 1800, 9999999, 30000}, {-9999999, 1, 9999999}},
  };
  for (const Case& row : cases) {
    const std::vector<CurvePoint> points = row.loop.pointsAt(row.steps);
    for (const ModelKind kind : kInverseSquareModels) {
      SCOPED_TRACE(row.label + ", " + std::string(modelName(kind)));
      const FittedCurve curve = makeCurve(kind, points);
      const double first = row.steps.front();
      const double last = row.steps.back();
      for (int i = 0; i <= 64; ++i) {
        const double step = first + (last - first) * i / 64;
        const double truth = row.loop.at(step);
        ASSERT_NEAR(curve.frequencyAt(step), truth, truth * 1e-13) << "at step " << step;
        ASSERT_NEAR(curve.stepFor(truth), step, (last - first) * 1e-9) << "for " << truth;
      }
    }
  }
}

// Points with a knee: a flat stretch, then a steep one, which a plain cubic
// would overshoot.
const std::vector<CurvePoint> kKnee = {{0, 7000},   {100, 7001}, {200, 7002},
                                       {210, 7300}, {220, 7310}, {400, 7320}};

TEST(CurveModel, PchipNeitherOvershootsNorTurnsBack) {
  {
    for (const bool falling : {false, true}) {
      SCOPED_TRACE(falling ? "falling" : "rising");
      std::vector<CurvePoint> points = kKnee;
      if (falling) {
        for (CurvePoint& point : points) point.frequencyKHz = 14320 - point.frequencyKHz;
      }
      const FittedCurve curve = makeCurve(ModelKind::pchip, points);
      double previous = curve.frequencyAt(0);
      for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const double low = std::min(points[k].frequencyKHz, points[k + 1].frequencyKHz);
        const double high = std::max(points[k].frequencyKHz, points[k + 1].frequencyKHz);
        EXPECT_NEAR(curve.frequencyAt(points[k].step), points[k].frequencyKHz, 1e-9);
        for (int i = 0; i <= 200; ++i) {
          const double step = points[k].step + (points[k + 1].step - points[k].step) * i / 200;
          const double f = curve.frequencyAt(step);
          ASSERT_GE(f, low) << "at step " << step;
          ASSERT_LE(f, high) << "at step " << step;
          ASSERT_TRUE(falling ? f <= previous : f >= previous) << "at step " << step;
          previous = f;
        }
      }
    }
  }
}

TEST(CurveModel, StepForInvertsFrequencyAtOnRandomCurves) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> gap(1, 500);
  std::uniform_real_distribution<double> rise(0, 40);
  for (int round = 0; round < 20; ++round) {
    std::vector<CurvePoint> points = {{0, 5000}};
    for (int i = 0; i < 12; ++i) {
      // Every fourth piece is flat.
      const double change = i % 4 == 3 ? 0.0 : rise(random);
      points.push_back(
          {std::round(points.back().step + gap(random)), points.back().frequencyKHz + change});
    }
    if (round % 2 == 1) {
      for (CurvePoint& point : points) point.frequencyKHz = 12000 - point.frequencyKHz;
    }
    for (const ModelKind kind : kAllModels) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::string(modelName(kind)));
      const FittedCurve curve = makeCurve(kind, points);
      for (int i = 0; i <= 300; ++i) {
        const double f = curve.lowestFrequency() +
                         (curve.highestFrequency() - curve.lowestFrequency()) * i / 300;
        const double step = curve.stepFor(f);
        ASSERT_GE(step, curve.lowestStep());
        ASSERT_LE(step, curve.highestStep());
        ASSERT_NEAR(curve.frequencyAt(step), f, f * 1e-12) << "for " << f;
      }
    }
  }
}

// What a leave-one-out makes for each point: a curve assigned in the storage
// of the last without the checks, and a frequency in a piece it knows.
TEST(CurveModel, ACurveAssignedUncheckedAnswersAsOneMadeAnew) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> gap(1, 300);
  std::uniform_real_distribution<double> rise(0, 30);
  for (const ModelKind kind :
       {ModelKind::linear, ModelKind::linearInverseSquare, ModelKind::pchip, ModelKind::lc}) {
    SCOPED_TRACE(std::string(modelName(kind)));
    std::vector<CurvePoint> first = {{0, 4000}, {50, 3990}, {90, 3970}};
    FittedCurve reused = makeCurve(kind, first);
    for (int round = 0; round < 30; ++round) {
      // Four to seven knots, now falling, now rising, a flat piece among them.
      std::vector<CurvePoint> points = {{gap(random), 6000}};
      const double sign = round % 2 == 0 ? -1.0 : 1.0;
      for (int i = 0; i < 3 + round % 4; ++i) {
        const double change = i == 1 ? 0.0 : sign * (1 + rise(random));
        points.push_back(
            {std::round(points.back().step + gap(random)), points.back().frequencyKHz + change});
      }
      reused.assignKnown(kind, points);
      const FittedCurve made = makeCurve(kind, points);
      const std::size_t pieces = kind == ModelKind::lc ? 1 : points.size() - 1;
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        const double from = kind == ModelKind::lc ? points.front().step : points[piece].step;
        const double to = kind == ModelKind::lc ? points.back().step : points[piece + 1].step;
        for (const double t : {1e-9, 0.25, 0.5, 0.9}) {
          const double step = from + (to - from) * t;
          ASSERT_EQ(reused.frequencyInPiece(piece, step), made.frequencyAt(step));
          const double f = made.frequencyAt(step);
          if (f > made.lowestFrequency() && f < made.highestFrequency()) {
            ASSERT_EQ(reused.stepFor(f), made.stepFor(f));
          }
        }
      }
    }
  }
}

TEST(CurveModel, TheStepOfAFlatStretchIsItsMiddle) {
  const std::vector<CurvePoint> points = {{0, 7000},  {10, 7000}, {20, 7100},
                                          {30, 7100}, {40, 7100}, {50, 7200}};
  for (const ModelKind kind :
       {ModelKind::pchip, ModelKind::linear, ModelKind::linearInverseSquare}) {
    SCOPED_TRACE(modelName(kind));
    const FittedCurve curve = makeCurve(kind, points);
    EXPECT_EQ(curve.stepFor(7000), 5);
    EXPECT_EQ(curve.stepFor(7100), 30);
    EXPECT_EQ(curve.stepFor(7200), 50);
    EXPECT_EQ(curve.frequencyAt(35), 7100);
  }
}

TEST(CurveModel, TheSpaceDecidesBetweenPoints) {
  const std::vector<CurvePoint> points = {{0, 100}, {10, 200}};
  // Straight lines in f, as loop controllers join their points.
  EXPECT_DOUBLE_EQ(makeCurve(ModelKind::linear, points).frequencyAt(5), 150);
  // Halfway in 1/f^2, as a capacitance changing by the same amount each step.
  const double halfway = 1 / std::sqrt((1.0 / 10000 + 1.0 / 40000) / 2);
  for (const ModelKind kind : kInverseSquareModels) {
    SCOPED_TRACE(modelName(kind));
    EXPECT_DOUBLE_EQ(makeCurve(kind, points).frequencyAt(5), halfway);
  }
}

TEST(CurveModel, AnswersOnlyWithinItsRange) {
  const FittedCurve rising =
      makeCurve(ModelKind::pchip, std::vector<CurvePoint>{{0, 7000}, {40, 7200}});
  const FittedCurve falling =
      makeCurve(ModelKind::lc, std::vector<CurvePoint>{{0, 7200}, {40, 7000}});
  EXPECT_EQ(rising.direction(), Direction::rising);
  EXPECT_EQ(falling.direction(), Direction::falling);
  EXPECT_EQ(falling.lowestFrequency(), 7000);
  EXPECT_EQ(falling.highestFrequency(), 7200);
  struct Case {
    std::function<void()> query;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[&] { rising.frequencyAt(41); },
       "step 41 lies outside the curve, which runs from step 0 to 40"},
      {[&] { falling.frequencyAt(-0.5); },
       "step -0.5 lies outside the curve, which runs from step 0 to 40"},
      {[&] { rising.stepFor(7200.5); },
       "7200.5 kHz lies outside the curve, which runs from 7000 to 7200 kHz"},
      {[&] { falling.stepFor(6999); },
       "6999 kHz lies outside the curve, which runs from 7000 to 7200 kHz"},
      {[&] { rising.stepFor(NAN); },
       "nan kHz lies outside the curve, which runs from 7000 to 7200 kHz"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(errorMessageOf<CurveError>([&] { row.query(); }), row.message);
  }
}

TEST(CurveModel, RefusesPointsNoPointSetGives) {
  const std::vector<std::vector<CurvePoint>> cases = {
      {{0, 7000}},
      {{0, 7000}, {0, 7100}},
      {{10, 7000}, {0, 7100}},
      {{0, 7000}, {10, 7100}, {20, 7050}},
      {{0, 7000}, {10, 7000}},
      {{0, 0}, {10, 7000}},
      {{0, 7000}, {NAN, 7100}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_THROW(makeCurve(ModelKind::pchip, cases[i]), std::invalid_argument);
  }
}

TEST(CurveModel, TheTableNamesEveryModelOnce) {
  for (const ModelKind kind : kAllModels) {
    SCOPED_TRACE(modelName(kind));
    const std::optional<ModelEntry> entry = modelEntryNamed(modelName(kind));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->request.automatic);
    EXPECT_EQ(entry->request.kind, kind);
    EXPECT_FALSE(entry->description.empty());
  }
  EXPECT_TRUE(modelEntryNamed("auto")->request.automatic);
  EXPECT_EQ(automaticEntry().name, "auto");
  EXPECT_EQ(modelEntryNamed("PCHIP"), std::nullopt);
  EXPECT_EQ(modelEntryNamed("akima"), std::nullopt);
  EXPECT_EQ(modelNamesText(), "auto, linear, linear-1/f2, pchip, spline or lc");
}

TEST(CurveModel, TheSplineModelIsTheSplineItselfRunningOneWay) {
  // A noisy sweep, and a handful of band edges of a loop whose capacitance
  // is not linear in the step.
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 0.8);
  const IdealLoop loop{0, 7000, 30000, 7300};
  std::vector<CurvePoint> sweep;
  for (int step = 0; step <= 30000; step += 1000) {
    sweep.push_back({static_cast<double>(step), loop.at(step) + noise(random)});
  }
  std::vector<CurvePoint> edges;
  for (const double x : {0.0, 0.31, 0.55, 0.78, 1.0}) {
    const double capacitance = 30 + 90 * std::pow(x, 1.4);  // pF
    edges.push_back({x * 5000, 1e6 / (2 * M_PI * std::sqrt(10e-6 * capacitance * 1e-12)) / 1000});
  }
  struct Case {
    std::string label;
    std::vector<CurvePoint> points;
    bool searched;
  };
  const std::vector<Case> cases = {{"sweep", sweep, true}, {"five band edges", edges, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made monotone first, as a point set would (the sweep rises, the loop of
    // band edges falls).
    std::vector<CurvePoint> points = c.points;
    const bool rising = points.back().frequencyKHz > points.front().frequencyKHz;
    for (std::size_t i = 1; i < points.size(); ++i) {
      points[i].frequencyKHz = rising
                                   ? std::max(points[i].frequencyKHz, points[i - 1].frequencyKHz)
                                   : std::min(points[i].frequencyKHz, points[i - 1].frequencyKHz);
    }
    SplineSmoothing how;
    const FittedCurve curve = makeSplineModel(points, 6, &how);
    ASSERT_EQ(curve.kind(), ModelKind::spline);
    EXPECT_EQ(how.searched, c.searched);
    EXPECT_EQ(how.chosen, c.searched ? searchedSmoothing(points) : 0.0);
    EXPECT_GE(how.smoothing, how.chosen);
    const SmoothingSpline spline = fitSmoothingSpline(points, how.smoothing);
    ASSERT_TRUE(spline.monotone);
    double previous = curve.frequencyAt(curve.lowestStep());
    for (int i = 0; i <= 1000; ++i) {
      const double step =
          curve.lowestStep() + (curve.highestStep() - curve.lowestStep()) * i / 1000;
      const double f = curve.frequencyAt(step);
      ASSERT_TRUE(rising ? f >= previous : f <= previous) << "at step " << step;
      previous = f;
      ASSERT_NEAR(curve.stepFor(f), step, 1e-6 * (curve.highestStep() - curve.lowestStep()));
    }
    // At the knots, the spline's own values.
    for (std::size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(curve.frequencyAt(points[k].step), 1 / std::sqrt(spline.inverseSquares[k]), 1e-9);
    }
  }
}

}  // namespace
}  // namespace tunlin::curve
