#include "app/help_viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/parameter_dialog.h"
#include "support/console_fixture.h"
#include "support/program_texts.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;
using testing::runUntilEnd;

const std::string kStatus = "Push a button for further, Z for exit or Q for quit.";

std::string numberedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text;
}

// A help viewer on `text` with `keys` typed one at a time; keeps the screen
// of every wait.
struct HelpRun {
  HelpRun(const std::string& text, const std::string& keys) {
    fixture.files.addFile(kHelpFileName, text);
    fixture.platform.typeOneAtATime();
    fixture.platform.type(keys);
    fixture.platform.onWait = [this](const TextScreen& screen) { waits.push_back(screen); };
    outcome = runUntilEnd([this] { showHelp(fixture.console); });
  }
  ConsoleFixture fixture;
  std::vector<TextScreen> waits;
  testing::Outcome outcome;
};

TEST(HelpViewer, StatusLineStaysOnRow25WhileTheTextScrollsAbove) {
  HelpRun run(numberedLines(40), " z");
  ASSERT_FALSE(run.outcome.ended);
  ASSERT_EQ(run.waits.size(), 2u);
  const TextScreen& firstPage = run.waits[0];
  EXPECT_EQ(firstPage.trimmedRowText(25), kStatus);
  EXPECT_EQ(firstPage.cell(25, 1).attribute, 14) << "yellow";
  EXPECT_EQ(firstPage.trimmedRowText(1), "line 1");
  EXPECT_EQ(firstPage.cell(1, 1).attribute, 15) << "bright white";
  EXPECT_EQ(firstPage.trimmedRowText(23), "line 23");
  const TextScreen& lastPage = run.waits[1];
  EXPECT_EQ(lastPage.trimmedRowText(25), kStatus);
  EXPECT_EQ(lastPage.trimmedRowText(23), "line 40") << "the window scrolled under the status line";
  EXPECT_EQ(lastPage.trimmedRowText(24), std::string(1, '\0'))
      << "the end shows one read late: byte 0 in an empty cell";
  EXPECT_EQ(run.fixture.console.screen().foreground(), 7);
  EXPECT_FALSE(run.fixture.console.files().isOpen(1)) << "the help file is closed again";
}

TEST(HelpViewer, ALineOfEightyCharactersIsFollowedByAnEmptyRow) {
  HelpRun run(std::string(80, 'A') + "\r\nB\r\n", "\r");
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].rowText(1), std::string(80, 'A'));
  EXPECT_EQ(run.waits[0].trimmedRowText(2), "");
  EXPECT_EQ(run.waits[0].trimmedRowText(3), "B");
}

TEST(HelpViewer, AFormFeedClearsTheStatusLineToo) {
  HelpRun run(
      "abc\x0c"
      "def\r\n",
      "\r");
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].trimmedRowText(25), "");
  EXPECT_EQ(run.waits[0].trimmedRowText(1), "def");
}

TEST(HelpViewer, ExactlyOnePageWaitsAtThePageAndAgainAtTheEnd) {
  HelpRun run(numberedLines(23), " \r");
  EXPECT_FALSE(run.outcome.ended);
  ASSERT_EQ(run.waits.size(), 2u) << "after the 23rd line, then at the end of the text";
  EXPECT_EQ(run.waits[0].trimmedRowText(23), "line 23");
  EXPECT_EQ(run.waits[0].row(), 23) << "the wait comes before the last line feed";
}

TEST(HelpViewer, EnterAtAPageEndShowsTheNextPageButReturnsAtTheEnd) {
  HelpRun run(numberedLines(30), "\r\r");
  EXPECT_FALSE(run.outcome.ended);
  EXPECT_EQ(run.waits.size(), 2u);
  EXPECT_EQ(run.fixture.platform.keysLeft(), 0u);
}

TEST(HelpViewer, OtherKeysAtTheEndReadAnotherByteZeroAndWaitAgain) {
  HelpRun run("x\r\n", "ab\r");
  EXPECT_FALSE(run.outcome.ended);
  ASSERT_EQ(run.waits.size(), 3u);
  EXPECT_EQ(run.waits[2].rowText(2).substr(0, 3), std::string(3, '\0'));
}

TEST(HelpViewer, QuitAndExitKeysWorkAtEveryWait) {
  struct Case {
    const char* keys;
    bool ends;
  };
  for (const Case& c : {Case{"q", true}, Case{"Q", true}, Case{" q", true}, Case{"z", false},
                        Case{"Z", false}, Case{" Z", false}}) {
    SCOPED_TRACE(c.keys);
    HelpRun run(numberedLines(30), c.keys);
    EXPECT_EQ(run.outcome.ended, c.ends);
    if (c.ends) {
      EXPECT_EQ(run.outcome.end.kind, EndKind::normal);
    }
    EXPECT_EQ(run.fixture.platform.keysLeft(), 0u);
  }
}

// As /dev/zero shows it: a text without a CR pages by the rows it fills.
TEST(HelpViewer, ATextWithoutCarriageReturnsPagesAndQuits) {
  HelpRun run(std::string(100000, '\0'), " q");
  ASSERT_TRUE(run.outcome.ended);
  EXPECT_EQ(run.outcome.end.kind, EndKind::normal);
  ASSERT_EQ(run.waits.size(), 2u);
  EXPECT_EQ(run.waits[0].trimmedRowText(25), kStatus);
  EXPECT_EQ(run.waits[0].rowText(23), std::string(80, '\0')) << "23 full rows";
  EXPECT_EQ(run.fixture.files.reads, 1) << "one block read ahead holds both pages";
}

TEST(HelpViewer, AMissingHelpFileIsCreatedEmptyAndShownEmpty) {
  ConsoleFixture fixture;
  fixture.platform.typeOneAtATime();
  fixture.platform.type("\r");
  int waits = 0;
  fixture.platform.onWait = [&](const TextScreen& screen) {
    ++waits;
    EXPECT_EQ(screen.trimmedRowText(25), kStatus);
    for (int row = 1; row <= 24; ++row)
      EXPECT_EQ(screen.trimmedRowText(row), row == 1 ? std::string(1, '\0') : "");
  };
  showHelp(fixture.console);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(fixture.files.exists(kHelpFileName));
  EXPECT_EQ(fixture.files.contents(kHelpFileName), "");
}

TEST(HelpViewer, TheDialogStartsAgainAfterIt) {
  ConsoleFixture fixture;
  fixture.files.addFile(kHelpFileName, numberedLines(5));
  fixture.platform.type("hzy");
  TuningParameters p;
  runParameterDialog(fixture.console, p);
  const TextScreen& screen = fixture.console.screen();
  EXPECT_EQ(screen.trimmedRowText(1), testing::kTitleLine);
  EXPECT_EQ(screen.trimmedRowText(3), "Use default parameters Y/N or Help ?>");
  EXPECT_EQ(screen.trimmedRowText(25), "") << "the start screen's clear blanks the status line";
  EXPECT_EQ(screen.cell(1, 1).attribute, 7);
}

}  // namespace
}  // namespace tunlin
