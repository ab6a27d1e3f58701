#include "curve/sweep/q_circle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/sweep/loop_sweeps.h"

namespace tunlin::curve {
namespace {

using testing::LoopSweep;
using Kind = LoopSweep::Kind;

// What the fit is to meet: Q0 within 3%, Q_L within 2%, the resonance
// within a tenth of the spacing or 0.5% of the width, whichever is larger.
constexpr double kUnloadedShare = 0.03;
constexpr double kLoadedShare = 0.02;

struct Errors {
  double unloaded = 0;  // |q0 / Q0 − 1|
  double loaded = 0;
  double resonance = 0;  // |f_L − f0| over what it may be off by
};

Errors errorsOf(const LoopSweep& loop, int count, const QCircle& circle) {
  const double spacing = 6 * loop.resonanceHz / loop.loadedQ() / (count - 1);
  const double allowed = std::max(0.1 * spacing, 0.005 * loop.resonanceHz / loop.loadedQ());
  return {std::fabs(circle.unloadedQ / loop.unloadedQ - 1),
          std::fabs(circle.loadedQ / loop.loadedQ() - 1),
          std::fabs(circle.resonanceHz - loop.resonanceHz) / allowed};
}

// Series and parallel loops of Q0 50 to 1,000, lowest SWR 1 to 3 on both
// sides of critical coupling, 11 to 2,000 samples across f_L (1 ± 3/Q_L),
// noise of σ 0.002 and a cable of 1 to 5 m; the band and the cable's
// length change from row to row.
TEST(QCircle, GeneratedLoopsGiveTheirQAndResonance) {
  const std::vector<double> unloadedQs = {50, 120, 300, 1000};
  const std::vector<std::pair<double, bool>> matches = {
      {1.0, true}, {1.5, false}, {1.5, true}, {3.0, false}, {3.0, true}};
  const std::vector<int> counts = {11, 31, 401, 2000};
  const std::vector<double> bands = {3.6e6, 7.1e6, 14.1e6, 29.0e6};
  const std::vector<double> cables = {1.0, 2.0, 3.5, 5.0};
  Errors worst;
  int row = 0;
  for (const Kind kind : {Kind::series, Kind::parallel}) {
    for (const double q : unloadedQs) {
      for (const auto& [swr, over] : matches) {
        for (const int count : counts) {
          ++row;
          LoopSweep loop;
          loop.kind = kind;
          loop.resonanceHz = bands[row % bands.size()];
          loop.unloadedQ = q;
          loop.coupling = LoopSweep::couplingOf(swr, over);
          loop.cableMetres = cables[(row / 3) % cables.size()];
          loop.noise = 0.002;
          loop.seed = static_cast<std::uint64_t>(row);
          SCOPED_TRACE(std::string(kind == Kind::series ? "series" : "parallel") + " Q0 " +
                       std::to_string(q) + " SWR " + std::to_string(swr) +
                       (over ? " over" : " under") + ", " + std::to_string(count) + " samples, " +
                       std::to_string(loop.cableMetres) + " m at " +
                       std::to_string(loop.resonanceHz));
          const QCircleFit fit = fitQCircle(loop.sweepAcross(count));
          ASSERT_TRUE(fit.circle) << static_cast<int>(fit.refusal);
          const Errors errors = errorsOf(loop, count, *fit.circle);
          EXPECT_LE(errors.unloaded, kUnloadedShare);
          EXPECT_LE(errors.loaded, kLoadedShare);
          EXPECT_LE(errors.resonance, 1.0);
          EXPECT_NEAR(fit.circle->coupling / loop.coupling, 1.0, 0.05);
          EXPECT_LT(fit.circle->residual, 0.05);
          worst.unloaded = std::max(worst.unloaded, errors.unloaded);
          worst.loaded = std::max(worst.loaded, errors.loaded);
          worst.resonance = std::max(worst.resonance, errors.resonance);
        }
      }
    }
  }
  ::testing::Test::RecordProperty("worst_q0_share", std::to_string(worst.unloaded));
  ::testing::Test::RecordProperty("worst_ql_share", std::to_string(worst.loaded));
  ::testing::Test::RecordProperty("worst_resonance_of_allowed", std::to_string(worst.resonance));
}

// Without noise the fit is the loop's own figures to far better than the
// goals, whatever the cable: the model is exact for a lossless one.
TEST(QCircle, WithoutNoiseTheFitIsExact) {
  for (const Kind kind : {Kind::series, Kind::parallel}) {
    for (const double cable : {0.0, 5.0, 30.0}) {
      SCOPED_TRACE(std::to_string(cable) + " m");
      LoopSweep loop;
      loop.kind = kind;
      loop.unloadedQ = 250;
      loop.coupling = 2.0;
      loop.cableMetres = cable;
      const QCircleFit fit = fitQCircle(loop.sweepAcross(201));
      ASSERT_TRUE(fit.circle);
      EXPECT_NEAR(fit.circle->unloadedQ / 250, 1.0, 1e-6);
      EXPECT_NEAR(fit.circle->loadedQ / loop.loadedQ(), 1.0, 1e-6);
      EXPECT_NEAR(fit.circle->coupling, 2.0, 1e-6);
      EXPECT_NEAR(fit.circle->resonanceHz, loop.resonanceHz, 1e-3);
      EXPECT_LT(fit.circle->residual, 1e-6);
      const double delay = 2 * cable / (loop.velocityFactor * 299'792'458.0);
      EXPECT_NEAR(fit.circle->delaySeconds, delay, 1e-12);
    }
  }
}

// A sweep far wider than the dip, and one of many samples: the window and
// its bins.
TEST(QCircle, AWideOrADenseSweepGivesTheSameFigures) {
  LoopSweep loop;
  loop.unloadedQ = 400;
  loop.coupling = 0.6;
  loop.cableMetres = 3;
  loop.noise = 0.002;
  const double width = loop.resonanceHz / loop.loadedQ();
  const QCircleFit wide =
      fitQCircle(loop.sweep(loop.resonanceHz - 40 * width, loop.resonanceHz + 25 * width, 6501));
  ASSERT_TRUE(wide.circle);
  EXPECT_NEAR(wide.circle->unloadedQ / 400, 1.0, kUnloadedShare);
  EXPECT_LE(wide.circle->samples, 800u) << "the window's alone, of 7 widths";
  const QCircleFit dense = fitQCircle(loop.sweepAcross(200'000));
  ASSERT_TRUE(dense.circle);
  EXPECT_NEAR(dense.circle->unloadedQ / 400, 1.0, 0.005);
  EXPECT_GT(dense.circle->samples, 199'000u) << "in bins, but all within the widths";
}

// The real sweep of a loop on 20 m: a fit of its middle half agrees with one
// of all its samples, where the band's Q (126) does not.
TEST(QCircle, TheMiddleHalfOfARealSweepAgreesWithTheWhole) {
  const SweepSamples all = readTouchstone(testing::sweepFileText("20m310322.s1p"), "20m.s1p");
  SweepSamples middle;
  for (std::size_t i = all.size() / 4; i < all.size() - all.size() / 4; ++i) {
    middle.push_back(all[i]);
  }
  const QCircleFit whole = fitQCircle(all);
  const QCircleFit half = fitQCircle(middle);
  ASSERT_TRUE(whole.circle && half.circle);
  EXPECT_NEAR(whole.circle->unloadedQ, 160, 2);
  EXPECT_NEAR(half.circle->unloadedQ / whole.circle->unloadedQ, 1.0, 0.05);
  EXPECT_GT(whole.circle->coupling, 1.0) << "over-coupled";
  EXPECT_LT(whole.circle->residual, 0.01);
  ::testing::Test::RecordProperty("q0_all", std::to_string(whole.circle->unloadedQ));
  ::testing::Test::RecordProperty("q0_middle_half", std::to_string(half.circle->unloadedQ));
}

// Two loops in one sweep: each Γ − 1 is what its resonance adds.
SweepSamples twoDips(double apartInWidths) {
  LoopSweep first;
  first.unloadedQ = 200;
  first.coupling = 0.8;
  LoopSweep second = first;
  second.coupling = 0.5;
  const double width = first.resonanceHz / first.loadedQ();
  second.resonanceHz = first.resonanceHz + apartInWidths * width;
  SweepSamples samples;
  const double low = first.resonanceHz - 4 * width;
  const double high = second.resonanceHz + 4 * width;
  for (int i = 0; i < 801; ++i) {
    const double hertz = low + (high - low) * i / 800;
    samples.push_back({hertz, first.reflectionAt(hertz) + second.reflectionAt(hertz) - 1.0});
  }
  return samples;
}

TEST(QCircle, RefusesWhatItCannotFit) {
  LoopSweep loop;
  loop.unloadedQ = 200;
  loop.coupling = 1.5;
  loop.noise = 0.002;
  const double width = loop.resonanceHz / loop.loadedQ();
  const double f0 = loop.resonanceHz;

  SweepSamples flat;
  for (int i = 0; i < 101; ++i) flat.push_back({7e6 + i * 1e3, {0.3, 0.4}});
  SweepSamples noisyFlat;
  {
    LoopSweep far = loop;
    far.resonanceHz = 3e6;  // its dip far below the sweep, lost in the noise
    noisyFlat = far.sweep(14e6, 14.2e6, 501);
  }
  // A circle of 2.05 times the detuned reflection's size, turned so that
  // |Γ| still dips: no passive loop, but an analyser's calibration can show
  // one.
  SweepSamples active;
  const std::complex<double> detuned = 0.5;
  const std::complex<double> diameter = std::polar(1.025, std::numbers::pi - 1.2);
  for (int i = 0; i < 201; ++i) {
    const double hertz = f0 - 3 * width + 6 * width * i / 200;
    const double t = hertz / f0 - f0 / hertz;
    active.push_back({hertz, detuned + diameter / std::complex<double>(1.0, loop.loadedQ() * t)});
  }
  struct Case {
    std::string label;
    SweepSamples samples;
    CircleRefusal refusal;
  };
  const std::vector<Case> cases = {
      {"one reflection throughout", flat, CircleRefusal::noDip},
      {"noise around a reflection that hardly changes", noisyFlat, CircleRefusal::noDip},
      {"the sweep stops at the resonance", loop.sweep(f0 - 3 * width, f0 + 0.2 * width, 201),
       CircleRefusal::dipAtEdge},
      {"the sweep starts inside the half-power width",
       loop.sweep(f0 - 0.3 * width, f0 + 3 * width, 201), CircleRefusal::dipAtEdge},
      {"two dips two widths apart", twoDips(2), CircleRefusal::secondResonance},
      {"a sweep too coarse for the dip", loop.sweep(f0 - 30 * width, f0 + 30.3 * width, 41),
       CircleRefusal::tooFewSamples},
      {"a diameter of more than twice the detuned reflection", active, CircleRefusal::noFiniteQ},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const QCircleFit fit = fitQCircle(row.samples);
    EXPECT_FALSE(fit.circle);
    EXPECT_EQ(fit.refusal, row.refusal);
  }
  const QCircleFit coarse = fitQCircle(loop.sweep(f0 - 30 * width, f0 + 30.3 * width, 41));
  EXPECT_LT(coarse.samples, kFewestCircleSamples);
}

// A second loop far from the first leaves the first's window alone.
TEST(QCircle, ASecondDipOutsideTheWindowLeavesTheFirstsFit) {
  const QCircleFit fit = fitQCircle(twoDips(12));
  ASSERT_TRUE(fit.circle) << static_cast<int>(fit.refusal);
  EXPECT_NEAR(fit.circle->unloadedQ / 200, 1.0, kUnloadedShare);
}

}  // namespace
}  // namespace tunlin::curve
