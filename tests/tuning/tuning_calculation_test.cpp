#include "tuning/tuning_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "faults/run_end.h"
#include "support/console_fixture.h"
#include "support/tuning_defaults.h"

namespace tunlin {
namespace {

using testing::defaultParameters;
using testing::runUntilEnd;

TEST(TuningCalculation, DefaultsGiveTheCoilAndCapacitor) {
  TuningParameters p = defaultParameters();
  computeTuning(p);
  EXPECT_EQ(p.inductance, 1.9336547828364879e-05);
  EXPECT_EQ(p.cminPF, 35.401827932948201);
  EXPECT_EQ(p.deltaCPF, 0.15522600379275558);
  // The formulas' own consistency: Cmax resonates at the low edge.
  const double f = 1.0 / (2.0 * p.piValue * std::sqrt(p.inductance * p.cmaxPF * 1e-12));
  EXPECT_NEAR(f, 3304000.0, 0.5);
}

TEST(TuningCalculation, EachDerivationIsAnnouncedBeforeItRuns) {
  TuningParameters p = defaultParameters();
  std::vector<TuningStep> steps;
  computeTuning(p, [&steps](TuningStep step) { steps.push_back(step); });
  const std::vector<TuningStep> expected = {TuningStep::inductance, TuningStep::minimumCapacitance,
                                            TuningStep::capacitancePerStep};
  EXPECT_EQ(steps, expected);
}

struct GuardCase {
  const char* name;
  std::int32_t freqLow;
  std::int32_t freqHigh;
  double cmax;
  std::int16_t stepsMin;
  std::int16_t stepsHigh;
  EndKind end;
  std::uint16_t fault;
  bool inductanceComputed;
  bool cminComputed;
};

TEST(TuningCalculation, ZeroDivisorsEndTheRun) {
  const GuardCase cases[] = {
      {.name = "both low edge and Cmax zero: silent",
       .freqLow = 0,
       .freqHigh = 6083,
       .cmax = 0.0,
       .stepsMin = 0,
       .stepsHigh = 545,
       .end = EndKind::normal,
       .fault = 0,
       .inductanceComputed = false,
       .cminComputed = false},
      {.name = "low edge zero alone divides by zero",
       .freqLow = 0,
       .freqHigh = 6083,
       .cmax = 120.0,
       .stepsMin = 0,
       .stepsHigh = 545,
       .end = EndKind::fault,
       .fault = 11,
       .inductanceComputed = false,
       .cminComputed = false},
      {.name = "Cmax zero alone divides by zero",
       .freqLow = 3304,
       .freqHigh = 6083,
       .cmax = 0.0,
       .stepsMin = 0,
       .stepsHigh = 545,
       .end = EndKind::fault,
       .fault = 11,
       .inductanceComputed = false,
       .cminComputed = false},
      {.name = "high edge zero: silent after L",
       .freqLow = 3304,
       .freqHigh = 0,
       .cmax = 120.0,
       .stepsMin = 0,
       .stepsHigh = 545,
       .end = EndKind::normal,
       .fault = 0,
       .inductanceComputed = true,
       .cminComputed = false},
      {.name = "empty step range: silent after Cmin",
       .freqLow = 3304,
       .freqHigh = 6083,
       .cmax = 120.0,
       .stepsMin = 7,
       .stepsHigh = 7,
       .end = EndKind::normal,
       .fault = 0,
       .inductanceComputed = true,
       .cminComputed = true},
      {.name = "range wrapping to zero",
       .freqLow = 3304,
       .freqHigh = 6083,
       .cmax = 120.0,
       .stepsMin = -32768,
       .stepsHigh = -32768,
       .end = EndKind::normal,
       .fault = 0,
       .inductanceComputed = true,
       .cminComputed = true},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    TuningParameters p = defaultParameters();
    p.freqLowKHz = c.freqLow;
    p.freqHighKHz = c.freqHigh;
    p.cmaxPF = c.cmax;
    p.stepsMin = c.stepsMin;
    p.stepsHigh = c.stepsHigh;
    const testing::Outcome outcome = runUntilEnd([&] { computeTuning(p); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, c.end);
    EXPECT_EQ(outcome.end.faultNumber, c.fault);
    EXPECT_EQ(p.inductance != 0.0, c.inductanceComputed);
    EXPECT_EQ(p.cminPF != 0.0, c.cminComputed);
    EXPECT_EQ(p.deltaCPF, 0.0);
  }
}

TEST(TuningCalculation, SwappedEdgesAndStepsAreAccepted) {
  TuningParameters p = defaultParameters();
  p.freqLowKHz = 6083;
  p.freqHighKHz = 3304;
  computeTuning(p);
  // Cmin now exceeds Cmax, and the capacitance falls by the step.
  EXPECT_EQ(p.inductance, 5.7045762048019437e-06);
  EXPECT_EQ(p.cminPF, 406.75865083096784);
  EXPECT_EQ(p.deltaCPF, -0.52616266207517037);

  TuningParameters reversed = defaultParameters();
  reversed.stepsMin = 545;
  reversed.stepsHigh = 0;
  computeTuning(reversed);
  EXPECT_EQ(reversed.cminPF, 35.401827932948201);
  EXPECT_EQ(reversed.deltaCPF, -0.15522600379275558)
      << "Cmax - Cmin is positive, the range negative";
}

TEST(TuningCalculation, AWrappingFrequencyProductStaysFiniteAndSilent) {
  TuningParameters p = defaultParameters();
  p.freqLowKHz = 3000000;  // times 1000 leaves the 32-bit range: -1294967296 Hz
  computeTuning(p);
  EXPECT_EQ(p.inductance, 1.258755606187287e-10);
  EXPECT_EQ(p.cminPF, 5438300.6174682677);
  EXPECT_EQ(p.deltaCPF, -9978.3130595748025);
}

}  // namespace
}  // namespace tunlin
