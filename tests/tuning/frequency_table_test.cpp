#include "tuning/frequency_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "support/tuning_defaults.h"
#include "tuning/tuning_calculation.h"

namespace tunlin {
namespace {

using testing::anyRange;

using Rows = std::vector<std::pair<float, float>>;  // (kHz, step)

struct TableRun {
  TuningParameters parameters;
  FrequencyTable table;
};

TableRun tableFor(std::int16_t stepsMin, std::int16_t stepsHigh, std::int16_t stepsJump,
                  std::int32_t freqLow = 3304, std::int32_t freqHigh = 6083, double cmax = 120.0) {
  TableRun run;
  TuningParameters& p = run.parameters;
  p.piValue = computePi();
  p.stepsMin = stepsMin;
  p.stepsHigh = stepsHigh;
  p.stepsJump = stepsJump;
  p.freqLowKHz = freqLow;
  p.freqHighKHz = freqHigh;
  p.cmaxPF = cmax;
  computeTuning(p);
  fillFrequencyTable(p, run.table);
  return run;
}

Rows rowsOf(const FrequencyTable& table) {
  Rows rows;
  for (int row = 1; row <= table.rowCount; ++row) {
    rows.emplace_back(table.freqColumn[row], table.stepColumn[row]);
  }
  return rows;
}

TEST(FrequencyTable, DefaultsGiveTwelveRowsEndingAtMinimumCapacitance) {
  const Rows expected = {{3304, 0},   {3416, 50},  {3541, 100}, {3680, 150},
                         {3837, 200}, {4017, 250}, {4224, 300}, {4466, 350},
                         {4756, 400}, {5111, 450}, {5559, 500}, {6083, 545}};
  EXPECT_EQ(rowsOf(tableFor(0, 545, 50).table), expected);
}

TEST(FrequencyTable, ARangeThatIsAMultipleOfTheJumpEndsWithTwoEqualRows) {
  const Rows expected = {{3500, 0}, {3641, 50}, {3800, 100}, {3800, 100}};
  EXPECT_EQ(rowsOf(tableFor(0, 100, 50, 3500, 3800, 100.0).table), expected);
}

TEST(FrequencyTable, LoopsWithoutAPassLeaveTheEndRowAlone) {
  struct Case {
    const char* name;
    std::int16_t stepsMin, stepsHigh, stepsJump;
  };
  for (const Case& c : {Case{"zero jump", 0, 545, 0}, Case{"negative jump", 0, 545, -50},
                        Case{"high below min", 545, 0, 50}}) {
    SCOPED_TRACE(c.name);
    const TableRun run = tableFor(c.stepsMin, c.stepsHigh, c.stepsJump);
    ASSERT_EQ(run.table.rowCount, 1);
    EXPECT_EQ(run.table.stepColumn[1], static_cast<float>(c.stepsHigh));
  }
}

TEST(FrequencyTable, RowCountForAPositiveJump) {
  for (const auto& [high, jump] :
       {std::pair{545, 50}, {100, 50}, {9, 10}, {10, 10}, {11, 10}, {1, 1}}) {
    SCOPED_TRACE(::testing::Message() << high << " by " << jump);
    EXPECT_EQ(tableFor(0, static_cast<std::int16_t>(high), static_cast<std::int16_t>(jump))
                  .table.rowCount,
              high / jump + 2);
  }
}

TEST(FrequencyTable, NeverOverrunsItsCapacityAndAlwaysEndsAtTheEndRow) {
  struct Case {
    const char* name;
    std::int16_t stepsMin, stepsHigh, stepsJump;
    int rows;
    bool cut;
  };
  const Case cases[] = {
      {"1498 loop rows fit exactly", 0, 1497, 1, 1499, false},
      {"one row more is cut to the end row", 0, 1498, 1, 1499, true},
      {"a wide range", 0, 30000, 1, 1499, true},
      {"zero jump below the minimum loops for ever", 545, 0, 0, 1499, true},
      {"zero jump on an empty range", 7, 7, 0, 1499, true},
      {"a limit passed only by wrapping", -32768, 100, 1, 1499, true},
      {"a table that fits", 0, 545, 50, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrequencyTable table;
    fillFrequencyTable(anyRange(c.stepsMin, c.stepsHigh, c.stepsJump), table);
    EXPECT_EQ(table.rowCount, c.rows);
    EXPECT_EQ(table.cut, c.cut);
    EXPECT_EQ(table.stepColumn[table.rowCount], static_cast<float>(c.stepsHigh));
  }
}

// The jump a cut table names is the smallest with which the table itself
// comes out whole: one step smaller in size is cut again.
TEST(FrequencyTable, TheUncutJumpIsTheSmallestThatGivesAWholeTable) {
  struct Case {
    const char* name;
    std::int16_t stepsMin, stepsHigh;
    std::optional<std::int16_t> jump;
  };
  // clang-format off
  const Case cases[] = {
    {"the whole positive range",      0,      32767,  22},
    {"falling steps",                 100,    0,      -1},
    {"14 wraps below -32768",         -32760, -12768, 15},
    // Only a count that lands on -32768 itself ends: 65535 = 51 * 1285.
    {"the widest range that ends",    -32767, 32767,  51},
    {"the widest falling range",      32766,  -32767, -62},
    {"a minimum at the lowest step",  -32768, 100,    std::nullopt},
    {"a minimum at the highest step", 32767,  100,    std::nullopt},
    {"one step below the highest",    32766,  100,    -225},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TuningParameters p = anyRange(c.stepsMin, c.stepsHigh, 1);
    EXPECT_EQ(uncutJump(p), c.jump);
    if (!c.jump) continue;
    const auto filled = [&p](int jump) {
      FrequencyTable table;
      fillFrequencyTable(anyRange(p.stepsMin, p.stepsHigh, static_cast<std::int16_t>(jump)), table);
      return table;
    };
    const int jump = *c.jump;
    const FrequencyTable whole = filled(jump);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.stepColumn[whole.rowCount - 1] - whole.stepColumn[1] > 0,
              c.stepsHigh > c.stepsMin)
        << "the rows run from the minimum towards the high step";
    EXPECT_TRUE(filled(jump > 0 ? jump - 1 : jump + 1).cut);
  }
}

TEST(FrequencyTable, TheLoopRowsAndTheEndRowAreAnnouncedOnce) {
  TuningParameters p = testing::computedDefaults();
  FrequencyTable table;
  std::vector<TableStep> steps;
  fillFrequencyTable(p, table, [&steps](TableStep step) { steps.push_back(step); });
  const std::vector<TableStep> expected = {TableStep::loopRows, TableStep::endRow};
  EXPECT_EQ(steps, expected);
}

}  // namespace
}  // namespace tunlin
