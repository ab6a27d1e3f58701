#include "curve/model/uncertainty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/curve_analysis.h"
#include "curve/model/whole_step.h"

namespace tunlin::curve {
namespace {

MeasuredCurve curveOf(std::vector<MeasuredPoint> lines, const std::string& name) {
  MeasuredCurve curve;
  curve.name = name;
  curve.measured = std::move(lines);
  curve.set = makePointSet(curve.measured, name);
  return curve;
}

MeasuredCurve dataFileCurve(const std::string& name) {
  return curveOf(readPointsFile(testing::dataFileText(name), name), name);
}

TEST(Uncertainty, CombinesItsPartsAsTheRootOfTheirSquares) {
  // 20 inner points every 100 steps, off by 1 to 20 steps; the sixteen by
  // rank around a step give the scale, their median over a normal error's.
  LeaveOneOut errors;
  for (int i = 1; i <= 20; ++i) {
    LeftOutPoint point;
    point.step = 100 * i;
    point.curveStep = point.step + (i % 2 == 0 ? i : -i);
    errors.points.push_back(point);
  }
  const Uncertainty uncertainty = uncertaintyOf(errors, 3.0, 4.0);
  const double slope = 0.01;  // kHz a step
  struct Case {
    double step;
    double median;  // of the sixteen around it
    const char* note;
  };
  const std::vector<Case> cases = {
      {150, 8.5, "near the first: the first sixteen"},
      {1100, 10.5, "in the middle: eight either side"},
      {2500, 12.5, "after the last: the last sixteen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const std::optional<Spread> spread = uncertaintyAt(uncertainty, c.step, slope);
    ASSERT_TRUE(spread);
    const double band = kBandDeviations * c.median / kMedianOfNormal;
    const double steps = std::sqrt(band * band + 0.25 + 9 + 16);
    EXPECT_NEAR(spread->steps, steps, 1e-9);
    EXPECT_NEAR(spread->kHz, steps * slope, 1e-9);
  }
}

TEST(Uncertainty, ACurveFileKnowsItsRoundingAndTooFewPointsKnowNothing) {
  // Half a kHz of rows in whole kHz: 50 steps at 0.01 kHz a step.
  const std::optional<Spread> rounding = uncertaintyAt(curveFileUncertainty(), 150, 0.01);
  ASSERT_TRUE(rounding);
  EXPECT_NEAR(rounding->steps, 50, 1e-9);
  EXPECT_NEAR(rounding->kHz, 0.5, 1e-12);
  // Two steps leave no inner point: no figure, never 0.
  const CurveAnalysis two(curveOf({{0, 7000, 1}, {100, 7100, 2}}, "two.csv"), ModelRequest{});
  EXPECT_TRUE(two.uncertainty().unknown);
  EXPECT_FALSE(uncertaintyAt(two.uncertainty(), 50, 1.0));
}

TEST(Uncertainty, AStepListedOverABandCountsInSteps) {
  // sh123 lists its three 12 m points at step 4360, 50 kHz apart: some 7
  // steps there. Taken as 50 kHz of repeatability, a look-up at 10 MHz,
  // where a kHz is 2.5 steps, was given 126 steps where no point left out
  // misses by more than 31.
  const CurveAnalysis analysis(dataFileCurve("sh123_calpoints.csv"), ModelRequest{});
  const Uncertainty& uncertainty = analysis.uncertainty();
  ASSERT_TRUE(uncertainty.repeatabilitySteps);
  EXPECT_GT(*uncertainty.repeatabilitySteps, 4);
  EXPECT_LT(*uncertainty.repeatabilitySteps, 10);
  const LookupCurve curve = analysis.lookupCurve();
  const double step = curve.stepFor(10120);
  EXPECT_LT(uncertaintyAt(uncertainty, step, curve.slopeAt(step))->steps, 40);
}

TEST(Uncertainty, AMixOfBothDirectionsHoldsTheBacklash) {
  MeasuredCurve both = dataFileCurve("hb9iiu_40m_detailed.csv");
  const CurveAnalysis mixed(both, ModelRequest{});
  ASSERT_TRUE(mixed.mixesDirections());
  ASSERT_TRUE(mixed.backlash());
  ASSERT_TRUE(mixed.uncertainty().backlashSteps);
  EXPECT_DOUBLE_EQ(*mixed.uncertainty().backlashSteps, std::fabs(mixed.backlash()->medianSteps));
  const CurveAnalysis up(oneDirection(both, Travel::up), ModelRequest{});
  EXPECT_TRUE(up.cameBothWays());
  EXPECT_FALSE(up.mixesDirections());
  EXPECT_FALSE(up.uncertainty().backlashSteps);
}

// A look-up of a point's frequency on the curve of other points, and whether
// its step lies within the band --error prints.
struct Held {
  double error = 0.0;  // the whole step given minus the point's own
  double band = 0.0;   // as printed, whole steps rounded up
};

std::optional<Held> heldBy(const CurveAnalysis& analysis, const MeasuredPoint& point) {
  const LookupCurve curve = analysis.lookupCurve();
  if (!curve.covers(point.frequencyKHz)) return std::nullopt;
  const double step = curve.stepFor(point.frequencyKHz);
  const std::optional<Spread> spread =
      uncertaintyAt(analysis.uncertainty(), step, curve.slopeAt(step));
  if (!spread) return std::nullopt;
  return Held{static_cast<double>(nearestWholeStep(step) - point.step), std::ceil(spread->steps)};
}

double shareWithin(const std::vector<Held>& held) {
  const auto within = std::count_if(held.begin(), held.end(),
                                    [](const Held& h) { return std::fabs(h.error) <= h.band; });
  return static_cast<double>(within) / static_cast<double>(held.size());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST(Uncertainty, HoldsForPointsTheCurveHasNotSeen) {
  // As a user meets it: each inner line left out of the file, --error of the
  // rest for its frequency; on every set of 20 points or more at least 70% of
  // them within their band, 75% of all; of a curve from the even points by
  // step, at least 65% of the odd ones (on the up-and-down sweeps the even
  // points came up, the odd ones down); and the median band at most 3 times
  // the median error. The shared sets, and the 20 m sweep of the 40 m loop.
  std::vector<Held> pooled;
  for (const std::string& file :
       {std::string("hb9iiu_40m_detailed.csv"), std::string("hb9iiu_full_path.csv"),
        std::string("sh123_calpoints.csv"), std::string("hb9iiu_20m_detailed.csv")}) {
    SCOPED_TRACE(file);
    const std::vector<MeasuredPoint> lines = dataFileCurve(file).measured;
    const auto [low, high] = std::minmax_element(
        lines.begin(), lines.end(),
        [](const MeasuredPoint& a, const MeasuredPoint& b) { return a.step < b.step; });
    std::vector<Held> held;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].step == low->step || lines[k].step == high->step) continue;
      std::vector<MeasuredPoint> rest = lines;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
      const CurveAnalysis analysis(curveOf(rest, "rest.csv"), ModelRequest{});
      if (const std::optional<Held> h = heldBy(analysis, lines[k])) held.push_back(*h);
    }
    ASSERT_GE(held.size(), 18u);
    EXPECT_GE(shareWithin(held), 0.70);
    std::vector<double> bands;
    std::vector<double> misses;
    for (const Held& h : held) {
      bands.push_back(h.band);
      misses.push_back(std::fabs(h.error));
    }
    EXPECT_LE(median(bands), 3 * median(misses));
    pooled.insert(pooled.end(), held.begin(), held.end());

    std::vector<MeasuredPoint> byStep = lines;
    std::stable_sort(
        byStep.begin(), byStep.end(),
        [](const MeasuredPoint& a, const MeasuredPoint& b) { return a.step < b.step; });
    std::vector<MeasuredPoint> even;
    std::vector<MeasuredPoint> odd;
    for (std::size_t i = 0; i < byStep.size(); ++i) (i % 2 == 0 ? even : odd).push_back(byStep[i]);
    const CurveAnalysis evenAnalysis(curveOf(even, "even.csv"), ModelRequest{});
    std::vector<Held> oddHeld;
    for (const MeasuredPoint& point : odd) {
      if (const std::optional<Held> h = heldBy(evenAnalysis, point)) oddHeld.push_back(*h);
    }
    EXPECT_GE(shareWithin(oddHeld), 0.65);
  }
  EXPECT_GE(shareWithin(pooled), 0.75);
}

}  // namespace
}  // namespace tunlin::curve
