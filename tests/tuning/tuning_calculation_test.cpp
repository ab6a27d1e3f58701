#include "tuning/tuning_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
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
  using enum EndKind;
  // clang-format off
  const GuardCase cases[] = {
    //                                 low   high  Cmax min     high    end     fault L      Cmin
    {"low edge and Cmax 0: silent",    0,    6083, 0,   0,      545,    normal, 0,    false, false},
    {"low edge 0 divides by zero",     0,    6083, 120, 0,      545,    fault,  11,   false, false},
    {"Cmax 0 divides by zero",         3304, 6083, 0,   0,      545,    fault,  11,   false, false},
    {"high edge 0: silent after L",    3304, 0,    120, 0,      545,    normal, 0,    true,  false},
    {"empty range: silent after Cmin", 3304, 6083, 120, 7,      7,      normal, 0,    true,  true},
    {"range wrapping to zero",         3304, 6083, 120, -32768, -32768, normal, 0,    true,  true},
  };
  // clang-format on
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

TEST(TuningCalculation, AFrequencyWhoseHertzLeaveThe32BitRangeOverflowsWhereItIsFormed) {
  struct EdgeCase {
    const char* name;
    std::int32_t freqLow;
    std::int32_t freqHigh;
    std::uint16_t fault;
    TuningStep failingStep;  // the last one announced
  };
  using enum TuningStep;
  // clang-format off
  const EdgeCase cases[] = {
    {"low edge above",  2147484,  6083,     6, inductance},
    {"low edge below",  -2147484, 6083,     6, inductance},
    {"high edge above", 3304,     2147484,  6, minimumCapacitance},
    {"high edge below", 3304,     -2147484, 6, minimumCapacitance},
    {"the largest",     2147483,  2147483,  0, capacitancePerStep},
    {"the lowest",      -2147483, -2147483, 0, capacitancePerStep},
  };
  // clang-format on
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TuningParameters p = defaultParameters();
    p.freqLowKHz = c.freqLow;
    p.freqHighKHz = c.freqHigh;
    TuningStep last{};
    EXPECT_EQ(
        testing::faultOf([&] { computeTuning(p, [&last](TuningStep step) { last = step; }); }),
        c.fault);
    EXPECT_EQ(last, c.failingStep);
  }
}

TEST(TuningCalculation, TheLargestFrequenciesComputeAsBefore) {
  // The values of the wrapping product, which these do not reach.
  struct LargeCase {
    std::int32_t freqLow;
    std::int32_t freqHigh;
    double inductance;
    double cminPF;
    double deltaCPF;
  };
  // clang-format off
  const LargeCase cases[] = {
    {2147483,  6083,     4.577196423272977e-11,  14955642.61905767,      -27441.325906527836},
    {-2147483, 6083,     4.577196423272977e-11,  14955642.61905767,      -27441.325906527836},
    {3304,     -2147483, 1.9336547828364879e-05, 0.00028405461575851053, 0.22018296503740228},
    {2147483,  2147483,  4.577196423272977e-11,  119.99999902898367,     1.7816813467999647e-09},
  };
  // clang-format on
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.freqLow) + " to " + std::to_string(c.freqHigh));
    TuningParameters p = defaultParameters();
    p.freqLowKHz = c.freqLow;
    p.freqHighKHz = c.freqHigh;
    computeTuning(p);
    EXPECT_EQ(p.inductance, c.inductance);
    EXPECT_EQ(p.cminPF, c.cminPF);
    EXPECT_EQ(p.deltaCPF, c.deltaCPF);
  }
}

}  // namespace
}  // namespace tunlin
