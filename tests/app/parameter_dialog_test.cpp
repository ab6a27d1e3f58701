#include "app/parameter_dialog.h"

#include <gtest/gtest.h>

#include "support/console_fixture.h"
#include "support/program_texts.h"
#include "support/tuning_defaults.h"
#include "tuning/version.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;
using testing::runUntilEnd;

using testing::kRuleLine;
using testing::kTitleLine;
const std::string kDefaultEntries = "0\r3304\r545\r6083\r120\r50\r";

TEST(ParameterDialog, YesAtTheFirstQuestionKeepsTheParametersItWasGiven) {
  for (const char yes : {'y', 'Y'}) {
    ConsoleFixture fixture;
    fixture.platform.type(std::string(1, yes));
    TuningParameters p = testing::defaultParameters();
    p.cmaxPF = 1.0;
    runParameterDialog(fixture.console, p);
    EXPECT_EQ(p.cmaxPF, 1.0) << "the dialog loads nothing itself";
    EXPECT_EQ(p.stepsHigh, 545);
    const TextScreen& screen = fixture.console.screen();
    EXPECT_EQ(screen.trimmedRowText(1), kTitleLine);
    EXPECT_EQ(screen.rowText(2), kRuleLine);
    EXPECT_EQ(screen.trimmedRowText(3), "Use default parameters Y/N or Help ?>");
    EXPECT_EQ(screen.row(), 4);
  }
}

TEST(ParameterDialog, AnyOtherKeyStartsTheEntryPass) {
  const KeyText keys[] = {KeyText::character('n'), KeyText::character(13),
                          KeyText::character(27),  KeyText::extended(extended_key::kF1),
                          KeyText::character('x'), KeyText::extended(extended_key::kUp)};
  for (const KeyText& key : keys) {
    SCOPED_TRACE(::testing::PrintToString(key.bytes()));
    ConsoleFixture fixture;
    fixture.platform.press(key);
    fixture.platform.typeOneAtATime();
    std::string firstEntryRow;
    fixture.platform.onWait = [&](const TextScreen& screen) {
      if (firstEntryRow.empty()) firstEntryRow = screen.rowText(3);
    };
    TuningParameters p = testing::defaultParameters();
    runUntilEnd([&] { runParameterDialog(fixture.console, p); });
    EXPECT_EQ(fixture.console.screen().trimmedRowText(1), kTitleLine);
    EXPECT_EQ(firstEntryRow.substr(0, 18), "Steps min Was: 0? ");
  }
}

TEST(ParameterDialog, EntryRowsShowLabelValueAndUnit) {
  ConsoleFixture fixture;
  fixture.platform.type("n" + kDefaultEntries + "y");
  TuningParameters p = testing::defaultParameters();
  runParameterDialog(fixture.console, p);
  const TextScreen& screen = fixture.console.screen();
  const std::string rows[] = {
      "Steps min Was: 0? 0",           "Freq Low Was: 3304 KHz? 3304", "Steps high Was: 545? 545",
      "Freq High Was: 6083 KHz? 6083", "Cmax in pF Was: 120 pF? 120",  "Steps jump Was: 50? 50",
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(screen.trimmedRowText(3 + i), rows[i]);
  EXPECT_EQ(screen.rowText(9), kRuleLine);
  EXPECT_EQ(screen.trimmedRowText(10), "Ok ? Y/N/Q>");
}

TEST(ParameterDialog, NoAtTheConfirmationEntersAgainUnderTheVersionAlone) {
  ConsoleFixture fixture;
  fixture.platform.type(
      "n0\r3500\r100\r3800\r100\r50\rN"
      "7\r\r\r\r\r\r"
      "y");
  TuningParameters p = testing::defaultParameters();
  runParameterDialog(fixture.console, p);
  const TextScreen& screen = fixture.console.screen();
  EXPECT_EQ(screen.trimmedRowText(1), kVersionText);
  EXPECT_EQ(screen.rowText(2), kRuleLine);
  EXPECT_EQ(screen.trimmedRowText(3), "Steps min Was: 0? 7");
  EXPECT_EQ(screen.trimmedRowText(4), "Freq Low Was: 3500 KHz?");
  EXPECT_EQ(screen.trimmedRowText(7), "Cmax in pF Was: 100 pF?");
  // Enter alone sets a value to 0.
  EXPECT_EQ(p.stepsMin, 7);
  EXPECT_EQ(p.freqLowKHz, 0);
  EXPECT_EQ(p.cmaxPF, 0.0);
  EXPECT_EQ(p.stepsJump, 0);
}

TEST(ParameterDialog, EveryOtherKeyAtTheConfirmationQuits) {
  const KeyText keys[] = {KeyText::character('q'), KeyText::character('Q'),
                          KeyText::character('x'), KeyText::character(13),
                          KeyText::character(3),   KeyText::extended(extended_key::kF1)};
  for (const KeyText& key : keys) {
    SCOPED_TRACE(::testing::PrintToString(key.bytes()));
    ConsoleFixture fixture;
    fixture.platform.type("n" + kDefaultEntries);
    fixture.platform.press(key);
    TuningParameters p = testing::defaultParameters();
    const testing::Outcome outcome = runUntilEnd([&] { runParameterDialog(fixture.console, p); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, EndKind::normal);
    EXPECT_EQ(fixture.console.screen().trimmedRowText(10), "Ok ? Y/N/Q>") << "the screen stays";
  }
}

}  // namespace
}  // namespace tunlin
