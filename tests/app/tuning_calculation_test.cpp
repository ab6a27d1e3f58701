#include "app/tuning_calculation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/console_fixture.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;
using testing::runUntilEnd;

TuningParameters defaults() {
  TuningParameters p;
  p.piValue = 3.141592653589793;
  loadDefaults(p);
  return p;
}

TEST(TuningCalculation, DefaultsGiveTheCoilAndCapacitor) {
  ConsoleFixture fixture;
  TuningParameters p = defaults();
  computeTuning(fixture.console, p);
  EXPECT_NEAR(p.inductance, 1.93365e-05, 1e-10);
  EXPECT_NEAR(p.cminPF, 35.40183, 1e-5);
  EXPECT_NEAR(p.deltaCPF, 0.1552260, 1e-7);
  // The formulas' own consistency: Cmax resonates at the low edge.
  const double f = 1.0 / (2.0 * p.piValue * std::sqrt(p.inductance * p.cmaxPF * 1e-12));
  EXPECT_NEAR(f, 3304000.0, 0.5);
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
      {"both low edge and Cmax zero: silent", 0, 6083, 0.0, 0, 545, EndKind::normal, 0, false,
       false},
      {"low edge zero alone divides by zero", 0, 6083, 120.0, 0, 545, EndKind::fault, 11, false,
       false},
      {"Cmax zero alone divides by zero", 3304, 6083, 0.0, 0, 545, EndKind::fault, 11, false,
       false},
      {"high edge zero: silent after L", 3304, 0, 120.0, 0, 545, EndKind::normal, 0, true, false},
      {"empty step range: silent after Cmin", 3304, 6083, 120.0, 7, 7, EndKind::normal, 0, true,
       true},
      {"range wrapping to zero", 3304, 6083, 120.0, -32768, -32768, EndKind::normal, 0, true, true},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    TuningParameters p = defaults();
    p.freqLowKHz = c.freqLow;
    p.freqHighKHz = c.freqHigh;
    p.cmaxPF = c.cmax;
    p.stepsMin = c.stepsMin;
    p.stepsHigh = c.stepsHigh;
    const testing::Outcome outcome = runUntilEnd([&] { computeTuning(fixture.console, p); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, c.end);
    EXPECT_EQ(outcome.end.faultNumber, c.fault);
    EXPECT_EQ(p.inductance != 0.0, c.inductanceComputed);
    EXPECT_EQ(p.cminPF != 0.0, c.cminComputed);
    EXPECT_EQ(p.deltaCPF, 0.0);
  }
}

TEST(TuningCalculation, DivisionByZeroIsReportedAtTheInductance) {
  ConsoleFixture fixture;
  TuningParameters p = defaults();
  p.cmaxPF = 0.0;
  const testing::Outcome outcome = runUntilEnd([&] { computeTuning(fixture.console, p); });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(fixture.console.callSite().segment, 0x1200);
  EXPECT_EQ(fixture.console.callSite().offset, 0x0010);
}

TEST(TuningCalculation, SwappedEdgesAndStepsAreAccepted) {
  ConsoleFixture fixture;
  TuningParameters p = defaults();
  p.freqLowKHz = 6083;
  p.freqHighKHz = 3304;
  computeTuning(fixture.console, p);
  EXPECT_GT(p.cminPF, p.cmaxPF);
  EXPECT_LT(p.deltaCPF, 0.0);

  TuningParameters reversed = defaults();
  reversed.stepsMin = 545;
  reversed.stepsHigh = 0;
  computeTuning(fixture.console, reversed);
  EXPECT_LT(reversed.deltaCPF, 0.0) << "Cmax - Cmin is positive, the range negative";
}

TEST(TuningCalculation, AWrappingFrequencyProductStaysFiniteAndSilent) {
  ConsoleFixture fixture;
  TuningParameters p = defaults();
  p.freqLowKHz = 3000000;  // times 1000 leaves the 32-bit range
  computeTuning(fixture.console, p);
  EXPECT_TRUE(std::isfinite(p.inductance));
  EXPECT_TRUE(std::isfinite(p.deltaCPF));
}

}  // namespace
}  // namespace tunlin
