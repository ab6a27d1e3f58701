#include "curve/model/row_lookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

CurveFileRows rowsOf(const std::vector<CurveFileRow>& rows) {
  CurveFileRows curve;
  curve.name = "80loop1.txt";
  curve.rows = rows;
  for (std::size_t i = 0; i < curve.rows.size(); ++i) {
    curve.rows[i].line = static_cast<int>(i) + 3;
  }
  return curve;
}

// tunlin's rows: whole kHz rising with the step, the end row repeating the
// last loop row when the jump divides the range, a flat stretch where the
// whole kHz stay the same.
const CurveFileRows kRising =
    rowsOf({{3304, 0}, {3416, 50}, {3416, 60}, {3416, 70}, {3600, 100}, {6083, 545}, {6083, 545}});
// A loop whose frequency falls as the step rises.
const CurveFileRows kFalling = rowsOf({{14350, 0}, {10000, 1000}, {7000, 3000}});
// Steps that fall, as a negative jump writes them.
const CurveFileRows kFallingSteps = rowsOf({{3304, 545}, {3416, 495}, {6083, 0}});

TEST(RowLookup, StepForAFrequency) {
  struct Case {
    std::string label;
    const CurveFileRows& curve;
    double frequencyKHz;
    double step;
  };
  const std::vector<Case> cases = {
      {"the first row", kRising, 3304, 0},
      {"between two rows", kRising, 3360, 25},
      {"rows of one frequency: their middle", kRising, 3416, 60},
      {"just past the flat rows", kRising, 3508, 85},
      {"the repeated end row", kRising, 6083, 545},
      {"falling frequencies", kFalling, 8500, 2000},
      {"the last row of falling frequencies", kFalling, 7000, 3000},
      {"falling steps", kFallingSteps, 3360, 520},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_DOUBLE_EQ(stepForFrequency(row.curve, row.frequencyKHz), row.step);
  }
}

TEST(RowLookup, FrequencyAtAStep) {
  struct Case {
    std::string label;
    const CurveFileRows& curve;
    double step;
    double frequencyKHz;
  };
  const std::vector<Case> cases = {
      {"the first row", kRising, 0, 3304},           {"between two rows", kRising, 25, 3360},
      {"within the flat rows", kRising, 65, 3416},   {"the repeated end row", kRising, 545, 6083},
      {"falling frequencies", kFalling, 2000, 8500}, {"falling steps", kFallingSteps, 520, 3360},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_DOUBLE_EQ(frequencyAtStep(row.curve, row.step), row.frequencyKHz);
  }
}

TEST(RowLookup, NamesTheRangeOrTheLine) {
  const CurveFileRows turning = rowsOf({{3304, 0}, {3416, 50}, {3400, 100}, {3500, 150}});
  const CurveFileRows steps = rowsOf({{3304, 0}, {3416, 50}, {3500, 40}});
  struct Case {
    std::function<void()> lookUp;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { stepForFrequency(kRising, 6084); },
       "80loop1.txt: 6084 kHz lies outside the curve, which runs from 3304 kHz to 6083 kHz"},
      {[] { stepForFrequency(kFalling, 6999.5); },
       "80loop1.txt: 6999.5 kHz lies outside the curve, which runs from 7000 kHz to 14350 kHz"},
      {[] { frequencyAtStep(kRising, -1); },
       "80loop1.txt: step -1 lies outside the curve, which runs from step 0 to step 545"},
      {[] { frequencyAtStep(kFallingSteps, 546); },
       "80loop1.txt: step 546 lies outside the curve, which runs from step 0 to step 545"},
      {[&] { stepForFrequency(turning, 3410); },
       "80loop1.txt:5: the frequency turns back here, so the curve gives no single answer"},
      {[&] { frequencyAtStep(steps, 45); },
       "80loop1.txt:5: the step turns back here, so the curve gives no single answer"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(errorMessageOf<CurveError>([&] { row.lookUp(); }), row.message);
  }
  // A turn in the column not looked up does not matter.
  EXPECT_DOUBLE_EQ(frequencyAtStep(turning, 125), 3450);
}

TEST(RowLookup, TheGapOfATableCutAtItsCapacityGivesNoAnswer) {
  // tunlin's table of steps 0 to 32767 a step apart ends at step 1497 and
  // the end row; 100 down to 0 with a jump of 0 repeats step 100.
  const CurveFileRows cut =
      readCurveFile(testing::tunlinCurveFile(0, 32767, 1).text, "80loop1.txt");
  const CurveFileRows endless =
      readCurveFile(testing::tunlinCurveFile(100, 0, 0).text, "80loop1.txt");
  const std::string between =
      " lies in the gap of a table cut at its 1499 rows: it has no rows between step 1497 "
      "(3359 kHz) and step 32767 (6083 kHz)";
  struct Case {
    std::function<void()> lookUp;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[&] { stepForFrequency(cut, 3360); }, "80loop1.txt: 3360 kHz" + between},
      {[&] { stepForFrequency(cut, 6082.5); }, "80loop1.txt: 6082.5 kHz" + between},
      {[&] { frequencyAtStep(cut, 1497.5); }, "80loop1.txt: step 1497.5" + between},
      {[&] { frequencyAtStep(cut, 20000); }, "80loop1.txt: step 20000" + between},
      {[&] { frequencyAtStep(endless, 50); },
       "80loop1.txt: step 50 lies in the gap of a table cut at its 1499 rows: it has no rows "
       "between step 100 (3304 kHz) and step 0 (6083 kHz)"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(tunlin::testing::errorMessageOf<CurveError>(row.lookUp), row.message);
  }
  // The rows on either side still answer.
  EXPECT_DOUBLE_EQ(frequencyAtStep(cut, 1497), 3359);
  EXPECT_DOUBLE_EQ(frequencyAtStep(cut, 32767), 6083);
  EXPECT_DOUBLE_EQ(stepForFrequency(cut, 6083), 32767);
  EXPECT_DOUBLE_EQ(frequencyAtStep(endless, 0), 6083);
}

}  // namespace
}  // namespace tunlin::curve
