#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "support/fake_host_files.h"
#include "support/fake_platform.h"
#include "tuning/curve_file_text.h"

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
    console.selectFileChannel(fileNumber);
    console.printText(line, ItemSeparator::lineEnd);
  }

  FakePlatform platform{false, false};
  FakeHostFiles host;
  Console console{platform, host};
};

TEST_F(FileFaultsTest, FaultOfTheLastClosingIsReportedOnceAndEndsWithItsNumber) {
  openAndPrint(kCurveFileName, 1, "row");
  host.shortNextWrite(2);
  const int status = console.finishRun(RunEnded{}, kClosingSite);
  EXPECT_EQ(platform.output, reportLine("Diskette/Festplatte voll", "1000:0020"));
  EXPECT_EQ(status, 61);
  EXPECT_FALSE(console.files().isOpen(1));
  EXPECT_EQ(host.contents(kCurveFileName), "ro");
  EXPECT_EQ(platform.handBacks, 1);
}

TEST_F(FileFaultsTest, FaultWhileEndingByAFaultIsReportedAfterTheFirstAndTheOtherFilesAreClosed) {
  openAndPrint("a.txt", 1, "first");
  openAndPrint("b.txt", 2, "second");
  host.failNextWrite(EIO);  // the write-out of file 1
  console.setCallSite(FaultLocation{0x1200, 0x0010});
  const int status = console.finishRun(RunEnded{EndKind::fault, 11, 0}, kClosingSite);
  EXPECT_EQ(platform.output, reportLine("Division durch Null", "1200:0010") +
                                 reportLine("Ger\x84te-E/A-Fehler", "1000:0020"));
  EXPECT_EQ(status, 57);
  EXPECT_EQ(host.contents("b.txt"), "second\r\n");
  EXPECT_EQ(host.openHandles(), 0U);
}

TEST_F(FileFaultsTest, FaultAtAWriteOutInAPrintStatementIsReportedOnTheStandardOutput) {
  console.files().openFile(kCurveFileName, 1, FileMode::output);
  host.failNextWrite(ENOSPC);
  console.selectFileChannel(1);
  RunEnded end;
  try {
    console.printText(std::string(600, 'x'), ItemSeparator::lineEnd);
  } catch (const RunEnded& ended) {
    end = ended;
  }
  ASSERT_EQ(end.faultNumber, 61);
  const int status = console.finishRun(end, kClosingSite);
  EXPECT_EQ(status, 61);
  EXPECT_EQ(occurrences(platform.output, "Diskette/Festplatte voll"), 1U);
  EXPECT_EQ(host.contents(kCurveFileName), "");
  // The statement ended with the fault: print items go to the screen again.
  console.printText("after", ItemSeparator::none);
  EXPECT_TRUE(platform.output.ends_with("after"));
}

TEST(FileFaultsAtTheConsole, KeyPromptFollowsTheLastReportOnce) {
  FakePlatform platform;
  FakeHostFiles host;
  Console console(platform, host);
  console.files().openFile(kCurveFileName, 1, FileMode::output);
  console.selectFileChannel(1);
  console.printText("row", ItemSeparator::lineEnd);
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
