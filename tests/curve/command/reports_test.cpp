#include "curve/command/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "curve/model/fit_table.h"
#include "support/text_helpers.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::contains;
using tunlin::testing::occurrences;

// An ideal loop of `points` points from 7000 kHz on, every 100 steps, as a
// file would give it.
MeasuredCurve idealLoop(int points, std::string name = "sweep.csv") {
  std::string text = "step,freq_khz\n";
  for (int i = 0; i < points; ++i) {
    const double kHz = 1.0 / std::sqrt(1.0 / (7000.0 * 7000.0) * (1.0 - 0.0005 * i));
    text += std::to_string(i * 100) + "," + std::to_string(kHz) + "\n";
  }
  MeasuredCurve curve;
  curve.name = std::move(name);
  curve.measured = readPointsFile(text, curve.name);
  curve.set = makePointSet(curve.measured, curve.name);
  return curve;
}

// A leave-one-out of the loop's inner points, stated: point i off by
// `steps(i)` steps and a tenth of a kHz a step.
template <typename Steps>
LeaveOneOut statedLeaveOneOut(const MeasuredCurve& points, Steps steps,
                              LeftOutMethod method = LeftOutMethod::nested) {
  LeaveOneOut errors;
  errors.method = method;
  const std::vector<StepPoint>& set = points.set.points;
  for (std::size_t i = 1; i + 1 < set.size(); ++i) {
    LeftOutPoint point;
    point.step = set[i].step;
    point.line = set[i].firstLine;
    point.frequencyKHz = set[i].measuredKHz;
    point.curveStep = point.step + steps(i);
    point.curveKHz = point.frequencyKHz - 0.1 * steps(i);
    errors.points.push_back(point);
  }
  summarise(errors);
  return errors;
}

LeaveOneOut statedSummary(double rmsSteps, double maxSteps, double rmsKHz, double maxKHz) {
  LeaveOneOut summary;
  summary.rmsSteps = rmsSteps;
  summary.maxSteps = maxSteps;
  summary.rmsKHz = rmsKHz;
  summary.maxKHz = maxKHz;
  summary.count = 28;
  return summary;
}

// Every figure a report reads, stated: nothing of the models runs.
CurveAnalysis::Given statedFigures(const MeasuredCurve& points, const ModelRequest& request,
                                   LeaveOneOut errors) {
  CurveAnalysis::Given given;
  given.chosen = ChosenCurve{request, makeCurve(ModelKind::pchip, curvePoints(points.set)), {}};
  given.leaveOneOut = std::move(errors);
  double figure = 1.0;
  for (std::optional<LeaveOneOut>& summary : given.models) {
    summary = statedSummary(10 * figure, 20 * figure, figure, 2 * figure);
    figure += 1.0;
  }
  given.backlash = std::optional<Backlash>();
  given.uncertainty = uncertaintyOf(*given.leaveOneOut, std::nullopt, std::nullopt);
  given.againstTheRest = std::vector<MonotoneViolation>();
  given.plateaus = std::vector<Plateau>();
  given.repeatedSteps = std::vector<RepeatedStep>();
  given.stepsOverBands = std::vector<StepOverBands>();
  return given;
}

FittedTable tableOf(const MeasuredCurve& points) {
  return fitTable(ModelKind::pchip, points.set, kDefaultCmaxPF, 10);
}

TEST(FitReport, ListsTheTwentyWorstInStepsUnlessAskedForAll) {
  const MeasuredCurve points = idealLoop(30);
  // Point i off by i steps, every other one the other way.
  const auto steps = [](std::size_t i) { return i % 2 == 0 ? 1.0 * i : -1.0 * i; };
  const CurveAnalysis analysis(
      points, ModelRequest{false, ModelKind::pchip},
      statedFigures(points, {false, ModelKind::pchip},
                    statedLeaveOneOut(points, steps, LeftOutMethod::refitted)));
  const std::string worst = fitReport(analysis, tableOf(points), "80loop1.txt", 120, false);
  EXPECT_TRUE(contains(worst, "\n(the 20 worst in steps of 28; --all shows every one):\n"))
      << worst;
  // Steps first, the worst first.
  EXPECT_TRUE(contains(worst,
                       "   line      step  curve step  error steps  measured kHz   curve kHz   "
                       "error kHz\n     30      2800      2828.0        +28.0  "))
      << worst;
  EXPECT_FALSE(contains(worst, "\n      4       200  ")) << worst;
  const std::string all = fitReport(analysis, tableOf(points), "80loop1.txt", 120, true);
  EXPECT_TRUE(contains(all, "the curve made from the rest\n(28 points):\n")) << all;
  EXPECT_EQ(occurrences(all, "\n      4       200       202.0         +2.0  "), 1u) << all;
  EXPECT_TRUE(contains(
      all, "Curve file: 80loop1.txt\n  292 rows from step 0 to 2900, a row every 10 steps"))
      << all;
  // The lc model's figures, stated, beside the model's own.
  EXPECT_TRUE(contains(all, "pchip          lc\n  RMS error steps")) << all;
  EXPECT_TRUE(contains(all, "  max error kHz ")) << all;
  EXPECT_TRUE(contains(all, "      10.000\n")) << all;  // lc's max kHz, the fifth model's
}

TEST(FitReport, FitAndCompareGiveTheSameFigure) {
  // The same analysis in both reports: auto's own figure, nested, the same.
  const MeasuredCurve points = idealLoop(30);
  const auto steps = [](std::size_t i) { return i == 7 ? 123.4 : 0.1 * i; };
  const CurveAnalysis analysis(points, ModelRequest{},
                               statedFigures(points, {}, statedLeaveOneOut(points, steps)));
  const LeaveOneOut& errors = analysis.leaveOneOut();
  char rms[32];
  std::snprintf(rms, sizeof rms, "%.1f", errors.rmsSteps);
  const std::string fit = fitReport(analysis, tableOf(points), "80loop1.txt", 120, false);
  const std::string compare = compareReport(analysis, false);
  EXPECT_TRUE(contains(fit, "  RMS error steps" + std::string(12 - std::strlen(rms), ' ') + rms))
      << fit;
  EXPECT_TRUE(contains(
      compare, "  auto, nested   " + std::string(9 - std::strlen(rms), ' ') + rms + "      123.4"))
      << compare;
  EXPECT_TRUE(contains(fit,
                       "Leave-one-out of auto, nested: each inner point left out, auto made "
                       "again on the\nrest (its smoothing searched again)"))
      << fit;
}

TEST(FitReport, NamesHowItsFiguresWereFoundAtEverySize) {
  const MeasuredCurve points = idealLoop(30);
  const auto none = [](std::size_t) { return 0.0; };
  struct Case {
    ModelRequest request;
    LeftOutMethod method;
    std::string heading;
  };
  const std::vector<Case> cases = {
      {{}, LeftOutMethod::nested, "Leave-one-out of auto, nested: each inner point left out"},
      {{},
       LeftOutMethod::nestedBounded,
       "rest (above 300 points its smoothing searched again from the decade of all the"},
      {{},
       LeftOutMethod::hatMatrix,
       "Leave-one-out of auto: above 1000 points its smoothing is searched once, on all"},
      {{false, ModelKind::spline},
       LeftOutMethod::hatMatrix,
       "Leave-one-out: each inner point left out, the spline's smoothing kept and its\nfigures "
       "from its hat matrix"},
      {{false, ModelKind::linear},
       LeftOutMethod::refitted,
       "Leave-one-out: each inner point left out, the curve made from the rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const CurveAnalysis analysis(
        points, c.request,
        statedFigures(points, c.request, statedLeaveOneOut(points, none, c.method)));
    EXPECT_TRUE(
        contains(fitReport(analysis, tableOf(points), "80loop1.txt", 120, false), c.heading));
  }
}

TEST(FitReport, SaysHowManyPointsLieOutsideTheRest) {
  const MeasuredCurve points = idealLoop(10);
  LeaveOneOut errors = statedLeaveOneOut(points, [](std::size_t i) { return 1.0 * i; });
  errors.points.erase(errors.points.begin(), errors.points.begin() + 2);
  errors.outside = 2;
  summarise(errors);
  const CurveAnalysis analysis(points, ModelRequest{}, statedFigures(points, {}, errors));
  EXPECT_TRUE(contains(fitReport(analysis, tableOf(points), "80loop1.txt", 120, false),
                       "  2 points left out lie outside the curve of the rest: no step, no "
                       "figure\n"));
  EXPECT_TRUE(contains(compareReport(analysis, false),
                       "Left out, but outside the curve of the rest (no step, no figure): linear "
                       "0,\n  linear-1/f2 0, pchip 0, spline 0, lc 0, auto, nested 2.\n"))
      << compareReport(analysis, false);
}

TEST(FitReport, SaysHowTheSplinesSmoothingCameAbout) {
  const MeasuredCurve points = idealLoop(30);
  struct Case {
    SplineSmoothing smoothing;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {{true, 2.5e-6, 2.5e-6, false},
       "  smoothing 2.5e-06 has the least leave-one-out error in steps\n  searched over the "
       "whole grid of decades, on all the points\nCurve file"},
      {{true, 0.0, 0.0, false},
       "  no smoothing, the interpolating cubic: the least leave-one-out error in steps\n"
       "  searched over the whole grid of decades, on all the points\nCurve file"},
      {{true, 2.5e-6, 2.5e-6, false, std::nullopt, SmoothingSearch::walkedOnAll},
       "  smoothing 2.5e-06 has the least leave-one-out error in steps\n  searched from the "
       "least decades of an even 2000 of the points, then on all\nCurve file"},
      {{true, 2.5e-6, 2.5e-6, false, std::nullopt, SmoothingSearch::walkedOnSubsample},
       "  smoothing 2.5e-06 has the least leave-one-out error in steps\n  searched on an even "
       "100000 of the points from the least decades of 2000 of\n    them, its decade then "
       "taken by all the points in one fit\nCurve file"},
      {{false, 0.0, 4e-9, false},
       "  fewer than 6 steps: the interpolating cubic in 1/f^2, no smoothing\n  that spline turns "
       "back; the least smoothing that does not is 4e-09\n"},
      {{true, 1e-7, 0.0, true},
       "  that spline turns back, and no smoothing keeps it from that: pchip in 1/f^2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    CurveAnalysis::Given given =
        statedFigures(points, {}, statedLeaveOneOut(points, [](std::size_t) { return 0.0; }));
    given.chosen->smoothing = c.smoothing;
    const CurveAnalysis analysis(points, ModelRequest{}, std::move(given));
    const std::string report = fitReport(analysis, tableOf(points), "80loop1.txt", 120, false);
    EXPECT_TRUE(contains(report,
                         "Model: auto, the spline model, below 6 points the "
                         "interpolating cubic in 1/f^2\n"))
        << report;
    EXPECT_TRUE(contains(report, c.lines)) << report;
  }
}

TEST(FitReport, WarnsOfPointsAgainstTheRestAndStepsOverBands) {
  const MeasuredCurve points = idealLoop(10);
  CurveAnalysis::Given given =
      statedFigures(points, {}, statedLeaveOneOut(points, [](std::size_t) { return 0.0; }));
  given.againstTheRest = std::vector<MonotoneViolation>{{450, 6900, -120.25, 12}};
  RepeatedStep repeated{4, 14062, 28540};
  given.repeatedSteps = std::vector<RepeatedStep>{repeated};
  given.stepsOverBands =
      std::vector<StepOverBands>{{repeated, {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}}};
  const CurveAnalysis analysis(points, ModelRequest{}, std::move(given));
  const std::string report = fitReport(analysis, tableOf(points), "-", 120, false);
  EXPECT_TRUE(contains(report,
                       "Warnings:\n  sweep.csv: step 400 is listed at 14062.000 to "
                       "28540.000 kHz (lines 3, 5, 7, 9,\n    11, 13, 15, 17, 19, 21 and "
                       "2 more), wider than the gaps to the steps beside\n    it: a step "
                       "resonates on one band"))
      << report;
  EXPECT_TRUE(contains(report,
                       "  sweep.csv:12: step 450 at 6900.000 kHz runs against the rest: "
                       "-120.250 kHz\n    from the curve, which passes it monotone\n"))
      << report;
  EXPECT_TRUE(contains(report, "  step 400: 1 points, mean ")) << report;
}

TEST(FitReport, KeepsEveryLineWholeHoweverLong) {
  // A path of 481 characters once lost the end of its line at 255 bytes.
  const std::string name = "/" + std::string(480, 'd');
  const MeasuredCurve points = idealLoop(4, name);
  const CurveAnalysis analysis(
      points, ModelRequest{},
      statedFigures(points, {}, statedLeaveOneOut(points, [](std::size_t) { return 0.0; })));
  const std::string report = fitReport(analysis, tableOf(points), name, 120, false);
  EXPECT_TRUE(contains(report, "at 4 steps, 0 to 300; the frequency rises")) << report;
  EXPECT_TRUE(contains(compareReport(analysis, false), "at 4 steps, 0 to 300;"));
}

TEST(FitReport, TwoStepsHaveNoErrorToTell) {
  MeasuredCurve points;
  points.name = "edges.csv";
  points.measured = {{0, 3304, 2}, {545, 6083, 3}};
  points.set = makePointSet(points.measured, points.name);
  const CurveAnalysis analysis(points, ModelRequest{});
  const std::string fit =
      fitReport(analysis, fitTable(ModelKind::pchip, points.set, 120, 5), "-", 120, false);
  const std::string compare = compareReport(analysis, false);
  for (const std::string& report : {fit, compare}) {
    EXPECT_FALSE(contains(report, "0.000")) << report;
    EXPECT_FALSE(contains(report, "2000")) << report;
    EXPECT_TRUE(contains(report, "no inner point to leave out")) << report;
  }
  EXPECT_TRUE(contains(fit, "  two steps: the straight line in 1/f^2 through them\n")) << fit;
}

TEST(CompareReport, NamesHowTheSplinesSmoothingWasSearched) {
  const MeasuredCurve points = idealLoop(26);
  CurveAnalysis::Given given =
      statedFigures(points, {}, statedLeaveOneOut(points, [](std::size_t) { return 0.0; }));
  given.models[static_cast<std::size_t>(ModelKind::spline)]->method = LeftOutMethod::hatMatrix;
  const CurveAnalysis analysis(points, ModelRequest{}, std::move(given));
  std::string report = compareReport(analysis, false);
  // As one line, however the report wraps it.
  for (std::size_t at; (at = report.find("\n  ")) != std::string::npos;) report.replace(at, 3, " ");
  EXPECT_TRUE(contains(report,
                       "spline: its smoothing searched over the whole grid of decades, on all "
                       "the points, kept, its figures from its hat matrix;"))
      << report;
}

TEST(CompareReport, EveryModelAndAutoStepsFirstInEightyColumns) {
  const MeasuredCurve points = idealLoop(26);
  const CurveAnalysis analysis(
      points, ModelRequest{},
      statedFigures(points, {}, statedLeaveOneOut(points, [](std::size_t i) { return 0.5 * i; })));
  const std::string report = compareReport(analysis, false);
  EXPECT_TRUE(contains(report,
                       "  model          RMS steps  max steps    RMS kHz    max kHz  "
                       "ratio: steps    kHz\n"
                       "  linear              10.0       20.0      1.000      2.000  "
                       "        1.00   1.00\n"
                       "  linear-1/f2         20.0       40.0      2.000      4.000  "
                       "        2.00   2.00\n"))
      << report;
  for (const std::string model : {"pchip", "spline", "lc", "auto, nested"}) {
    EXPECT_TRUE(contains(report, "\n  " + model + " ")) << model << "\n" << report;
  }
  EXPECT_TRUE(contains(report,
                       "The points by auto (the 20 worst in steps of 24; --all shows "
                       "every one):"))
      << report;
  EXPECT_FALSE(contains(report, "-0.0")) << "no negative zero\n" << report;
  std::size_t lineStart = 0;
  while (lineStart < report.size()) {
    const std::size_t end = report.find('\n', lineStart);
    EXPECT_LE(end - lineStart, 80u) << report.substr(lineStart, end - lineStart);
    lineStart = end + 1;
  }
  EXPECT_TRUE(contains(compareReport(analysis, true), "The points by auto (24 points):"));
}

}  // namespace
}  // namespace tunlin::curve
