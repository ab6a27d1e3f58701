// The companion started with standard streams closed, beside a library
// whose constructor opens descriptors (as Hamlib's does): 0 to 2 are the
// null device before any constructor runs, so nothing is read from or
// written into a stranger's descriptor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/curve_file_texts.h"
#include "support/fixture_files.h"
#include "support/joined_messages.h"
#include "support/quickest_run.h"

namespace tunlin::e2e {
namespace {

struct Closed {
  bool input = false;
  bool output = false;
  bool error = false;
};

RunOutput runClosed(const ScratchDirectory& directory, std::vector<std::string> arguments,
                    Closed closed) {
  RunOptions options;
  options.closeInput = closed.input;
  options.closeOutput = closed.output;
  options.closeError = closed.error;
  options.environment = {{"LD_PRELOAD", TUNLIN_DESCRIPTOR_TAKER}};
  return runCurve(directory, std::move(arguments), "", std::move(options));
}

TEST(CurveStandardStreams, AClosedStandardOutputIsAnErrorOfEveryCommandBeforeItDoesAnything) {
  const std::string points = testing::dataFilePath("hb9iiu_40m_detailed.csv");
  const std::vector<std::vector<std::string>> commands = {
      {"fit", points},  {"fit", points, "-o", "-"}, {"compare", points},
      {"step", "7100"}, {"freq", "1000"},           {"plot", "-o", "curve.svg"},
      {"follow"},       {"follow", "--list-rigs"},  {"--help"},
      {"--version"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    ScratchDirectory directory;
    directory.write("80loop1.txt", testing::linearCurveFile());
    const RunOutput run = runClosed(directory, arguments, {.output = true});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "tunlin-curve: standard output is closed\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"80loop1.txt"});
    EXPECT_EQ(directory.read("80loop1.txt"), testing::linearCurveFile());
  }
}

TEST(CurveStandardStreams, AClosedStandardInputReadsAsEmpty) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"fit", "-", "-o", "fitted.txt"},
       "tunlin-curve: standard input: a curve needs points at two steps at least, found 0\n"},
      {{"step", "7100", "-"}, "tunlin-curve: standard input:1: empty, not a curve file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ScratchDirectory directory;
    // The same command on an open input that is empty.
    const testing::Duration empty =
        testing::quickestRun(3, [&] { runClosed(directory, c.arguments, {}); });
    RunOutput run;
    const testing::Duration taken = testing::quickestRunWithin(empty * 10, 3, [&] {
      run = runClosed(directory, c.arguments, {.input = true});
      return run.exitStatus == 1;
    });
    EXPECT_LT(taken, empty * 10) << "no wait for ever: " << testing::milliseconds(taken)
                                 << " ms against " << testing::milliseconds(empty) << " ms";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(testing::joinedMessages(run.standardError), c.error);
    EXPECT_TRUE(directory.entries().empty());
  }
}

TEST(CurveStandardStreams, AClosedStandardErrorLeavesOnlyTheExitStatus) {
  ScratchDirectory directory;
  directory.write("80loop1.txt", testing::linearCurveFile());
  const RunOutput inside = runClosed(directory, {"step", "7100"}, {.error = true});
  EXPECT_EQ(inside.exitStatus, 0);
  EXPECT_EQ(inside.standardOutput, "1000\n");
  const RunOutput outside = runClosed(directory, {"step", "9000"}, {.error = true});
  EXPECT_EQ(outside.exitStatus, 1);
  EXPECT_EQ(outside.standardOutput, "") << "the message went nowhere else";
}

}  // namespace
}  // namespace tunlin::e2e
