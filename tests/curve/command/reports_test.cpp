#include "curve/command/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace tunlin::curve {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++found;
  }
  return found;
}

// An ideal loop of `points` points from 7000 kHz on, as a file would give it.
MeasuredCurve idealLoop(int points, std::string extraLines = "") {
  std::string text = "step,freq_khz\n";
  for (int i = 0; i < points; ++i) {
    const double kHz = 1.0 / std::sqrt(1.0 / (7000.0 * 7000.0) * (1.0 - 0.0005 * i));
    text += std::to_string(i * 100) + "," + std::to_string(kHz) + "\n";
  }
  text += extraLines;
  MeasuredCurve curve;
  curve.name = "sweep.csv";
  curve.measured = readPointsFile(text, curve.name);
  curve.set = makePointSet(curve.measured, curve.name);
  return curve;
}

TEST(FitReport, ListsTheTwentyWorstUnlessAskedForAll) {
  const MeasuredCurve points = idealLoop(30);
  const FittedTable table = fitTable(ModelKind::pchip, points.set, kDefaultCmaxPF, 10);
  const ModelFigures pchip = modelFigures(ModelRequest{false, ModelKind::pchip}, points.set);
  const std::string worst = fitReport(points, pchip, table, "80loop1.txt", 120, false);
  EXPECT_NE(worst.find("(the 20 worst of 28; --all shows every one)"), std::string::npos) << worst;
  const std::string all = fitReport(points, pchip, table, "80loop1.txt", 120, true);
  EXPECT_NE(all.find("(28 points)"), std::string::npos) << all;
  // One table row a point shown: its line, its step and its figures.
  EXPECT_EQ(count(all, "\n      3       100  "), 1u) << all;
  EXPECT_NE(
      all.find("Curve file: 80loop1.txt\n  292 rows from step 0 to 2900, a row every 10 steps"),
      std::string::npos)
      << all;
  // The lc model's figures stand beside the chosen model's.
  EXPECT_NE(all.find("pchip          lc\n  max error kHz"), std::string::npos) << all;
}

TEST(FitReport, CountsOneInTheSingular) {
  const MeasuredCurve points = idealLoop(3);
  const FittedTable table = fitTable(ModelKind::pchip, points.set, kDefaultCmaxPF, 1);
  const ModelFigures pchip = modelFigures(ModelRequest{false, ModelKind::pchip}, points.set);
  const std::string report = fitReport(points, pchip, table, "80loop1.txt", 120, false);
  EXPECT_NE(report.find(", a row every 1 step\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n(1 point):\n"), std::string::npos) << report;
  EXPECT_NE(compareReport(points, false).find("\nLeave-one-out: the one inner point left out"),
            std::string::npos);
}

TEST(FitReport, WarnsOfPointsAgainstTheCurveAndAveragesPointsAtOneStep) {
  const MeasuredCurve points = idealLoop(10, "450,6900\n1000,7020.5\n1000,7020.9\n");
  const FittedTable table = fitTable(ModelKind::linear, points.set, kDefaultCmaxPF, 10);
  const std::string report =
      fitReport(points, modelFigures(ModelRequest{false, ModelKind::linear}, points.set), table,
                "-", 120, false);
  EXPECT_NE(
      report.find("Warnings:\n  sweep.csv:12: step 450 at 6900.000 kHz runs against the rest"),
      std::string::npos)
      << report;
  EXPECT_NE(report.find("  step 1000: 2 points, mean 7020.700 kHz, spread 0.400 kHz"),
            std::string::npos)
      << report;
}

TEST(FitReport, EachListShowsItsTwentyWorstAndCountsTheRestUnlessAskedForAll) {
  // 30 steps measured twice, the spread growing with the step; every other
  // point of the second half dips against the rest.
  std::string extra;
  for (int i = 1; i <= 30; ++i) {
    const double kHz = 1.0 / std::sqrt(1.0 / (7000.0 * 7000.0) * (1.0 - 0.0005 * i));
    extra += std::to_string(i * 100) + "," + std::to_string(kHz + 0.001 * i) + "\n";
  }
  for (int i = 41; i < 120; i += 2) {
    extra += std::to_string(i * 100 + 50) + ",7000\n";
  }
  const MeasuredCurve points = idealLoop(120, extra);
  const FittedTable table = fitTable(ModelKind::linear, points.set, kDefaultCmaxPF, 10);
  const ModelFigures linear = modelFigures(ModelRequest{false, ModelKind::linear}, points.set);
  const std::string all = fitReport(points, linear, table, "-", 120, true);
  const std::string worst = fitReport(points, linear, table, "-", 120, false);

  EXPECT_EQ(count(all, " points, mean "), 30u) << all;
  EXPECT_EQ(count(worst, " points, mean "), 20u) << worst;
  // Worst first: the widest spread, then the next.
  EXPECT_NE(worst.find("averaged:\n  step 3000: 2 points, mean "), std::string::npos) << worst;
  EXPECT_LT(worst.find("  step 2900: 2 points"), worst.find("  step 2800: 2 points"));
  EXPECT_EQ(worst.find("  step 1000: 2 points"), std::string::npos) << worst;
  EXPECT_NE(worst.find("  ... and 10 more steps of more than one point; --all shows every one\n"),
            std::string::npos)
      << worst;

  const std::size_t against = count(all, " runs against the rest: ");
  ASSERT_GT(against, 20u) << all;
  EXPECT_EQ(count(worst, " runs against the rest: "), 20u) << worst;
  EXPECT_NE(worst.find("  ... and " + std::to_string(against - 20) +
                       " more points against the rest; --all shows every one\n"),
            std::string::npos)
      << worst;
  EXPECT_EQ(all.find(" more "), std::string::npos) << all;
}

TEST(FitReport, SaysWhichModelAutoChoseAndWhy) {
  const MeasuredCurve points = idealLoop(30);
  const ModelFigures figures = modelFigures(ModelRequest{}, points.set, points.measured);
  const FittedTable table = fitTable(figures.kind, points.set, kDefaultCmaxPF, 10);
  const std::string report = fitReport(points, figures, table, "80loop1.txt", 120, false);
  // An ideal loop: the cubics in 1/f^2 are exact, straight lines in f are not.
  // The figures it chose by leave the worst 15% of the 28 inner points aside.
  EXPECT_NE(report.find(" in 1/f^2\n  chosen by auto: leave-one-out RMS 0.000 kHz without the "
                        "worst 4 of 28 points;\n    linear "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(" kHz\n  (a cubic is taken at 90% of straight lines' figure or less, the "
                        "spline at 90%\n    of pchip's)\n"),
            std::string::npos)
      << report;
  // With few points a cubic must be far better.
  const MeasuredCurve few = idealLoop(8);
  const ModelFigures fewFigures = modelFigures(ModelRequest{}, few.set, few.measured);
  const std::string fewReport =
      fitReport(few, fewFigures, fitTable(fewFigures.kind, few.set, kDefaultCmaxPF, 10),
                "80loop1.txt", 120, false);
  EXPECT_NE(fewReport.find("  chosen by auto: leave-one-out RMS 0.000 kHz; linear "),
            std::string::npos)
      << fewReport;
  EXPECT_NE(fewReport.find("  (a cubic is taken at 21% of straight lines' figure or less with as "
                           "few as 6\n    inner points, the spline at 90% of pchip's)\n"),
            std::string::npos)
      << fewReport;
  EXPECT_NE(report.find("Leave-one-out of auto: each inner point left out, the model chosen "
                        "again and the\ncurve made from the rest\n(the 20 worst of 28"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("auto          lc\n"), std::string::npos) << report;
}

TEST(CompareReport, EveryModelAndAutoWithTheirRatiosInEightyColumns) {
  const MeasuredCurve points = idealLoop(26);
  const std::string report = compareReport(points, false);
  for (const std::string model :
       {"linear", "linear-1/f2", "pchip", "spline", "lc", "auto, nested"}) {
    EXPECT_NE(report.find("\n  " + model + " "), std::string::npos) << model << "\n" << report;
  }
  EXPECT_NE(report.find("  linear  "), std::string::npos);
  // The ratios to straight lines in f: 1 for them, 0 for pchip, exact here.
  EXPECT_NE(report.find("1.00   1.00\n"), std::string::npos) << report;
  EXPECT_NE(report.find("auto chooses "), std::string::npos) << report;
  EXPECT_NE(report.find("The points by auto (the 20 worst of 24; --all shows every one):"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("-0.0"), std::string::npos) << "no negative zero\n" << report;
  std::size_t lineStart = 0;
  while (lineStart < report.size()) {
    const std::size_t end = report.find('\n', lineStart);
    EXPECT_LE(end - lineStart, 80u) << report.substr(lineStart, end - lineStart);
    lineStart = end + 1;
  }
  const std::string all = compareReport(points, true);
  EXPECT_NE(all.find("The points by auto (24 points):"), std::string::npos) << all;
}

TEST(CompareReport, AboveTheNestedFiguresReachEveryModelHasItsStepsToo) {
  // 2,500 points of an ideal loop off by a repeating pattern of up to half a
  // kHz: the choice is made once from all of them, and each candidate's
  // figures in steps are shown as well as the chosen one's.
  std::string extra;
  for (int i = 0; i < 2500; ++i) {
    const double off = static_cast<double>((i * 7919) % 1000 - 500) / 1000.0;
    const double kHz = 1.0 / std::sqrt(1.0 / (7000.0 * 7000.0) * (1.0 - 0.0001 * i)) + off;
    extra += std::to_string(i * 40) + "," + std::to_string(kHz) + "\n";
  }
  MeasuredCurve points;
  points.name = "dense.csv";
  points.measured = readPointsFile("step,freq_khz\n" + extra, points.name);
  points.set = makePointSet(points.measured, points.name);
  const std::string report = compareReport(points, false);
  EXPECT_NE(report.find("Above 2000 points the choice is made once from all the"),
            std::string::npos)
      << report;
  for (const std::string model : {"linear", "linear-1/f2", "pchip", "spline", "lc", "auto"}) {
    SCOPED_TRACE(model);
    const std::size_t at = report.find("\n  " + model + " ");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string row = report.substr(at + 3, report.find('\n', at + 1) - at - 3);
    double rmsKHz = 0;
    double maxKHz = 0;
    double rmsSteps = 0;
    double maxSteps = 0;
    ASSERT_EQ(std::sscanf(row.c_str() + model.size(), "%lf %lf %lf %lf", &rmsKHz, &maxKHz,
                          &rmsSteps, &maxSteps),
              4)
        << row;
    EXPECT_GT(rmsSteps, 0.0) << row;
    EXPECT_GE(maxSteps, rmsSteps) << row;
  }
}

}  // namespace
}  // namespace tunlin::curve
