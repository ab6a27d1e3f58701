#include "curve/command/step_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/command/usage_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

TEST(StepFormat, ReplacesTheFieldsAndKeepsEveryOtherByte) {
  struct Case {
    std::string text;
    StepFigures figures;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"G0 X{step}", {1234, 7074.0, {}}, "G0 X1234\n"},
      {"M{step}", {-5, 7074.0, {}}, "M-5\n"},
      {"{step} {khz}", {1234, 7074.0, {}}, "1234 7074.000\n"},
      {"{khz}", {0, 7074.0005, {}}, "7074.001\n"},  // three decimals, rounded
      {"{khz}", {0, 145000, {}}, "145000.000\n"},
      {"S{step}E{error}", {1234, 7074.0, 16.2}, "S1234E17\n"},  // a bound: rounded up
      {"{step}{step}", {7, 7074.0, {}}, "77\n"},
      // Braces doubled are braces; a backslash is a backslash.
      {"{{step}}={step}", {1234, 7074.0, {}}, "{step}=1234\n"},
      {"{{{step}}}", {1234, 7074.0, {}}, "{1234}\n"},
      {"X{step}\\n\\r", {1234, 7074.0, {}}, "X1234\\n\\r\n"},
      {"", {1234, 7074.0, {}}, "\n"},
      {"no field", {1234, 7074.0, {}}, "no field\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(StepFormat::parse(row.text).line(row.figures), row.line);
  }
  EXPECT_EQ(StepFormat().line({1234, 7074.0, {}}), "1234\n") << "without --format, the step alone";
}

TEST(StepFormat, RefusesAnyOtherFieldAndALoneBrace) {
  const std::string fields = ": the fields are {step}, {khz} and {error}";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"{stp}", "--format has '{stp}'" + fields},
      {"{Step}", "--format has '{Step}'" + fields},
      {"{}", "--format has '{}'" + fields},
      {"X{ step}", "--format has '{ step}'" + fields},
      {"{{step}", "--format has a '}' without its '{'; }} is a brace"},
      {"M}", "--format has a '}' without its '{'; }} is a brace"},
      {"{step}}", "--format has a '}' without its '{'; }} is a brace"},
      {"M{step", "--format has a '{' without its '}'; {{ is a brace"},
      {"{", "--format has a '{' without its '}'; {{ is a brace"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(errorMessageOf<UsageError>([&] { StepFormat::parse(row.text); }), row.message);
  }
}

TEST(StepFormat, SaysWhichFieldsItShows) {
  const StepFormat format = StepFormat::parse("{khz} {{error}}");
  EXPECT_TRUE(format.shows(StepField::khz));
  EXPECT_FALSE(format.shows(StepField::step));
  EXPECT_FALSE(format.shows(StepField::error)) << "a brace pair is no field";
  EXPECT_TRUE(StepFormat().shows(StepField::step));
}

}  // namespace
}  // namespace tunlin::curve
