#include "app/summary_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "support/program_texts.h"
#include "support/tuning_defaults.h"
#include "tuning/version.h"

namespace tunlin {
namespace {

using testing::computedDefaults;
using testing::ConsoleFixture;

TEST(SummaryScreen, ShowsTheParametersInLightRedAndTheDerivedValuesInGrey) {
  ConsoleFixture fixture;
  fixture.platform.type("x");
  const TuningParameters p = computedDefaults();
  showSummary(fixture.console, p);
  const TextScreen& screen = fixture.console.screen();
  const std::vector<std::string> expected = testing::defaultSummaryRows();
  for (int row = 1; row <= 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen.trimmedRowText(row), expected[static_cast<std::size_t>(row - 1)]);
    const std::uint8_t colour = row >= 5 && row <= 10 ? 12 : 7;
    EXPECT_EQ(screen.cell(row, 1).attribute, colour);
  }
  EXPECT_EQ(screen.rowText(1).substr(61, kVersionText.size()), kVersionText)
      << "the version begins in column 62";
  EXPECT_EQ(fixture.platform.keysLeft(), 0u) << "one key ends the wait";
}

TEST(SummaryScreen, NumbersCarryTheirSignPositionAndTrailingBlank) {
  ConsoleFixture fixture(true, false);
  fixture.platform.type("x");
  TuningParameters p = computedDefaults();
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
