#include "tuning/curve_file_format.h"

#include <gtest/gtest.h>

#include "support/tuning_defaults.h"
#include "tuning/tuning_calculation.h"

namespace tunlin {
namespace {

FrequencyTable tableOf(std::initializer_list<std::pair<float, float>> rows) {
  FrequencyTable table;
  for (const auto& [kHz, step] : rows) {
    ++table.rowCount;
    table.freqColumn[static_cast<std::size_t>(table.rowCount)] = kHz;
    table.stepColumn[static_cast<std::size_t>(table.rowCount)] = step;
  }
  return table;
}

TEST(CurveFileText, TheDefaultCurveInItsZones) {
  TuningParameters p = testing::computedDefaults();
  FrequencyTable table;
  fillFrequencyTable(p, table);
  //                               1234567890123456789
  const std::string expected =
      "Version 1.07g 1\r\n"
      " 0             545 \r\n"
      " 3304          0 \r\n"
      " 3416          50 \r\n"
      " 3541          100 \r\n"
      " 3680          150 \r\n"
      " 3837          200 \r\n"
      " 4017          250 \r\n"
      " 4224          300 \r\n"
      " 4466          350 \r\n"
      " 4756          400 \r\n"
      " 5111          450 \r\n"
      " 5559          500 \r\n"
      " 6083          545 \r\n";
  EXPECT_EQ(curveFileText(p.stepsMin, p.stepsHigh, table), expected);
}

TEST(CurveFileText, WideValuesPushTheSecondColumnToTheNextZone) {
  // Steps beyond 16 bits, as the companion program writes them; a single's
  // value text keeps 7 digits and switches to its exponent form beyond. An
  // item that ends on a zone's edge is followed by a whole zone of blanks.
  const FrequencyTable table = tableOf({{-7074.0F, 1234567.0F}, {123456789.0F, -9999999.0F}});
  //                               12345678901234567890123456789
  const std::string expected =
      "Version 1.07g 1\r\n"
      "-9999999       1234567 \r\n"
      "-7074          1234567 \r\n"
      " 1.234568E+08               -9999999 \r\n";
  EXPECT_EQ(curveFileText(-9999999, 1234567, table), expected);
}

TEST(CurveFileText, AnEmptyTableHasTheTwoHeaderLinesAlone) {
  EXPECT_EQ(curveFileText(0, 0, FrequencyTable{}), "Version 1.07g 1\r\n 0             0 \r\n");
}

}  // namespace
}  // namespace tunlin
