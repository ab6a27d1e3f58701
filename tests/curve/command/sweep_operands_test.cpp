#include "curve/command/sweep_operands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/command/command_line.h"
#include "curve/input/curve_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

TEST(SweepOperands, TheStepIsSaidBeforeAnEqualsSignOrByTheWholeName) {
  struct Case {
    std::vector<std::string> operands;
    std::vector<std::int32_t> steps;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {{"1250=20m310322.s1p", "-5=a.s1p", "+0007=b=c.s1p", "0=-"},
       {1250, -5, 7, 0},
       {"20m310322.s1p", "a.s1p", "b=c.s1p", "-"}},
      {{"1250.s1p", "runs/7/step_0042", "9999999.s1p", "STEP-12.S1P", "Step1250.ts", "d.x/0030"},
       {1250, 42, 9999999, 12, 1250, 30},
       {"1250.s1p", "runs/7/step_0042", "9999999.s1p", "STEP-12.S1P", "Step1250.ts", "d.x/0030"}},
      // Not a step before the '=': the whole operand is the file's name.
      {{"x=1/5.s1p", "10000000=d/7.s1p"}, {5, 7}, {"x=1/5.s1p", "10000000=d/7.s1p"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.operands.front());
    const std::vector<SweepOperand> sweeps = sweepOperands(row.operands);
    ASSERT_EQ(sweeps.size(), row.steps.size());
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
      EXPECT_EQ(sweeps[i].step, row.steps[i]) << i;
      EXPECT_EQ(sweeps[i].file, row.files[i]) << i;
    }
  }
}

// The old rule took the last digits of any name: a band and a date became a
// step. Only a name that is the step counts now.
TEST(SweepOperands, ANameThatIsNoStepIsRefusedWithTheWaysToGiveOne) {
  const std::string ways =
      " says no step: give it as STEP=FILE, in a step map (--steps MAP.csv, lines of step,file), "
      "or in the file's name (1250.s1p, step1250.s1p); the last digits of a name no longer count";
  for (const std::string name :
       {"20m310322.s1p", "20m.s1p", "loop-1250.s1p", "-", "step.s1p", "step-.s1p", "steps12.s1p",
        "12a.s1p", "x/10000000.s1p", "-5.s1p", "a=5.s1p"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> operands = {"1=a.s1p", name};
    EXPECT_EQ(tunlin::testing::errorMessageOf<UsageError>([&] { sweepOperands(operands); }),
              "'" + name + "'" + ways);
  }
  EXPECT_EQ(tunlin::testing::errorMessageOf<UsageError>(
                [] { sweepOperands(std::vector<std::string>{"5="}); }),
            "'5=' names no file");
}

TEST(SweepOperands, TheMapsFilesComeFirstBesideTheMap) {
  const std::vector<StepMapEntry> map = {
      {100, "a.s1p", 2}, {200, "sub/b.s1p", 3}, {300, "/abs/c.s1p", 4}};
  const std::vector<SweepOperand> sweeps =
      sweepOperands(std::vector<std::string>{"400=d.s1p"}, map, "maps/loop.csv");
  ASSERT_EQ(sweeps.size(), 4u);
  EXPECT_EQ(sweeps[0].file, "maps/a.s1p");
  EXPECT_EQ(sweeps[1].file, "maps/sub/b.s1p");
  EXPECT_EQ(sweeps[2].file, "/abs/c.s1p");
  EXPECT_EQ(sweeps[3].file, "d.s1p") << "an operand stays relative to the working directory";
  EXPECT_EQ(sweeps[1].step, 200);
  EXPECT_EQ(fileBesideMap("loop.csv", "a.s1p"), "a.s1p");
  EXPECT_EQ(fileBesideMap("-", "a.s1p"), "a.s1p") << "a map from standard input";
}

TEST(SweepOperands, AFileGivenTwiceIsRefused) {
  const std::vector<StepMapEntry> map = {{100, "a.s1p", 2}, {200, "./x/../b.s1p", 5}};
  struct Case {
    std::string label;
    std::vector<std::string> operands;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"two operands", {"1=c.s1p", "2=./c.s1p"}, "'./c.s1p' is given twice"},
      {"standard input twice", {"1=-", "2=-"}, "'-' is given twice"},
      {"an operand and the map",
       {"7=m/b.s1p"},
       "'m/b.s1p' is given twice: m/map.csv names it on line 5"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(tunlin::testing::errorMessageOf<UsageError>(
                  [&] { sweepOperands(row.operands, map, "m/map.csv"); }),
              row.message);
  }
  const std::vector<StepMapEntry> twice = {{100, "a.s1p", 2}, {200, "a.s1p", 7}};
  EXPECT_EQ(tunlin::testing::errorMessageOf<CurveError>(
                [&] { sweepOperands(std::vector<std::string>{}, twice, "map.csv"); }),
            "map.csv:7: 'a.s1p' is given twice: line 2 names it too");
}

}  // namespace
}  // namespace tunlin::curve
