#include "curve/model/uncertainty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/model_choice.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {
namespace {

TEST(Uncertainty, CombinesItsPartsAsTheRootOfTheirSquares) {
  Uncertainty uncertainty;
  uncertainty.inner = {{100, 10, 1.0}, {200, 20, 0.5}, {300, 4, 0.2}};
  uncertainty.halfBacklashSteps = 5;
  uncertainty.repeatabilityKHz = 0.3;
  const double slope = 0.01;  // kHz a step
  struct Case {
    double step;
    double leftOutSteps;  // the larger of the two points around it
    const char* note;
  };
  const std::vector<Case> cases = {
      {150, 20, "between the first two"},
      {250, 20, ""},
      {200, 20, "at a point: it and the next"},
      {50, 10, "before the first inner point: its own"},
      {350, 4, "after the last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const Spread spread = uncertaintyAt(uncertainty, c.step, slope);
    EXPECT_NEAR(spread.steps, std::sqrt(c.leftOutSteps * c.leftOutSteps + 25 + 30 * 30), 1e-9);
  }
  // Walked through in step order, each from the last, the same.
  std::vector<Case> rising = cases;
  std::sort(rising.begin(), rising.end(),
            [](const Case& a, const Case& b) { return a.step < b.step; });
  UncertaintyWalk walk(uncertainty);
  for (const Case& c : rising) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(walk.at(c.step, slope).steps, uncertaintyAt(uncertainty, c.step, slope).steps);
  }
  // A curve file alone: half a kHz, 50 steps at this slope.
  const Spread rounding = uncertaintyAt(curveFileUncertainty(), 150, slope);
  EXPECT_NEAR(rounding.steps, 50, 1e-9);
  EXPECT_NEAR(rounding.kHz, 0.5, 1e-12);
}

TEST(Uncertainty, RepeatabilityPoolsTheStepsMeasuredMoreThanOnce) {
  // Steps 10 and 30 measured two and three times, their lines apart in the
  // file: off their means by 1, 1 and 3, 0, 3 kHz, with 1 and 2 degrees of
  // freedom.
  MeasuredCurve points;
  points.name = "points.csv";
  points.measured = {{0, 100, 1},  {30, 406, 2}, {10, 200, 3}, {20, 300, 4},
                     {30, 400, 5}, {10, 202, 6}, {30, 403, 7}, {40, 500, 8}};
  points.set = makePointSet(points.measured, points.name);
  const Uncertainty uncertainty = uncertaintyOf(points, LeaveOneOut{}, std::nullopt);
  ASSERT_TRUE(uncertainty.repeatabilityKHz);
  EXPECT_NEAR(*uncertainty.repeatabilityKHz, std::sqrt(20.0 / 3), 1e-12);
  points.measured = {{0, 100, 1}, {10, 200, 2}, {20, 300, 3}};
  points.set = makePointSet(points.measured, points.name);
  EXPECT_FALSE(uncertaintyOf(points, LeaveOneOut{}, std::nullopt).repeatabilityKHz);
}

TEST(Uncertainty, CoversMostHeldOutPoints) {
  // The curve and its uncertainty made from every second point of a sweep,
  // by the default model; each other point's step error (the curve's step
  // for its frequency against its own step) lies within the uncertainty
  // there for at least 75% of them. Measured: 40 m sweep 86%, full path 88%.
  for (const std::string& file :
       {std::string("hb9iiu_40m_detailed.csv"), std::string("hb9iiu_full_path.csv")}) {
    SCOPED_TRACE(file);
    // Every second line of the file: the 40 m sweep's up and down sweeps
    // both in each half.
    const std::vector<MeasuredPoint> all = readPointsFile(testing::dataFileText(file), file);
    std::vector<MeasuredPoint> even;
    std::vector<MeasuredPoint> odd;
    for (std::size_t i = 0; i < all.size(); ++i) (i % 2 == 0 ? even : odd).push_back(all[i]);
    MeasuredCurve points;
    points.name = file;
    points.measured = even;
    points.set = makePointSet(even, file);
    const ModelFigures figures = modelFigures(ModelRequest{}, points.set, points.measured);
    const Travels travels = travelsOf(even);
    std::optional<Backlash> backlash;
    if (travels.up > 0 && travels.down > 0) backlash = backlashOf(even, figures.kind);
    const Uncertainty uncertainty = uncertaintyOf(points, figures.errors, backlash);
    const LookupCurve curve = LookupCurve::fromPoints(points, figures.kind);
    std::size_t within = 0;
    std::size_t held = 0;
    for (const MeasuredPoint& point : odd) {
      if (!curve.covers(point.frequencyKHz)) continue;
      const double step = curve.stepFor(point.frequencyKHz);
      const Spread spread = uncertaintyAt(uncertainty, step, curve.slopeAt(step));
      ++held;
      if (std::fabs(step - point.step) <= spread.steps) ++within;
    }
    ASSERT_GT(held, 10u);
    EXPECT_GE(static_cast<double>(within), 0.75 * static_cast<double>(held))
        << within << " of " << held;
  }
}

}  // namespace
}  // namespace tunlin::curve
