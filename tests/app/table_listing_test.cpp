#include "app/table_listing.h"

#include <gtest/gtest.h>

#include "support/console_fixture.h"
#include "support/program_texts.h"
#include "support/tuning_defaults.h"
#include "tuning/tuning_calculation.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;

TuningParameters computed3500() {
  TuningParameters p = testing::defaultParameters();
  p.stepsHigh = 100;
  p.freqLowKHz = 3500;
  p.freqHighKHz = 3800;
  p.cmaxPF = 100.0;
  computeTuning(p);
  return p;
}

TEST(TableListing, PrintsOneRowALineAndTheRuleLine) {
  ConsoleFixture fixture(true, false);
  FrequencyTable table;
  buildFrequencyTable(fixture.console, computed3500(), table);
  EXPECT_EQ(fixture.platform.output,
            "Frequency= 3500 kHz         Steps= 0 \r\n"
            "Frequency= 3641 kHz         Steps= 50 \r\n"
            "Frequency= 3800 kHz         Steps= 100 \r\n"
            "Frequency= 3800 kHz         Steps= 100 \r\n" +
                testing::kRuleLine);
}

TEST(TableListing, AFaultOfTheFillingIsReportedAtItsRow) {
  // A negative capacitance has no square root. A zero jump makes no loop
  // row, so that only the end row meets it.
  struct Case {
    const char* name;
    std::int16_t stepsJump;
    std::uint16_t offset;
  };
  for (const Case& c : {Case{"a loop row", 50, 0x0010}, Case{"the end row", 0, 0x0020}}) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    TuningParameters p = computed3500();
    p.stepsJump = c.stepsJump;
    p.cminPF = -1.0;
    FrequencyTable table;
    const testing::Outcome outcome =
        testing::runUntilEnd([&] { buildFrequencyTable(fixture.console, p, table); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.faultNumber, 5);
    EXPECT_EQ(fixture.console.callSite().segment, 0x1400);
    EXPECT_EQ(fixture.console.callSite().offset, c.offset);
  }
}

}  // namespace
}  // namespace tunlin
