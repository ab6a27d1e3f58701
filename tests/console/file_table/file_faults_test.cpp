#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/console_fixture.h"
#include "support/fake_host_files.h"
#include "support/fake_platform.h"
#include "support/program_texts.h"
#include "support/text_helpers.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
namespace {

using tunlin::testing::occurrences;

using testing::FakeHostFiles;
using testing::FakePlatform;
using testing::reportOnOutput;

constexpr FaultLocation kClosingSite{0x1000, 0x0020};

// The standard output redirected, so the report is captured as bytes.
class FileFaultsTest : public ::testing::Test {
 protected:
  void openAndPrint(std::string_view name, std::int16_t fileNumber, std::string_view line) {
    console.files().openFile(name, fileNumber, FileMode::output);
    printItem(console.files().outputChannel(fileNumber), line, ItemSeparator::lineEnd);
  }

  FakePlatform platform{false, false};
  FakeHostFiles host;
  Console console{platform, host};
};

TEST_F(FileFaultsTest, FaultOfTheLastClosingIsReportedOnceAndEndsWithItsNumber) {
  host.addFile(kCurveFileName, "old curve\r\n");
  openAndPrint(kCurveFileName, 1, "row");
  host.shortNextWrite(2);
  const int status = exitStatusOf(console.finishRun(RunEnded{}, kClosingSite));
  EXPECT_EQ(platform.output, reportOnOutput("Diskette/Festplatte voll", "1000:0020"));
  EXPECT_EQ(status, 61);
  EXPECT_FALSE(console.files().isOpen(1));
  EXPECT_EQ(host.contents(kCurveFileName), "old curve\r\n");
  EXPECT_EQ(platform.handBacks, 1);
}

// Once the ending has met a fault, the files still open are dropped: nothing
// more takes a name's place.
TEST_F(FileFaultsTest, FaultWhileEndingNormallyIsReportedAndTheOtherFilesAreDropped) {
  openAndPrint("a.txt", 1, "first");
  openAndPrint("b.txt", 2, "second");
  host.failNextWrite(EIO);  // the write-out of file 1
  const int status = exitStatusOf(console.finishRun(RunEnded{}, kClosingSite));
  EXPECT_EQ(platform.output, reportOnOutput("Ger\x84te-E/A-Fehler", "1000:0020"));
  EXPECT_EQ(status, 57);
  EXPECT_FALSE(host.exists("a.txt"));
  EXPECT_FALSE(host.exists("b.txt"));
  EXPECT_EQ(host.openHandles(), 0U);
  EXPECT_EQ(host.commits, 0);
}

TEST_F(FileFaultsTest, EndsOtherThanTheNormalOneDropTheOpenFiles) {
  struct Case {
    const char* name;
    RunEnded end;
    int signal;  // recorded but not yet acted on
    int status;
  };
  for (const Case& c : {Case{"fault", RunEnded{EndKind::fault, 11, 0}, 0, 11},
                        Case{"break", RunEnded{EndKind::interrupted, 0, 0}, 0, 130},
                        Case{"signal", RunEnded{EndKind::signal, 0, SIGHUP}, SIGHUP, 128 + SIGHUP},
                        Case{"signal after the last wait", RunEnded{}, SIGTERM, 128 + SIGTERM}}) {
    SCOPED_TRACE(c.name);
    FakePlatform quiet{false, false};
    FakeHostFiles files;
    files.addFile(kCurveFileName, "old curve\r\n");
    Console ending(quiet, files);
    ending.files().openFile(kCurveFileName, 1, FileMode::output);
    printItem(ending.files().outputChannel(1), std::string(600, 'x'), ItemSeparator::lineEnd);
    quiet.endSignal = c.signal;
    EXPECT_EQ(exitStatusOf(ending.finishRun(c.end, kClosingSite)), c.status);
    EXPECT_EQ(files.contents(kCurveFileName), "old curve\r\n");
    EXPECT_EQ(files.openHandles(), 0U);
    EXPECT_EQ(files.writeSizes, (std::vector<std::size_t>{512})) << "nothing more written out";
  }
}

TEST_F(FileFaultsTest, AFileCallThatGaveUpEndsTheRunByTheSignal) {
  platform.endSignal = SIGTERM;
  host.failNextOpen(EINTR);
  const testing::Outcome outcome =
      testing::runUntilEnd([&] { console.files().openFile(kCurveFileName, 1, FileMode::output); });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.end.kind, EndKind::signal);
  EXPECT_EQ(outcome.end.signalNumber, SIGTERM);
}

TEST_F(FileFaultsTest, FaultAtAWriteOutInAPrintStatementIsReportedOnTheStandardOutput) {
  console.files().openFile(kCurveFileName, 1, FileMode::output);
  host.failNextWrite(ENOSPC);
  const testing::Outcome outcome = testing::runUntilEnd([&] {
    printItem(console.files().outputChannel(1), std::string(600, 'x'), ItemSeparator::lineEnd);
  });
  ASSERT_TRUE(outcome.ended);
  ASSERT_EQ(outcome.end.faultNumber, 61);
  const int status = exitStatusOf(console.finishRun(outcome.end, kClosingSite));
  EXPECT_EQ(status, 61);
  EXPECT_EQ(occurrences(platform.output, "Diskette/Festplatte voll"), 1U);
  EXPECT_FALSE(host.exists(kCurveFileName));
}

// A batch run's caller reads the standard error: the report goes there too,
// with the file and the system's reason for a fault of a file operation;
// not where the standard error is the output itself, nor at a terminal.
TEST(FileFaultsInBatchMode, TheReportAndItsReasonGoToTheStandardErrorToo) {
  struct Case {
    const char* name;
    bool outputIsConsole;
    bool errorIsOutput;
    std::function<void(FakeHostFiles&)> plan;
    int status;
    std::string error;
  };
  const std::string directoryReport = reportOnOutput("Pfad-/Datei-Zugriffsfehler", "1500:0010");
  const std::vector<Case> cases = {
      {"open of a directory", false, false,
       [](FakeHostFiles& files) { files.addDirectory(kCurveFileName); }, 75,
       directoryReport + "tunlin: 80loop1.txt: Is a directory\n"},
      {"a write that takes nothing", false, false,
       [](FakeHostFiles& files) { files.shortNextWrite(0); }, 61,
       reportOnOutput("Diskette/Festplatte voll", "1000:0020") +
           "tunlin: 80loop1.txt: No space left on device\n"},
      {"the close", false, false, [](FakeHostFiles& files) { files.failNextClose(EIO); }, 57,
       reportOnOutput("Ger\x84te-E/A-Fehler", "1000:0020") +
           "tunlin: 80loop1.txt: Input/output error\n"},
      {"the standard error is the output", false, true,
       [](FakeHostFiles& files) { files.addDirectory(kCurveFileName); }, 75, ""},
      {"at the console", true, false,
       [](FakeHostFiles& files) { files.addDirectory(kCurveFileName); }, 75, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform(false, c.outputIsConsole);
    platform.errorIsOutput = c.errorIsOutput;
    FakeHostFiles host;
    c.plan(host);
    Console console(platform, host);
    const testing::Outcome outcome = testing::runUntilEnd([&] {
      console.setCallSite({0x1500, 0x0010});
      console.files().openFile(kCurveFileName, 1, FileMode::output);
      printItem(console.files().outputChannel(1), "row", ItemSeparator::lineEnd);
      endRun();
    });
    EXPECT_EQ(exitStatusOf(console.finishRun(outcome.end, kClosingSite)), c.status);
    EXPECT_EQ(platform.errorOutput, c.error);
    if (!c.outputIsConsole) {
      EXPECT_EQ(occurrences(platform.output, " in Modul TUNLIN"), 1U) << "the output as before";
    }
  }
}

TEST(FileFaultsInBatchMode, AFaultOfNoFileGoesToTheStandardErrorWithoutAReason) {
  FakePlatform platform(false, false);
  FakeHostFiles host;
  Console console(platform, host);
  console.setCallSite({0x1200, 0x0010});
  EXPECT_EQ(exitStatusOf(console.finishRun(RunEnded{EndKind::fault, 11, 0}, kClosingSite)), 11);
  EXPECT_EQ(platform.errorOutput, reportOnOutput("Division durch Null", "1200:0010"));
  EXPECT_EQ(platform.output, platform.errorOutput);
}

TEST(FileFaultsAtTheConsole, KeyPromptFollowsTheLastReportOnce) {
  FakePlatform platform;
  FakeHostFiles host;
  Console console(platform, host);
  console.files().openFile(kCurveFileName, 1, FileMode::output);
  printItem(console.files().outputChannel(1), "row", ItemSeparator::lineEnd);
  host.failNextWrite(ENOSPC);
  platform.typeOneAtATime();
  platform.type("k");
  const int status = exitStatusOf(console.finishRun(RunEnded{}, kClosingSite));
  EXPECT_EQ(status, 61);
  EXPECT_EQ(platform.pauses, 1);
  EXPECT_EQ(platform.keysLeft(), 0U);
  EXPECT_FALSE(console.files().isOpen(1));
}

}  // namespace
}  // namespace tunlin
