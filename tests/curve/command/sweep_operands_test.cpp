#include "curve/command/sweep_operands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/command/command_line.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using Steps = std::vector<std::optional<std::int32_t>>;

TEST(SweepOperands, TheStepBeforeAnEqualsSignOrInTheName) {
  struct Case {
    std::vector<std::string> operands;
    Steps steps;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {{"1250=20m310322.s1p", "-5=a.s1p", "+0007=b=c.s1p"},
       {1250, -5, 7},
       {"20m310322.s1p", "a.s1p", "b=c.s1p"}},
      {{"loop-1250.s1p", "runs/7/step_0042", "9999999.s1p", "x12y34.s1p"},
       {1250, 42, 9999999, 34},
       {"loop-1250.s1p", "runs/7/step_0042", "9999999.s1p", "x12y34.s1p"}},
      // Not a step before the '=': the whole operand is the file's name.
      {{"a=5.s1p", "10000000=x1.s1p"}, {5, 1}, {"a=5.s1p", "10000000=x1.s1p"}},
      {{"0=a.s1p", "b-3.s1p"}, {0, 3}, {"a.s1p", "b-3.s1p"}},
      // No operand gives a step: none has one, and fit refuses the table.
      {{"sweep.s1p", "-", "dir5/sweep.s1p"},
       {std::nullopt, std::nullopt, std::nullopt},
       {"sweep.s1p", "-", "dir5/sweep.s1p"}},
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

TEST(SweepOperands, ANameWithoutAStepIsRefusedWhereOthersHaveOne) {
  struct Case {
    std::vector<std::string> operands;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"1=a.s1p", "sweep.s1p"},
       "'sweep.s1p' holds no step in its name; give the step as STEP=FILE"},
      {{"loop-20240101.s1p"},
       "'loop-20240101.s1p': the step 20240101 in its name lies outside -9999999 to 9999999; "
       "give the step as STEP=FILE"},
      {{"5="}, "'5=' names no file"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.operands.back());
    EXPECT_EQ(tunlin::testing::errorMessageOf<UsageError>([&] { sweepOperands(row.operands); }),
              row.message);
  }
}

}  // namespace
}  // namespace tunlin::curve
