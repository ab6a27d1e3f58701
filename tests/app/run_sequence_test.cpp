#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "app/call_sites.h"
#include "support/console_fixture.h"
#include "support/program_texts.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
namespace {

using testing::ConsoleFixture;

TEST(RunSequence, DefaultRunListsTheSummaryAndTheTable) {
  ConsoleFixture fixture(false, false);
  fixture.platform.type("yk");
  const RunResult result = runSequence(fixture.console);
  EXPECT_EQ(result.end.kind, EndKind::normal);
  EXPECT_EQ(result.exitStatus, 0);
  const std::string expected = testing::redirectedDefaultSummary() +
                               "\r\nFrequency= 3304 kHz         Steps= 0 \r\n"
                               "Frequency= 3416 kHz         Steps= 50 \r\n"
                               "Frequency= 3541 kHz         Steps= 100 \r\n"
                               "Frequency= 3680 kHz         Steps= 150 \r\n"
                               "Frequency= 3837 kHz         Steps= 200 \r\n"
                               "Frequency= 4017 kHz         Steps= 250 \r\n"
                               "Frequency= 4224 kHz         Steps= 300 \r\n"
                               "Frequency= 4466 kHz         Steps= 350 \r\n"
                               "Frequency= 4756 kHz         Steps= 400 \r\n"
                               "Frequency= 5111 kHz         Steps= 450 \r\n"
                               "Frequency= 5559 kHz         Steps= 500 \r\n"
                               "Frequency= 6083 kHz         Steps= 545 \r\n" +
                               testing::kRuleLine;
  const std::string& out = fixture.platform.output;
  const std::size_t summary = out.find("Step-to-frequency", out.find("Y/N or Help ?>"));
  ASSERT_NE(summary, std::string::npos);
  EXPECT_EQ(out.substr(summary), expected);
}

// A fault of the calculation ends the run before the summary: the curve file
// of an earlier run stays as it was.
TEST(RunSequence, AFaultEndsTheRunWithItsReportAndStatus) {
  struct Case {
    const char* keys;
    int status;
    std::string report;
  };
  const std::string overflow(faultMessage(Fault::overflow));
  const std::vector<Case> cases = {
      {"n0\r0\r545\r6083\r120\r50\ry", 11,
       "Division durch Null in Modul TUNLIN   an Adresse 1200:0010"},
      // Their hertz leave the 32-bit range.
      {"n0\r5000000\r400\r3800\r100\r50\ry", 6,
       overflow + " in Modul TUNLIN   an Adresse 1200:0010"},
      {"n0\r3304\r545\r2147484\r120\r50\ry", 6,
       overflow + " in Modul TUNLIN   an Adresse 1200:0020"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ConsoleFixture fixture(false, false);
    fixture.files.addFile(kCurveFileName, "the last curve");
    fixture.platform.type(c.keys);
    fixture.platform.type("yy");
    const RunResult result = runSequence(fixture.console);
    EXPECT_EQ(result.end.kind, EndKind::fault);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_TRUE(fixture.platform.output.ends_with("Ok ? Y/N/Q>\r\n\r\n" + c.report + "\r\n"));
    EXPECT_EQ(fixture.files.contents(kCurveFileName), "the last curve");
  }
}

TEST(RunSequence, TheBreakEndsWithStatus130AndTheKeyPromptAtTheConsole) {
  ConsoleFixture fixture;
  fixture.platform.type("n12\x03");
  fixture.platform.typeOneAtATime();
  fixture.platform.type("k");
  const RunResult result = runSequence(fixture.console);
  EXPECT_EQ(result.end.kind, EndKind::interrupted);
  EXPECT_EQ(result.exitStatus, 130);
  const TextScreen& screen = fixture.console.screen();
  EXPECT_EQ(screen.trimmedRowText(3), "Steps min Was: 0? 12*Unterbrochen*");
  EXPECT_EQ(screen.trimmedRowText(4),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
}

// The first write-out of a redirected standard output that fails ends the
// run; the report goes to the standard error, since the output is what failed.
TEST(RunSequence, AStandardOutputThatCannotBeWrittenEndsTheRunWithItsFault) {
  struct Case {
    const char* name;
    HostError error;
    int status;
    std::string message;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"ENOSPC", ENOSPC, 61, "Diskette/Festplatte voll", "No space left on device"},
      {"EFBIG", EFBIG, 61, "Diskette/Festplatte voll", "File too large"},
      {"EIO", EIO, 57, "Ger\x84te-E/A-Fehler", "Input/output error"},
      {"closed at the start (EBADF)", EBADF, 57, "Ger\x84te-E/A-Fehler", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture(false, false);
    fixture.platform.type("yk");
    fixture.platform.outputFailure = c.error;
    const RunResult result = runSequence(fixture.console);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(fixture.platform.errorOutput, "\r\n" + c.message +
                                                " in Modul TUNLIN   an Adresse 1100:0010\r\n"
                                                "tunlin: standard output: " +
                                                c.reason + "\n");
    EXPECT_EQ(fixture.platform.output, "");
    EXPECT_FALSE(fixture.files.exists(kCurveFileName)) << "the run ended at its first screen";
  }
}

// The run's last write-out of the standard output fails after the curve file
// has taken its name's place: the file stays as written, and the fault of the
// closing is reported on the standard error.
TEST(RunSequence, AStandardOutputThatFailsAtTheEndKeepsTheCurveFileWritten) {
  ConsoleFixture normal(false, false);
  normal.platform.type("yk");
  ASSERT_EQ(runSequence(normal.console).exitStatus, 0);
  ASSERT_TRUE(normal.files.exists(kCurveFileName));

  ConsoleFixture fixture(false, false);
  fixture.files.addFile(kCurveFileName, "old curve\r\n");
  fixture.platform.type("yk");
  fixture.platform.writeOutFailure = EIO;
  const RunResult result = runSequence(fixture.console);
  EXPECT_EQ(result.exitStatus, 57);
  EXPECT_EQ(fixture.platform.errorOutput,
            "\r\nGer\x84te-E/A-Fehler in Modul TUNLIN   an Adresse 1000:0020\r\n"
            "tunlin: standard output: Input/output error\n");
  EXPECT_EQ(fixture.files.contents(kCurveFileName), normal.files.contents(kCurveFileName));
}

// What main re-raises: a signal that ends the run while it ends takes the
// place of the first end, at the key prompt after a fault and during the
// last write-out after the curve file is in place.
TEST(RunSequence, ASignalWhileTheRunEndsEndsItByThatSignal) {
  ConsoleFixture prompt;
  prompt.files.addDirectory(kCurveFileName);
  prompt.platform.type("yk");
  prompt.platform.onWait = [](const TextScreen& screen) {
    if (screen.trimmedRowText(screen.row()).starts_with("Beliebige Taste")) {
      endRunBySignal(SIGTERM);
    }
  };
  const RunResult atPrompt = runSequence(prompt.console);
  EXPECT_EQ(atPrompt.end.kind, EndKind::signal);
  EXPECT_EQ(atPrompt.end.signalNumber, SIGTERM);
  EXPECT_EQ(atPrompt.exitStatus, 128 + SIGTERM);

  ConsoleFixture flush(false, false);
  flush.platform.type("yk");
  flush.platform.onWriteOut = [&flush] {
    if (flush.files.exists(kCurveFileName)) flush.platform.endSignal = SIGTERM;
  };
  const RunResult atFlush = runSequence(flush.console);
  EXPECT_EQ(atFlush.end.kind, EndKind::signal);
  EXPECT_EQ(atFlush.exitStatus, 128 + SIGTERM);
  EXPECT_TRUE(flush.files.exists(kCurveFileName)) << "committed before the signal came";
}

}  // namespace
}  // namespace tunlin
