#include "app/summary_screen.h"

#include <gtest/gtest.h>

#include "app/tuning_calculation.h"
#include "support/console_fixture.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;

TuningParameters computedDefaults(Console& console) {
  TuningParameters p;
  p.piValue = 3.141592653589793;
  loadDefaults(p);
  computeTuning(console, p);
  return p;
}

TEST(SummaryScreen, ShowsTheParametersInLightRedAndTheDerivedValuesInGrey) {
  ConsoleFixture fixture;
  fixture.platform.type("x");
  const TuningParameters p = computedDefaults(fixture.console);
  showSummary(fixture.console, p);
  const TextScreen& screen = fixture.console.screen();
  const std::string rule(80, '\xC4');
  const std::string expected[] = {
      "Step-to-frequency curve of a stepper-tuned LC circuit        Version 1.07g",
      rule,
      "Filename: 80loop1.txt",
      "pi= 3.141592653589793",
      "Input Steps low 0",
      "Low Freq= 3304 kHz",
      "Input Steps high 545",
      "High Freq= 6083 kHz",
      "Input Cmax= 120 pF",
      "Steps between calculations 50",
      "Cmin= 35.4018279329482 pF",
      "Delta C= .1552260037927556 pF",
      "L= 19.3 uH",
      rule,
      "Push a button to generate file 80loop1.txt.",
      rule,
  };
  for (int row = 1; row <= 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen.trimmedRowText(row), expected[row - 1]);
    const std::uint8_t colour = row >= 5 && row <= 10 ? 12 : 7;
    EXPECT_EQ(screen.cell(row, 1).attribute, colour);
  }
  EXPECT_EQ(screen.rowText(1).substr(61, 13), "Version 1.07g") << "the version begins in column 62";
  EXPECT_EQ(fixture.platform.keysLeft(), 0u) << "one key ends the wait";
}

TEST(SummaryScreen, NumbersCarryTheirSignPositionAndTrailingBlank) {
  ConsoleFixture fixture(true, false);
  fixture.platform.type("x");
  TuningParameters p = computedDefaults(fixture.console);
  p.deltaCPF = -0.25;
  showSummary(fixture.console, p);
  const std::string& out = fixture.platform.output;
  EXPECT_NE(out.find("\r\nInput Steps low 0 \r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nInput Steps high 545 \r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nSteps between calculations 50 \r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nL= 19.3 uH\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nDelta C=-.25 pF\r\n"), std::string::npos);
}

TEST(SummaryScreen, InductanceRoundsToOneDecimalOfAMicrohenry) {
  struct Case {
    double henry;
    double microhenry;
  };
  for (const Case& c : {Case{1.93365e-05, 19.3}, Case{1.936e-05, 19.4}, Case{1.95e-05, 19.5},
                        Case{1.9349e-05, 19.3}, Case{0.0, 0.0}}) {
    SCOPED_TRACE(c.henry);
    TuningParameters p;
    p.inductance = c.henry;
    EXPECT_DOUBLE_EQ(inductanceMicrohenry(p), c.microhenry);
  }
}

}  // namespace
}  // namespace tunlin
