#include "curve/model/smoothing_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/curve_model.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {
namespace {

// The spline's own cubic between its knots, from its values and slopes: 1/f^2
// and its change a step.
struct SplineAt {
  double value = 0.0;
  double slope = 0.0;
};

SplineAt splineAt(const std::vector<CurvePoint>& points, const SmoothingSpline& spline,
                  double step) {
  std::size_t k = 0;
  while (k + 2 < points.size() && points[k + 1].step <= step) ++k;
  const double h = points[k + 1].step - points[k].step;
  const double t = (step - points[k].step) / h;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double y0 = spline.inverseSquares[k];
  const double y1 = spline.inverseSquares[k + 1];
  const double m0 = h * spline.slopes[k];
  const double m1 = h * spline.slopes[k + 1];
  SplineAt at;
  at.value = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 +
             (t3 - t2) * m1;
  at.slope = ((6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * m0 + (-6 * t2 + 6 * t) * y1 +
              (3 * t2 - 2 * t) * m1) /
             h;
  return at;
}

// A noisy wide-range loop with uneven gaps.
std::vector<CurvePoint> noisyLoop(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> gap(50, 900);
  std::normal_distribution<double> noise(0.0, 3.0);
  std::vector<double> steps = {0};
  for (int i = 1; i < count; ++i) steps.push_back(steps.back() + gap(random));
  const testing::IdealLoop loop{0, 6000, steps.back(), 12000};
  std::vector<CurvePoint> points = loop.pointsAt(steps);
  for (CurvePoint& point : points) point.frequencyKHz += noise(random);
  return points;
}

TEST(SmoothingSpline, TheHatMatrixGivesTheSplineOfTheOthers) {
  // Each inner point left out: the rest's spline at its step, and the step
  // where that spline meets the point's measured frequency to first order
  // (the residual over the rest's own slope there), and whether the
  // frequency lies within the rest's range, against the spline of the
  // others made anew. Smoothing from none (the interpolating spline) to
  // much; the measured frequencies off the fitted ones, two of them beyond
  // the rest's ends.
  const std::vector<CurvePoint> points = noisyLoop(4, 25);
  std::vector<double> measured;
  for (const CurvePoint& point : points) measured.push_back(point.frequencyKHz + 2.0);
  measured[1] = points.front().frequencyKHz - 50;
  measured[points.size() - 2] = points.back().frequencyKHz + 50;
  for (const double smoothing : {0.0, 1e-9, 1e-6, 1e-3, 1.0}) {
    SCOPED_TRACE("smoothing " + std::to_string(smoothing));
    const std::vector<SplineLeftOut> figures = splineLeftOut(points, measured, smoothing);
    int beyond = 0;
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
      std::vector<CurvePoint> others = points;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
      const SmoothingSpline rest = fitSmoothingSpline(others, smoothing);
      const SplineAt at = splineAt(others, rest, points[k].step);
      ASSERT_NEAR(figures[k].inverseSquare / at.value, 1.0, 1e-9) << "point " << k;
      const double target = 1.0 / (measured[k] * measured[k]);
      const double first = rest.inverseSquares.front();
      const double last = rest.inverseSquares.back();
      const bool within = target >= std::min(first, last) && target <= std::max(first, last);
      ASSERT_EQ(figures[k].withinRest(), within) << "point " << k;
      if (!within) {
        ++beyond;
        continue;
      }
      ASSERT_NEAR(figures[k].stepsOff, (target - at.value) / at.slope, 1e-6) << "point " << k;
    }
    EXPECT_EQ(beyond, 2);
  }
}

TEST(SmoothingSpline, AnIdealLoopIsItsOwnSplineAtAnySmoothing) {
  // 1/f^2 is a straight line over the step, which costs no curvature.
  const testing::IdealLoop loop{100, 3500, 90000, 10000};
  const std::vector<CurvePoint> points = loop.pointsAt({100, 2000, 2500, 30000, 77000, 90000});
  std::vector<double> measured;
  for (const CurvePoint& point : points) measured.push_back(point.frequencyKHz);
  for (const double smoothing : {0.0, 1e-4, 10.0}) {
    SCOPED_TRACE("smoothing " + std::to_string(smoothing));
    const SmoothingSpline spline = fitSmoothingSpline(points, smoothing);
    EXPECT_TRUE(spline.monotone);
    const std::vector<SplineLeftOut> figures = splineLeftOut(points, measured, smoothing);
    for (std::size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(1.0 / std::sqrt(spline.inverseSquares[k]), points[k].frequencyKHz, 1e-7);
      if (k > 0 && k + 1 < points.size()) {
        EXPECT_NEAR(1.0 / std::sqrt(figures[k].inverseSquare), points[k].frequencyKHz, 1e-7);
        EXPECT_NEAR(figures[k].stepsOff, 0.0, 1e-6);
      }
    }
    EXPECT_NEAR(1.0 / std::sqrt(splineAt(points, spline, 50000).value), loop.at(50000), 1e-7);
  }
}

TEST(SmoothingSpline, TheSearchTakesTheLeastLeftOutErrorInSteps) {
  // Against a search of the same smoothings one by one, each judged by the
  // splines of the others made anew: the RMS of the steps from each point to
  // where the spline of the others meets it, to first order.
  const std::vector<CurvePoint> points = noisyLoop(11, 30);
  const auto rmsSteps = [&points](double smoothing) {
    double sum = 0.0;
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
      std::vector<CurvePoint> others = points;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
      const SplineAt at = splineAt(others, fitSmoothingSpline(others, smoothing), points[k].step);
      const double off =
          (1.0 / (points[k].frequencyKHz * points[k].frequencyKHz) - at.value) / at.slope;
      sum += off * off;
    }
    return std::sqrt(sum / static_cast<double>(points.size() - 2));
  };
  const double chosen = searchedSmoothing(points);
  ASSERT_GT(chosen, 0.0) << "the noise wants some smoothing";
  // Within a hair of the best of none and every quarter decade.
  double best = rmsSteps(0.0);
  for (double decade = -12; decade <= 1; decade += 0.25) {
    best = std::min(best, rmsSteps(std::pow(10.0, decade)));
  }
  EXPECT_LE(rmsSteps(chosen), best * 1.01);
  EXPECT_LT(best, rmsSteps(0.0) * 0.9);
}

// Points of a loop off their curve by a repeating pattern (as a drive's
// screw may give), whose leave-one-out RMS over the smoothing may have more
// than one valley.
std::vector<CurvePoint> patternedLoop(int count) {
  const testing::IdealLoop loop{0, 7000, 10.0 * (count - 1), 7300};
  std::vector<CurvePoint> points;
  for (int i = 0; i < count; ++i) {
    const double step = 10.0 * i;
    const double off = static_cast<double>((i * 7919) % 1000 - 500) / 1000.0;
    points.push_back({step, loop.at(step) + off});
  }
  return points;
}

TEST(SmoothingSpline, ManyPointsFindTheSmoothingTheWholeGridFinds) {
  // Up to 2,000 points the whole grid is searched; above, the valleys of an
  // even subsample of 2,000 show where to look, and a few fits of all the
  // points refine it to what the whole grid's search of all of them finds.
  for (const int count : {2001, 5000, 20000}) {
    SCOPED_TRACE(count);
    const std::vector<CurvePoint> points = patternedLoop(count);
    const double whole = searchedSmoothing(points, points.size());
    EXPECT_NEAR(searchedSmoothing(points), whole, 1e-9 * whole);
  }
}

TEST(SmoothingSpline, EachSizeNamesItsSearch) {
  const struct {
    std::size_t points;
    SmoothingSearch search;
  } cases[] = {
      {3, SmoothingSearch::wholeGrid},
      {kWholeSearchPoints, SmoothingSearch::wholeGrid},
      {kWholeSearchPoints + 1, SmoothingSearch::walkedOnAll},
      {kWalkPoints, SmoothingSearch::walkedOnAll},
      {kWalkPoints + 1, SmoothingSearch::walkedOnSubsample},
  };
  for (const auto& c : cases) EXPECT_EQ(smoothingSearchOf(c.points), c.search) << c.points;
}

TEST(SmoothingSpline, TheChoicesFiguresAreThoseMadeAnewAtItsSmoothing) {
  // The figures of each point left out that come with the choice, from the
  // system its search solved, are those of its spline's smoothing made
  // anew, to the bit: by each way of searching, and where the spline turned
  // back and took more smoothing than the search chose.
  const testing::IdealLoop loop{0, 3500, 10000, 29700};
  std::vector<CurvePoint> clusters;
  for (const double step : {0.0, 40.0, 80.0, 4000.0, 4040.0, 4080.0, 9920.0, 9960.0, 10000.0}) {
    clusters.push_back({step, loop.at(step) * (1 + 0.002 * std::sin(step))});
  }
  const std::vector<std::vector<CurvePoint>> sets = {
      clusters, patternedLoop(30), patternedLoop(2500),
      patternedLoop(static_cast<int>(kWalkPoints) + 1)};
  bool turnedBack = false;
  for (const std::vector<CurvePoint>& points : sets) {
    SCOPED_TRACE(points.size());
    // Measured off the curve a little, as a monotone fit's pools leave them.
    std::vector<double> measured;
    for (std::size_t i = 0; i < points.size(); ++i) {
      measured.push_back(points[i].frequencyKHz + 0.01 * static_cast<double>(i % 3));
    }
    const SplineChoice choice = chooseSpline(points, 3, measured);
    EXPECT_EQ(choice.search, smoothingSearchOf(points.size()));
    ASSERT_TRUE(choice.spline);
    turnedBack = turnedBack || choice.spline->smoothing != choice.chosen;
    const std::vector<SplineLeftOut> anew =
        splineLeftOut(points, measured, choice.spline->smoothing);
    ASSERT_EQ(choice.leftOut.size(), anew.size());
    for (std::size_t i = 1; i + 1 < anew.size(); ++i) {
      ASSERT_EQ(choice.leftOut[i].inverseSquare, anew[i].inverseSquare) << i;
      ASSERT_TRUE(choice.leftOut[i].stepsOff == anew[i].stepsOff ||
                  (std::isnan(choice.leftOut[i].stepsOff) && std::isnan(anew[i].stepsOff)))
          << i;
    }
  }
  EXPECT_TRUE(turnedBack);
  // Without the measured frequencies, none.
  EXPECT_TRUE(chooseSpline(patternedLoop(30), 3).leftOut.empty());
}

TEST(SmoothingSpline, TheLeastMonotoneSmoothing) {
  // Band clusters of a loop, as a set measured band by band gives them: the
  // interpolating spline overshoots between the clusters and turns back.
  const testing::IdealLoop loop{0, 3500, 10000, 29700};
  std::vector<CurvePoint> points;
  for (const double step : {0.0, 40.0, 80.0, 4000.0, 4040.0, 4080.0, 9920.0, 9960.0, 10000.0}) {
    points.push_back({step, loop.at(step) * (1 + 0.002 * std::sin(step))});
  }
  ASSERT_FALSE(fitSmoothingSpline(points, 0.0).monotone);
  const std::optional<SmoothingSpline> spline = leastMonotoneSpline(points, 0.0);
  ASSERT_TRUE(spline);
  EXPECT_TRUE(spline->monotone);
  EXPECT_GT(spline->smoothing, 0.0);
  // Less by a sixteenth of a decade turns back.
  EXPECT_FALSE(fitSmoothingSpline(points, spline->smoothing / std::pow(10.0, 1.0 / 16)).monotone);
  // A monotone spline is its own least.
  const std::vector<CurvePoint> ideal = loop.pointsAt({0, 3000, 7000, 10000});
  EXPECT_EQ(leastMonotoneSpline(ideal, 0.0)->smoothing, 0.0);
  // Points that turn back so far that every smoothing, up to the straight
  // line in 1/f^2, runs against the way from their first to their last: none.
  EXPECT_FALSE(leastMonotoneSpline(
      std::vector<CurvePoint>{{0, 7000}, {10, 5715.5}, {20, 15652}, {30, 6965.3}}, 0.0));
}

}  // namespace
}  // namespace tunlin::curve

namespace tunlin::curve {
namespace {

TEST(SmoothingSpline, TheFirstOrderStepIsNearTheStepALookUpGives) {
  // The left-out residual over the rest's slope, which the search judges
  // by and the spline model's figures are, against the whole step the
  // spline of the others gives for the point's frequency, on the shared
  // sets at the smoothing auto takes. Measured: at most 0.58, 59.3 and 17.8
  // steps (40 m sweep, full path, sh123), where the sets' leave-one-out RMS
  // is 275, 862 and 18 steps: the first order holds within a stretch, less
  // where the rest's curve bends across a gap between band clusters.
  // A search judged by the looked-up step itself (an outside script, on a
  // grid of half decades) gives the same figures on all three.
  const std::vector<double> most = {0.6, 60.0, 18.0};
  for (std::size_t f = 0; f < testing::kSharedDataFiles.size(); ++f) {
    const std::string& file = testing::kSharedDataFiles[f];
    SCOPED_TRACE(file);
    const PointSet set = makePointSet(readPointsFile(testing::dataFileText(file), file), file);
    const std::vector<CurvePoint> points = curvePoints(set);
    std::vector<double> measured;
    for (const StepPoint& point : set.points) measured.push_back(point.measuredKHz);
    SplineSmoothing how;
    makeSplineModel(points, 6, &how);
    const std::vector<SplineLeftOut> figures = splineLeftOut(points, measured, how.smoothing);
    double largest = 0.0;
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
      if (!figures[k].withinRest()) continue;
      std::vector<CurvePoint> others = points;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
      const FittedCurve rest = makeSplineCurve(others, fitSmoothingSpline(others, how.smoothing));
      if (!(measured[k] >= rest.lowestFrequency() && measured[k] <= rest.highestFrequency())) {
        continue;
      }
      const double lookedUp = std::round(rest.stepFor(measured[k]));
      largest = std::max(largest, std::fabs(points[k].step + figures[k].stepsOff - lookedUp));
    }
    EXPECT_LE(largest, most[f]);
  }
}

}  // namespace
}  // namespace tunlin::curve
