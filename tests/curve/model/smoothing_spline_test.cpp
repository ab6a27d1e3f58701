#include "curve/model/smoothing_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"

namespace tunlin::curve {
namespace {

// The spline's own cubic between its knots, from its values and slopes.
double splineKHzAt(const std::vector<CurvePoint>& points, const SmoothingSpline& spline,
                   double step) {
  std::size_t k = 0;
  while (k + 2 < points.size() && points[k + 1].step <= step) ++k;
  const double h = points[k + 1].step - points[k].step;
  const double t = (step - points[k].step) / h;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double g =
      (2 * t3 - 3 * t2 + 1) * spline.inverseSquares[k] + (t3 - 2 * t2 + t) * h * spline.slopes[k] +
      (-2 * t3 + 3 * t2) * spline.inverseSquares[k + 1] + (t3 - t2) * h * spline.slopes[k + 1];
  return 1.0 / std::sqrt(g);
}

TEST(SmoothingSpline, TheHatMatrixGivesTheSplineOfTheOthers) {
  // A noisy wide-range loop with uneven gaps; smoothing from none (the
  // interpolating spline) to much.
  std::mt19937 random(4);
  std::uniform_int_distribution<int> gap(50, 900);
  std::normal_distribution<double> noise(0.0, 3.0);
  std::vector<double> steps = {0};
  for (int i = 0; i < 24; ++i) steps.push_back(steps.back() + gap(random));
  const testing::IdealLoop loop{0, 6000, steps.back(), 12000};
  std::vector<CurvePoint> points = loop.pointsAt(steps);
  for (CurvePoint& point : points) point.frequencyKHz += noise(random);
  for (const double smoothing : {0.0, 1e-9, 1e-6, 1e-3, 1.0}) {
    SCOPED_TRACE("smoothing " + std::to_string(smoothing));
    const SmoothingSpline whole = fitSmoothingSpline(points, smoothing);
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
      std::vector<CurvePoint> others = points;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
      const SmoothingSpline rest = fitSmoothingSpline(others, smoothing);
      ASSERT_NEAR(whole.leftOutKHz[k], splineKHzAt(others, rest, points[k].step), 1e-6)
          << "point " << k;
    }
  }
}

TEST(SmoothingSpline, AnIdealLoopIsItsOwnSplineAtAnySmoothing) {
  // 1/f^2 is a straight line over the step, which costs no curvature.
  const testing::IdealLoop loop{100, 3500, 90000, 10000};
  const std::vector<CurvePoint> points = loop.pointsAt({100, 2000, 2500, 30000, 77000, 90000});
  for (const double smoothing : {0.0, 1e-4, 10.0}) {
    SCOPED_TRACE("smoothing " + std::to_string(smoothing));
    const SmoothingSpline spline = fitSmoothingSpline(points, smoothing);
    for (std::size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(1.0 / std::sqrt(spline.inverseSquares[k]), points[k].frequencyKHz, 1e-7);
      if (k > 0 && k + 1 < points.size()) {
        EXPECT_NEAR(spline.leftOutKHz[k], points[k].frequencyKHz, 1e-7);
      }
    }
    EXPECT_NEAR(splineKHzAt(points, spline, 50000), loop.at(50000), 1e-7);
  }
}

// Points of a loop off their curve by a repeating pattern (as a drive's
// screw may give). Their leave-one-out RMS over the smoothing has two
// valleys: at 5,000 points the least lies at a smoothing of 1.6e-12, while
// an even subsample of 2,000 of them has its deepest valley among large
// smoothings.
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
  // points refine it. The smoothings as the whole grid's search of every
  // point found them.
  struct Case {
    int points;
    double smoothing;
  };
  const std::vector<Case> cases = {
      {2000, 1.9803813306846771e-11},
      {2001, 1.9764235376052375e-11},
      {5000, 1.6012806402560894e-12},
      {20000, 1.9768188717282878e-14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    EXPECT_NEAR(smoothestFit(patternedLoop(c.points)).smoothing, c.smoothing, 1e-9 * c.smoothing);
  }
}

}  // namespace
}  // namespace tunlin::curve
