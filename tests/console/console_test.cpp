#include "console/console.h"

#include <gtest/gtest.h>

#include "support/console_fixture.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;
using testing::runUntilEnd;

constexpr FaultLocation kSite{0x1A2B, 0x0C3D};
constexpr FaultLocation kClosing{0x1000, 0x0020};

RunEnded faultEnd(std::uint16_t number) {
  return RunEnded{EndKind::fault, number, 0};
}

TEST(FaultReport, RedirectedOutputGetsTheReportAndNoKeyPrompt) {
  ConsoleFixture fixture(false, false);
  fixture.console.setCallSite(kSite);
  const int status = exitStatusOf(fixture.console.finishRun(faultEnd(6), kClosing));
  EXPECT_EQ(fixture.platform.output,
            "\r\n\x9A"
            "berlauf in Modul TUNLIN   an Adresse 1A2B:0C3D\r\n");
  EXPECT_EQ(status, 6);
  EXPECT_EQ(fixture.platform.pauses, 0);
  EXPECT_EQ(fixture.platform.handBacks, 1);
}

TEST(FaultReport, FaultNumbersWithoutAMessage) {
  ConsoleFixture fixture(false, false);
  fixture.console.finishRun(faultEnd(99), kClosing);
  EXPECT_EQ(fixture.platform.output,
            "\r\nFehler kann nicht ausgegeben werden in Modul TUNLIN   an Adresse 0000:0000\r\n");
}

TEST(FaultReport, AtTheConsoleTheReportAndThePromptGoOnTheScreen) {
  ConsoleFixture fixture;
  fixture.console.screen().setPosition(3, 5);
  fixture.console.setCallSite(kSite);
  fixture.platform.type("x");  // typed ahead: discarded before the wait
  int waitsBeforePrompt = -1;
  fixture.platform.onWait = [&](const TextScreen&) {
    if (waitsBeforePrompt < 0) waitsBeforePrompt = fixture.platform.waits;
  };
  fixture.platform.typeOneAtATime();
  fixture.platform.type("k");
  const int status = exitStatusOf(fixture.console.finishRun(faultEnd(11), kClosing));
  EXPECT_EQ(status, 11);
  EXPECT_EQ(fixture.platform.output, "") << "the console's standard output is the screen";
  const TextScreen& screen = fixture.console.screen();
  EXPECT_EQ(screen.trimmedRowText(4), "Division durch Null in Modul TUNLIN   an Adresse 1A2B:0C3D");
  EXPECT_EQ(screen.trimmedRowText(5), "");
  EXPECT_EQ(screen.trimmedRowText(6),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
  EXPECT_EQ(screen.row(), 7) << "a line end follows the key";
  EXPECT_EQ(fixture.platform.pauses, 1);
  EXPECT_GE(fixture.platform.discards, 1);
  EXPECT_EQ(fixture.platform.keysLeft(), 0u) << "the key press ends the wait";
}

TEST(FaultReport, ReportLineEndsFollowTheWindow) {
  ConsoleFixture fixture(false, true);  // no key prompt: the input is redirected
  fixture.console.screen().setPosition(25, 10);
  fixture.console.finishRun(faultEnd(5), kClosing);
  // From row 25 the first line end goes to row 24 and scrolls; the second
  // line end scrolls the report up to row 23.
  EXPECT_EQ(fixture.console.screen().trimmedRowText(23).substr(0, 28),
            "Unzul\x84ssiger Funktionsaufruf");
  EXPECT_EQ(fixture.console.screen().row(), 24);
  EXPECT_EQ(fixture.platform.waits, 0);
}

TEST(RunEnd, ExitStatusPerKindOfEnd) {
  struct Case {
    RunEnded end;
    int status;
  };
  for (const Case& c : {Case{{EndKind::normal, 0, 0}, 0}, Case{faultEnd(61), 61},
                        Case{faultEnd(5), 5}, Case{{EndKind::interrupted, 0, 0}, 130}}) {
    ConsoleFixture fixture(false, false);
    EXPECT_EQ(exitStatusOf(fixture.console.finishRun(c.end, kClosing)), c.status);
  }
}

TEST(RunEnd, ASignalThatCameAfterTheLastWaitStillEndsTheRunByIt) {
  for (const RunEnded& end : {RunEnded{}, faultEnd(61)}) {
    ConsoleFixture fixture;
    fixture.platform.endSignal = 15;
    EXPECT_EQ(exitStatusOf(fixture.console.finishRun(end, kClosing)), 128 + 15);
    EXPECT_EQ(fixture.platform.waits, 0) << "no key prompt when the run is asked to end";
    EXPECT_EQ(fixture.platform.handBacks, 1);
  }
}

TEST(RunEnd, NormalEndWritesNothingAndWaitsForNothing) {
  ConsoleFixture fixture;
  fixture.console.screen().putText("kept");
  fixture.console.finishRun(RunEnded{}, kClosing);
  EXPECT_EQ(fixture.platform.output, "");
  EXPECT_EQ(fixture.platform.waits, 0);
  EXPECT_EQ(fixture.console.screen().trimmedRowText(1), "kept");
}

TEST(RunEnd, AShownKeyLineIsRemoved) {
  ConsoleFixture fixture;
  fixture.console.screen().toggleKeyLine();
  fixture.console.finishRun(RunEnded{}, kClosing);
  EXPECT_FALSE(fixture.console.screen().keyLineShown());
  EXPECT_EQ(fixture.console.screen().trimmedRowText(25), "");
}

TEST(RunEnd, BreakWritesItsTextAtThePrintPosition) {
  ConsoleFixture fixture;
  fixture.console.screen().putText("Steps min Was: 0? 12");
  fixture.platform.type("ab");
  const testing::Outcome outcome = runUntilEnd([&] { fixture.console.interruptRun(); });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.end.kind, EndKind::interrupted);
  EXPECT_EQ(fixture.platform.keysLeft(), 0u) << "type-ahead is discarded";
  EXPECT_EQ(fixture.console.screen().trimmedRowText(1), "Steps min Was: 0? 12*Unterbrochen*");
}

TEST(KeyPoll, NeverWaitsAndEndsTheRunAtTheEndOfARedirectedInput) {
  ConsoleFixture fixture(false, false);
  fixture.platform.type("y");
  EXPECT_EQ(fixture.console.pollKey(), KeyText::character('y'));
  const testing::Outcome outcome = runUntilEnd([&] { fixture.console.pollKey(); });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.end.kind, EndKind::normal);
  EXPECT_EQ(fixture.platform.waits, 0);
}

TEST(KeyPoll, EmptyWhenNoKeyIsWaitingAtTheConsole) {
  ConsoleFixture fixture;
  fixture.platform.typeOneAtATime();
  fixture.platform.type("q");
  EXPECT_TRUE(fixture.console.pollKey().empty());
  EXPECT_EQ(fixture.platform.waits, 0);
}

TEST(KeyPoll, WaitForKeyBlocksOncePerKeyInsteadOfSpinning) {
  ConsoleFixture fixture;
  fixture.platform.typeOneAtATime();
  fixture.platform.type("abc");
  for (const char expected : {'a', 'b', 'c'}) {
    EXPECT_EQ(fixture.console.waitForKey(),
              KeyText::character(static_cast<std::uint8_t>(expected)));
  }
  EXPECT_EQ(fixture.platform.waits, 3);
}

TEST(KeyText, LowerCaseTouchesOnlyAToZ) {
  EXPECT_EQ(lowerCase("AZaz@[\x8E\x99\x9A"), "azaz@[\x8E\x99\x9A");
  EXPECT_EQ(lowerCase(""), "");
  EXPECT_EQ(lowerCase(KeyText::extended(extended_key::kUp)), KeyText::extended(104));
  EXPECT_EQ(lowerCase(KeyText::character('Y')), KeyText::character('y'));
  EXPECT_TRUE(lowerCase(KeyText{}).empty());
}

TEST(KeyText, TwoByteKeysNeverEqualOneCharacterAnswers) {
  const KeyText up = KeyText::extended(extended_key::kUp);
  EXPECT_FALSE(up.is('H'));
  EXPECT_FALSE(lowerCase(up).is('h'));
  EXPECT_EQ(up.bytes(), std::string("\0\x48", 2));
}

}  // namespace
}  // namespace tunlin
