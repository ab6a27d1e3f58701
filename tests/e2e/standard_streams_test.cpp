// Standard streams that are closed or cannot be written, and a run that
// cannot start for want of descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_binary.h"
#include "support/program_texts.h"
#include "support/quickest_run.h"
#include "support/shell_commands.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

using testing::commandFound;
using testing::shellOutput;

const std::string kIoError = "Ger\u00E4te-E/A-Fehler";  // in UTF-8, as the locale of these runs
const std::string kDiskFull = "Diskette/Festplatte voll";

// A closed descriptor of 0 to 2 is /dev/null from the start: no pipe or file
// of the run can take its place and be read or written as a standard stream.
TEST(StandardStreams, ClosedStreamsEndTheRunAsTheirNullDevicesWould) {
  struct Case {
    const char* name;
    std::string input;
    bool closeInput;
    bool closeOutput;
    int status;
    std::string error;  // on the standard error
    bool curveFile;
  };
  const std::vector<Case> cases = {
      // The end of the input at the first question ends the run quietly.
      {"<&-", "", true, false, 0, "", false},
      // The first write-out of the screen text fails.
      {"<&- >&-", "", true, true, 57,
       reportOnError(kIoError, "1100:0020", "standard output: Bad file descriptor"), false},
      {">&-", "yy", false, true, 57,
       reportOnError(kIoError, "1100:0020", "standard output: Bad file descriptor"), false},
  };
  // The quickest whole run: its input ends at the first question.
  const testing::Duration quickest = testing::quickestRun(3, [] { runProgram(""); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory directory;
    RunOptions options;
    options.environment = utf8Locale();
    options.closeInput = c.closeInput;
    options.closeOutput = c.closeOutput;
    RunOutput run;
    const testing::Duration taken = testing::quickestRunWithin(quickest * 10, 3, [&] {
      run = runProgram(c.input, directory, options);
      return run.exitStatus == c.status;
    });
    EXPECT_LT(taken, quickest * 10) << "no wait for ever: " << testing::milliseconds(taken)
                                    << " ms against " << testing::milliseconds(quickest) << " ms";
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardError, c.error);
    EXPECT_EQ(directory.exists(kCurveFileName), c.curveFile);
    if (!c.closeOutput) {
      EXPECT_TRUE(run.standardOutput.ends_with("Use default parameters Y/N or Help ?>\r\n"));
    }
  }
}

TEST(StandardStreams, AnOutputThatCannotBeWrittenIsAFaultReportedOnTheStandardError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const ScratchDirectory directory;
  RunOptions options;
  options.outputFile = "/dev/full";
  const RunOutput run = runProgram("yy", directory, options);
  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_EQ(run.standardError,
            reportOnError(kDiskFull, "1100:0020", "standard output: No space left on device"));
  EXPECT_FALSE(directory.exists(kCurveFileName)) << "the run ended at its first question";
}

// The listing is written out at the end, after the curve file: the file
// stays, and the run still fails.
TEST(StandardStreams, AnOutputThatFailsAtTheEndLeavesTheCurveFileWritten) {
  const ScratchDirectory whole;
  RunOptions toFile;
  toFile.outputFile = "listing.txt";
  ASSERT_EQ(runProgram("yy", whole, toFile).exitStatus, 0);
  const std::string listing = whole.read("listing.txt");

  const ScratchDirectory directory;
  RunOptions options = toFile;
  options.limits = {{RLIMIT_FSIZE, listing.size() - 10}};
  const RunOutput run = runProgram("yy", directory, options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_EQ(run.standardError,
            reportOnError(kDiskFull, "1000:0020", "standard output: File too large"));
  EXPECT_EQ(directory.read(kCurveFileName), whole.read(kCurveFileName));
}

// The report on a standard error that is a terminal: in the terminal's
// character set, and LF line ends, to which the terminal adds its CR.
TEST(StandardStreams, AReportOnATerminalsStandardErrorShowsItsUmlauts) {
  if (!commandFound("script")) GTEST_SKIP() << "no script(1)";
  const ScratchDirectory directory;
  const std::string command = "cd '" + directory.path().string() +
                              "' && LC_ALL=C.UTF-8 script -qec \"printf yy | '" TUNLIN_BINARY
                              "' >&-\" /dev/null";
  int status = -1;
  const std::string shown = shellOutput(command, &status);
  EXPECT_EQ(status, 57);
  EXPECT_EQ(shown,
            "\r\nGer\xC3\xA4te-E/A-Fehler in Modul TUNLIN   an Adresse 1100:0020\r\n"
            "tunlin: standard output: Bad file descriptor\r\n");
}

// A batch run's fault reaches the standard error too, with the file and the
// system's reason, in the locale's character set; the standard output takes
// the report as it always has, and a standard error that is the output gets
// it once.
TEST(StandardStreams, ABatchFaultIsToldOnTheStandardErrorWithItsReason) {
  struct Case {
    const char* name;
    const char* locale;
    bool errorToOutput;
    std::string error;
  };
  const std::string report = "Pfad-/Datei-Zugriffsfehler";
  const std::vector<Case> cases = {
      {"UTF-8", "C.UTF-8", false,
       reportOnError(report, "1500:0010", "80loop1.txt: Is a directory")},
      {"the C locale", "C", false,
       reportOnError(report, "1500:0010", "80loop1.txt: Is a directory")},
      {"2>&1", "C.UTF-8", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory directory;
    std::filesystem::create_directory(directory.path() / kCurveFileName);
    RunOptions options;
    options.environment = {{"LC_ALL", c.locale}};
    options.errorToOutput = c.errorToOutput;
    const RunOutput run = runProgram("y ", directory, options);
    EXPECT_EQ(run.exitStatus, 75);
    EXPECT_EQ(run.standardError, c.error);
    EXPECT_TRUE(
        run.standardOutput.ends_with(testing::kRuleLine + reportOnOutput(report, "1500:0010")))
        << run.standardOutput.substr(run.standardOutput.size() - 200);
  }
  // Umlauts: the closed standard output in each locale.
  for (const auto& [locale, message] :
       {std::pair{"C.UTF-8", "Ger\u00E4te-E/A-Fehler"}, std::pair{"C", "Gerate-E/A-Fehler"}}) {
    SCOPED_TRACE(locale);
    const ScratchDirectory directory;
    RunOptions options;
    options.environment = {{"LC_ALL", locale}};
    options.closeOutput = true;
    EXPECT_EQ(runProgram("y ", directory, options).standardError,
              reportOnError(message, "1100:0020", "standard output: Bad file descriptor"));
  }
}

TEST(StandardStreams, TooFewDescriptorsForTheSignalWatchAreFault67) {
  const ScratchDirectory directory;
  RunOptions options;
  options.limits = {{RLIMIT_NOFILE, 4}};
  const RunOutput run = runProgram("yy", directory, options);
  EXPECT_EQ(run.signal, 0) << "no exception leaves the program";
  EXPECT_EQ(run.exitStatus, 67);
  EXPECT_EQ(run.standardOutput, reportOnOutput("Zu viele Dateien", "1000:0030"));
  EXPECT_FALSE(directory.exists(kCurveFileName));
}

}  // namespace
}  // namespace tunlin::e2e
