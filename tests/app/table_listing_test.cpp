#include "app/table_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "support/program_texts.h"
#include "support/tuning_defaults.h"
#include "tuning/tuning_calculation.h"

namespace tunlin {
namespace {

using testing::anyRange;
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

TEST(TableListing, ACutTableSaysWhereItHasNoRowsAndWhichJumpListsAll) {
  struct Case {
    std::int16_t stepsMin, stepsHigh, stepsJump;
    std::string lastRows;  // from the last loop row to the rule line
  };
  const std::string full = "Table full: no rows between steps ";
  const std::vector<Case> cases = {
      {0, 32767, 1,
       "Steps= 1497 \r\n" + std::string("Frequency= 6083 kHz         Steps= 32767 \r\n") + full +
           "1497 and 32767; jump 22 lists all.\r\n"},
      // A zero jump on falling steps counts for ever.
      {100, 0, 0,
       "Steps= 100 \r\nFrequency= 6083 kHz         Steps= 0 \r\n" + full +
           "100 and 0; jump -1 lists all.\r\n"},
      // 14 wraps below -32768, and the count goes on from the top.
      {-32760, -12768, 14,
       "Steps=-11802 \r\nFrequency= 6083 kHz         Steps=-12768 \r\n" + full +
           "-11802 and -12768; jump 15 lists all.\r\n"},
      // No count ends below the lowest step.
      {-32768, 100, 1,
       "Steps=-31271 \r\nFrequency= 6083 kHz         Steps= 100 \r\n" + full +
           "-31271 and 100.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastRows);
    ConsoleFixture fixture(true, false);
    FrequencyTable table;
    buildFrequencyTable(fixture.console, anyRange(c.stepsMin, c.stepsHigh, c.stepsJump), table);
    EXPECT_TRUE(fixture.platform.output.ends_with(c.lastRows + testing::kRuleLine))
        << fixture.platform.output.substr(fixture.platform.output.size() - 300);
    EXPECT_EQ(table.rowCount, kMaxTableRows);
  }
}

TEST(TableListing, OnTheScreenTheCutLineStandsOnARowOfItsOwnAboveTheRuleLine) {
  ConsoleFixture fixture;
  FrequencyTable table;
  TuningParameters p = testing::defaultParameters();
  p.stepsHigh = 32767;
  p.stepsJump = 1;
  computeTuning(p);
  buildFrequencyTable(fixture.console, p, table);
  const TextScreen& screen = fixture.console.screen();
  int row = 1;
  while (row < 24 && !screen.trimmedRowText(row).starts_with("Table full")) ++row;
  ASSERT_LT(row, 24) << fixture.screenText();
  EXPECT_EQ(screen.trimmedRowText(row - 1), "Frequency= 6083 kHz         Steps= 32767");
  EXPECT_EQ(screen.trimmedRowText(row),
            "Table full: no rows between steps 1497 and 32767; jump 22 lists all.");
  EXPECT_EQ(screen.trimmedRowText(row + 1), testing::kRuleLine);
}

}  // namespace
}  // namespace tunlin
