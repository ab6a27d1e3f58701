#include "curve/input/step_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/input/curve_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

struct Entry {
  std::int32_t step;
  std::string file;
  int line;
};

TEST(StepMap, ReadsStepsAndFilesAsAPointsFileHoldsFields) {
  struct Case {
    std::string label;
    std::string text;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"a header, commas",
       "step,file\n100,a.s1p\n-5,b.s1p\n",
       {{100, "a.s1p", 2}, {-5, "b.s1p", 3}}},
      {"no header, the columns the other way round in a header of any case",
       "FILE;Step\nx y.s1p;+0012\n",
       {{12, "x y.s1p", 2}}},
      {"quoted names with commas, quotes and blanks; comments; CR LF",
       "# the loop on 20 m\r\nstep,file\r\n1,\"a,b.s1p\"\r\n2,\" c \"\"d\"\".s1p\" # high\r\n",
       {{1, "a,b.s1p", 3}, {2, " c \"d\".s1p", 4}}},
      {"blanks and tabs", "7\tone.s1p\n8  two.s1p\n", {{7, "one.s1p", 1}, {8, "two.s1p", 2}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const std::vector<StepMapEntry> entries = readStepMap(row.text, "map.csv");
    ASSERT_EQ(entries.size(), row.entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].step, row.entries[i].step) << i;
      EXPECT_EQ(entries[i].file, row.entries[i].file) << i;
      EXPECT_EQ(entries[i].line, row.entries[i].line) << i;
    }
  }
}

TEST(StepMap, RefusesWhatIsNoStepAndFile) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "map.csv: no step and file in the step map"},
      {"step,file\n# none\n", "map.csv: no step and file in the step map"},
      {"1,a.s1p,b.s1p\n",
       "map.csv:1: expected 2 fields, the step and the sweep's file, found 3: '1,a.s1p,b.s1p'"},
      {"step,file\n1.5,a.s1p\n", "map.csv:2: not a whole step within -9999999 to 9999999: '1.5'"},
      {"10000000,a.s1p\n", "map.csv:1: not a whole step within -9999999 to 9999999: '10000000'"},
      {"a.s1p,1\n", "map.csv:1: not a whole step within -9999999 to 9999999: 'a.s1p'"},
      {"1,\n", "map.csv:1: the sweep's file is missing: '1,'"},
      {"1,\"a.s1p\n", "map.csv:1: a quote is never closed: '\"a.s1p\\x0a'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(
        tunlin::testing::errorMessageOf<CurveError>([&] { readStepMap(row.text, "map.csv"); }),
        row.message);
  }
}

TEST(StepMap, AStepIsAWholeNumberWithinTheCurveFilesSteps) {
  EXPECT_EQ(stepOfText("1250"), 1250);
  EXPECT_EQ(stepOfText("-9999999"), -9999999);
  EXPECT_EQ(stepOfText("+00000000000007"), 7);
  EXPECT_EQ(stepOfText("-0"), 0);
  for (const std::string text : {"", "+", "-", "10000000", "1e3", "1.0", " 1", "0x10"}) {
    EXPECT_FALSE(stepOfText(text)) << text;
  }
}

}  // namespace
}  // namespace tunlin::curve
