#include "tuning/curve_file_format.h"

#include <gtest/gtest.h>

#include "support/curve_file_texts.h"
#include "support/table_rows.h"
#include "support/tuning_defaults.h"
#include "tuning/tuning_calculation.h"

namespace tunlin {
namespace {

using testing::tableOf;

TEST(CurveFileText, TheDefaultCurveInItsZones) {
  TuningParameters p = testing::computedDefaults();
  FrequencyTable table;
  fillFrequencyTable(p, table);
  EXPECT_EQ(curveFileText(p.stepsMin, p.stepsHigh, table), testing::defaultCurveFile());
}

TEST(CurveFileText, WideValuesPushTheSecondColumnToTheNextZone) {
  // Steps beyond 16 bits, as the companion program writes them; a single's
  // value text keeps 7 digits and switches to its exponent form beyond. An
  // item that ends on a zone's edge is followed by a whole zone of blanks.
  const FrequencyTable table = tableOf({{-7074.0F, 1234567.0F}, {123456789.0F, -9999999.0F}});
  //                            12345678901234567890123456789
  const std::string expected = testing::curveFileHeaderLine() +
                               "-9999999       1234567 \r\n"
                               "-7074          1234567 \r\n"
                               " 1.234568E+08               -9999999 \r\n";
  EXPECT_EQ(curveFileText(-9999999, 1234567, table), expected);
}

TEST(CurveFileText, AnEmptyTableHasTheTwoHeaderLinesAlone) {
  EXPECT_EQ(curveFileText(0, 0, FrequencyTable{}),
            testing::curveFileHeaderLine() + " 0             0 \r\n");
}

}  // namespace
}  // namespace tunlin
