#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/console_fixture.h"
#include "support/fake_host_files.h"
#include "support/fake_platform.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
namespace {

using testing::FakeHostFiles;
using testing::FakePlatform;

constexpr FaultLocation kClosingSite{0x1000, 0x0020};

std::string reportLine(std::string_view message, std::string_view location) {
  return "\r\n" + std::string(message) + " in Modul TUNLIN   an Adresse " + std::string(location) +
         "\r\n";
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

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
  const int status = console.finishRun(RunEnded{}, kClosingSite);
  EXPECT_EQ(platform.output, reportLine("Diskette/Festplatte voll", "1000:0020"));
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
  const int status = console.finishRun(RunEnded{}, kClosingSite);
  EXPECT_EQ(platform.output, reportLine("Ger\x84te-E/A-Fehler", "1000:0020"));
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
    EXPECT_EQ(ending.finishRun(c.end, kClosingSite), c.status);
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
  const int status = console.finishRun(outcome.end, kClosingSite);
  EXPECT_EQ(status, 61);
  EXPECT_EQ(occurrences(platform.output, "Diskette/Festplatte voll"), 1U);
  EXPECT_FALSE(host.exists(kCurveFileName));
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
  const int status = console.finishRun(RunEnded{}, kClosingSite);
  EXPECT_EQ(status, 61);
  EXPECT_EQ(platform.pauses, 1);
  EXPECT_EQ(platform.keysLeft(), 0U);
  EXPECT_FALSE(console.files().isOpen(1));
}

}  // namespace
}  // namespace tunlin
