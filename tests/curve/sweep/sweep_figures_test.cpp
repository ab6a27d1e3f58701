#include "curve/sweep/sweep_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "curve/sweep/series_resonator.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using testing::frequenciesFrom;
using testing::SeriesResonator;

TEST(SweepFigures, StandingWaveRatio) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(standingWaveRatio(0.0), 1.0);
  EXPECT_DOUBLE_EQ(standingWaveRatio(1.0 / 3.0), 2.0);
  EXPECT_DOUBLE_EQ(standingWaveRatio(0.5), 3.0);
  EXPECT_EQ(standingWaveRatio(1.0), infinity);
  EXPECT_EQ(standingWaveRatio(1.5), infinity) << "an active or uncalibrated sample";
}

// |Γ| by hand: the parabola through |Γ|² at 3, 4, 5 Hz has its vertex at
// 4 + 5/26; the edges lie where |Γ| crosses 1/3 on the straight lines from
// 0.3 to 0.5 and from 0.2 to 1.2 (infinite SWR, and the walk stops there).
TEST(SweepFigures, EdgesByStraightLinesOfTheMagnitude) {
  const std::vector<double> magnitudes = {0.9, 0.5, 0.3, 0.0, 0.2, 1.2, 0.1};
  SweepSamples samples;
  for (std::size_t i = 0; i < magnitudes.size(); ++i) {
    samples.push_back({static_cast<double>(i + 1), {0.0, -magnitudes[i]}});
  }
  const SweepFigures figures = sweepFigures(samples, 2.0, "sweep.s1p");
  EXPECT_EQ(figures.lowestSample, 3u);
  EXPECT_EQ(figures.lowestSwr, 1.0);
  EXPECT_FALSE(figures.resonanceAtEdge);
  EXPECT_DOUBLE_EQ(figures.resonanceHz, 4.0 + 5.0 / 26.0);
  ASSERT_TRUE(figures.lowEdgeHz && figures.highEdgeHz && figures.widthHz && figures.q);
  EXPECT_DOUBLE_EQ(*figures.lowEdgeHz, 3.0 - 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(*figures.highEdgeHz, 5.0 + (1.0 / 3.0 - 0.2));
  EXPECT_DOUBLE_EQ(*figures.widthHz, 2.3);
  EXPECT_DOUBLE_EQ(*figures.q, (4.0 + 5.0 / 26.0) / (std::sqrt(2.0) * 2.3));
}

TEST(SweepFigures, MagnitudesBeyondADoublesSquaresLeaveTheResonanceOnTheLowestSample) {
  const SweepSamples samples = {{1, {1e-172, 0}}, {2, {0, 0}}, {3, {1e267, 0}}};
  EXPECT_EQ(sweepFigures(samples, 2.0, "s.s1p").resonanceHz, 2.0);
}

TEST(SweepFigures, ASeriesResonatorMatchedAt50OhmsGivesItsResonanceAndQ) {
  struct Case {
    std::string label;
    double resonanceHz;
    double q;
    double swrLimit;
    double wobble;  // of a step, for an uneven grid
  };
  const std::vector<Case> cases = {
      {"a loop on 20 m", 14.0733e6, 200, 2.0, 0.0},
      {"an uneven grid", 7.1e6, 350, 2.0, 0.4},
      {"another SWR bound", 3.65e6, 120, 3.0, 0.2},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const SeriesResonator loop = SeriesResonator::at(row.resonanceHz, row.q);
    const double span = 6 * row.resonanceHz / row.q;
    const std::vector<double> hertz = frequenciesFrom(
        row.resonanceHz - span / 2.1, row.resonanceHz + span / 1.9, 401, row.wobble);
    const SweepFigures figures = sweepFigures(loop.sweep(hertz), row.swrLimit, "rlc.s1p");
    const double step = span / 400;
    EXPECT_NEAR(figures.resonanceHz, loop.resonanceHz(), 0.05 * step) << "refined between samples";
    EXPECT_NEAR(figures.lowestSwr, 1.0, 0.01);
    ASSERT_TRUE(figures.q.has_value());
    EXPECT_NEAR(*figures.q / row.q, 1.0, 1e-3);
    // Matched at resonance, a series resonator's band is f0 (S - 1) / (√S Q) wide, exactly.
    const double width = row.resonanceHz / row.q * (row.swrLimit - 1) / std::sqrt(row.swrLimit);
    EXPECT_NEAR(*figures.widthHz / width, 1.0, 1e-3);
  }
}

TEST(SweepFigures, AResonanceAtTheSweepsEdgeIsTheFirstSample) {
  const SeriesResonator loop = SeriesResonator::at(14.1e6, 200);
  const std::vector<double> hertz = frequenciesFrom(14.1e6, 14.3e6, 201);
  const SweepFigures figures = sweepFigures(loop.sweep(hertz), 2.0, "rlc.s1p");
  EXPECT_TRUE(figures.resonanceAtEdge);
  EXPECT_EQ(figures.lowestSample, 0u);
  EXPECT_EQ(figures.resonanceHz, 14.1e6) << "no refinement at the edge";
  EXPECT_FALSE(figures.lowEdgeHz);
  EXPECT_TRUE(figures.highEdgeHz);
  EXPECT_FALSE(figures.widthHz);
  EXPECT_FALSE(figures.q);
}

TEST(SweepFigures, ASweepThatNeverReachesTheBoundHasNoBand) {
  // 200 ohms against 50: an SWR of 4 at resonance.
  const SeriesResonator loop = SeriesResonator::at(7.1e6, 300, 200.0);
  const SweepFigures figures =
      sweepFigures(loop.sweep(frequenciesFrom(7.0e6, 7.2e6, 201)), 2.0, "rlc.s1p");
  EXPECT_NEAR(figures.lowestSwr, 4.0, 1e-3);
  EXPECT_NEAR(figures.resonanceHz, 7.1e6, 50.0);
  EXPECT_FALSE(figures.lowEdgeHz || figures.highEdgeHz || figures.widthHz || figures.q);
  EXPECT_TRUE(sweepFigures(loop.sweep(frequenciesFrom(7.0e6, 7.2e6, 201)), 5.0, "rlc.s1p").q)
      << "within a looser bound";
}

TEST(SweepFigures, ASweepOfTotalReflectionHasNoResonance) {
  const SweepSamples samples = {{1, {1, 0}}, {2, {0, -1}}, {3, {-1.5, 0}}};
  EXPECT_EQ(
      tunlin::testing::errorMessageOf<CurveError>([&] { sweepFigures(samples, 2.0, "open.s1p"); }),
      "open.s1p: no resonance: the reflection coefficient's magnitude is 1 or more at "
      "every frequency");
}

TEST(SweepFigures, TheSameSweepInEveryFormGivesTheSameFigures) {
  const auto figuresOf = [](const std::string& file) {
    return sweepFigures(readTouchstone(testing::sweepFileText(file), file), 2.0, file);
  };
  const SweepFigures original = figuresOf("20m310322.s1p");
  ASSERT_TRUE(original.q.has_value());
  const auto expectSame = [](double actual, double expected) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9);
  };
  for (const std::string file : {"20m310322-db.s1p", "20m310322-khz.s1p", "20m310322-ghz.s1p",
                                 "20m310322-y.s1p", "20m310322-z.s1p", "20m310322-v2.ts"}) {
    SCOPED_TRACE(file);
    const SweepFigures figures = figuresOf(file);
    EXPECT_EQ(figures.lowestSample, original.lowestSample);
    expectSame(figures.resonanceHz, original.resonanceHz);
    expectSame(figures.lowestSwr, original.lowestSwr);
    ASSERT_TRUE(figures.lowEdgeHz && figures.highEdgeHz && figures.q);
    expectSame(*figures.lowEdgeHz, *original.lowEdgeHz);
    expectSame(*figures.highEdgeHz, *original.highEdgeHz);
    expectSame(*figures.widthHz, *original.widthHz);
    expectSame(*figures.q, *original.q);
  }
}

}  // namespace
}  // namespace tunlin::curve
