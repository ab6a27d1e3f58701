// The built program's answers to a command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/terminal/pseudo_terminal.h"
#include "e2e/run_binary.h"
#include "tuning/version.h"

namespace tunlin::e2e {
namespace {

TEST(StartedWithArguments, HelpAndVersionOnStandardOutputUsageErrorsOnStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string outputStart;
    std::string errorStart;
    int exitStatus;
  };
  const std::vector<Case> cases = {
      {{"--version"}, "tunlin " + std::string(kVersionNumber) + "\n", "", 0},
      {{"--help"}, "Usage: tunlin [-h | --help | --version]\n", "", 0},
      {{"-h"}, "Usage: tunlin [-h | --help | --version]\n", "", 0},
      {{"-x"}, "", "tunlin: unexpected argument '-x'\nUsage: tunlin", 2},
      {{"--version", "--help"}, "", "tunlin: unexpected argument '--help'\n", 2},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.arguments.front());
    ScratchDirectory directory;
    RunOptions options;
    options.arguments = row.arguments;
    // Keys waiting on standard input are not taken: no run starts.
    const RunOutput run = runProgram("yk", directory, options);
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_TRUE(run.standardOutput.starts_with(row.outputStart)) << run.standardOutput;
    EXPECT_TRUE(run.standardError.starts_with(row.errorStart)) << run.standardError;
    if (row.outputStart.empty()) {
      EXPECT_EQ(run.standardOutput, "");
    }
    if (row.errorStart.empty()) {
      EXPECT_EQ(run.standardError, "");
    }
    EXPECT_FALSE(directory.exists("80loop1.txt"));
  }
}

TEST(StartedWithArguments, VersionAtATerminalWritesItsLineAndNothingElse) {
  testing::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const termios before = terminal.settings();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      ::dup2(terminal.slave(), stream);
    }
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, "--version", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // No screen, no colours, no cursor: the terminal's own line end after the text.
  EXPECT_EQ(terminal.shown(), "tunlin " + std::string(kVersionNumber) + "\r\n");
  EXPECT_TRUE(testing::sameSettings(terminal.settings(), before));
}

}  // namespace
}  // namespace tunlin::e2e
