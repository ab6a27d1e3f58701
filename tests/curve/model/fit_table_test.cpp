#include "curve/model/fit_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve/input/curve_error.h"
#include "support/error_message.h"
#include "support/tuning_defaults.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

PointSet setOf(std::vector<MeasuredPoint> points) {
  for (std::size_t i = 0; i < points.size(); ++i) points[i].line = static_cast<int>(i + 1);
  return makePointSet(points, "points.csv");
}

std::string curveText(const FittedTable& fitted) {
  return curveFileText(fitted.lowestStep, fitted.highestStep, fitted.table);
}

TEST(FitTable, TheDefaultJumpIsTheSmallestRoundOneThatFits) {
  struct Case {
    std::int32_t lowest, highest, jump;
  };
  const Case cases[] = {
      {0, 545, 1},  {0, 1497, 1},  // 1498 loop rows fit
      {0, 1498, 2}, {0, 2995, 2},  // 2 is the next
      {0, 2996, 5}, {-500, 7000, 10}, {0, 9999999, 10000}, {-9999999, 9999999, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lowest) + " to " + std::to_string(c.highest));
    EXPECT_EQ(defaultJump(c.lowest, c.highest), c.jump);
  }
}

TEST(FitTable, AJumpThatPassesTheRowsNamesTheSmallestThatFits) {
  EXPECT_NO_THROW(checkJump(0, 2995, 2));
  EXPECT_EQ(errorMessageOf<CurveError>([&] { checkJump(0, 2996, 2); }),
            "a jump of 2 steps gives more than 1498 rows from step 0 to 2996; the smallest "
            "jump that fits is 3");
}

TEST(FitTable, LcOfTwoWholeKiloHertzPointsIsTunlinsOwnFile) {
  const PointSet set = setOf({{0, 3304.0, 0}, {545, 6083.0, 0}});
  const FittedTable fitted = fitTable(ModelKind::lc, set, kDefaultCmaxPF, 50);
  EXPECT_TRUE(fitted.byTunlin);
  TuningParameters tunlin = tunlin::testing::computedDefaults();
  FrequencyTable table;
  fillFrequencyTable(tunlin, table);
  EXPECT_EQ(curveText(fitted), curveFileText(tunlin.stepsMin, tunlin.stepsHigh, table));
  EXPECT_EQ(fitted.lc.inductanceHenry, tunlin.inductance);
  EXPECT_EQ(fitted.lc.cminPF, tunlin.cminPF);
}

TEST(FitTable, OutsideTunlinsBoundsLcIsTheSameModelWithoutWrapping) {
  struct Case {
    const char* name;
    std::vector<MeasuredPoint> points;
    std::int32_t jump;
  };
  const Case cases[] = {
      {"a step beyond 16 bits", {{0, 3304.0, 0}, {40000, 6083.0, 0}}, 50},
      {"a frequency of a fraction of a kHz", {{0, 3304.5, 0}, {545, 6083.0, 0}}, 50},
      {"a jump beyond 16 bits", {{-30000, 3304.0, 0}, {30000, 6083.0, 0}}, 40000},
      {"a counter that would wrap below the lowest step",
       {{-32700, 3304.0, 0}, {0, 6083.0, 0}},
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FittedTable fitted = fitTable(ModelKind::lc, setOf(c.points), kDefaultCmaxPF, c.jump);
    EXPECT_FALSE(fitted.byTunlin);
    const FrequencyTable& table = fitted.table;
    ASSERT_GE(table.rowCount, 2);
    EXPECT_EQ(table.stepColumn[1], static_cast<float>(c.points.front().step));
    EXPECT_EQ(table.stepColumn[static_cast<std::size_t>(table.rowCount)],
              static_cast<float>(c.points.back().step));
    EXPECT_EQ(table.freqColumn[static_cast<std::size_t>(table.rowCount)], 6083.0F);
  }
}

TEST(FitTable, ModelRowsAreWholeKiloHertzAtEveryJumpAndTheEnd) {
  // An ideal loop: 1/f^2 falls linearly with the step, so pchip gives lc's rows.
  std::vector<MeasuredPoint> points;
  for (int step = 0; step <= 1000; step += 100) {
    const double inverseSquare = 1.0 / (3000.0 * 3000.0) * (1.0 - 0.00075 * step);
    points.push_back({step, 1.0 / std::sqrt(inverseSquare), 0});
  }
  const PointSet set = setOf(points);
  const FittedTable pchip = fitTable(ModelKind::pchip, set, kDefaultCmaxPF, 300);
  const FittedTable lc = fitTable(ModelKind::lc, set, kDefaultCmaxPF, 300);
  const std::vector<float> steps = {0, 300, 600, 900, 1000};
  ASSERT_EQ(pchip.table.rowCount, 5);
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    const auto slot = static_cast<std::size_t>(row);
    EXPECT_EQ(pchip.table.stepColumn[slot], steps[slot - 1]);
    EXPECT_EQ(pchip.table.freqColumn[slot], std::floor(pchip.table.freqColumn[slot]));
    EXPECT_EQ(pchip.table.freqColumn[slot], lc.table.freqColumn[slot]);
  }
}

TEST(FitTable, TunlinsFaultsBecomeClearErrors) {
  // Whole kHz within tunlin's bounds, but a Cmax so large that the
  // inductance becomes tiny and the minimum capacitance at 1 kHz overflows.
  const PointSet set = setOf({{0, 3304.0, 0}, {545, 1.0, 0}});
  EXPECT_EQ(errorMessageOf<CurveError>([&] { fitTable(ModelKind::lc, set, 1e305, 50); }),
            "the LC model cannot be computed for these end points: a value overflows");
}

}  // namespace
}  // namespace tunlin::curve
