#include "app/calculation_stage.h"

#include <gtest/gtest.h>

#include "support/console_fixture.h"
#include "support/tuning_defaults.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;
using testing::defaultParameters;
using testing::runUntilEnd;

TEST(CalculationStage, AFaultIsReportedAtTheDerivationThatRaisedIt) {
  struct Case {
    const char* name;
    double cmax;
    std::int32_t freqHigh;
    std::uint16_t offset;
  };
  // Cmax 0 divides by zero in the inductance; a huge Cmax leaves an
  // inductance so small that the minimum capacitance at 1 kHz overflows.
  for (const Case& c :
       {Case{"inductance", 0.0, 6083, 0x0010}, Case{"minimum capacitance", 1e305, 1, 0x0020}}) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    TuningParameters p = defaultParameters();
    p.cmaxPF = c.cmax;
    p.freqHighKHz = c.freqHigh;
    const testing::Outcome outcome = runUntilEnd([&] { computeTuning(fixture.console, p); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, EndKind::fault);
    EXPECT_EQ(fixture.console.callSite().segment, 0x1200);
    EXPECT_EQ(fixture.console.callSite().offset, c.offset);
  }
}

}  // namespace
}  // namespace tunlin
