// Calls that block or run on for ever until something from outside ends
// them: a standard output nobody reads, a curve file that is a FIFO without
// a reader, a help file without an end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/help_viewer.h"
#include "e2e/run_binary.h"
#include "support/pipe_ends.h"
#include "support/quickest_run.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

using namespace std::chrono_literals;
using testing::PipeEnds;

TEST(StalledOutput, SigtermEndsARunWhoseOutputNobodyReads) {
  ScratchDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                             dir.path() / kHelpFileName);
  // Paging through the whole help text again and again writes far more than
  // a pipe holds.
  std::string keys;
  for (int visit = 0; visit < 20; ++visit) {
    keys += 'h';
    keys.append(10, ' ');
    keys += 'z';
  }
  keys += "yk";
  dir.write("keys", keys);

  PipeEnds output;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int input = ::open((dir.path() / "keys").c_str(), O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output.writeEnd, STDOUT_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  output.closeWriteEnd();
  // Let it fill the pipe and block.
  EXPECT_EQ(waitForChild(child, 300ms), std::nullopt) << "the run should be stalled on its output";
  EXPECT_EQ(endAfterSignal(child, SIGTERM), deathBy(SIGTERM));
  output.closeReadEnd();
  EXPECT_FALSE(dir.exists(kCurveFileName));
}

// The reader stops once the curve file is in place, while the last write-out
// of the listing is still on its way: the signal then ends the run as one,
// not as a success that dropped the rest of the output.
TEST(StalledOutput, ASignalWhileTheLastWriteOutIsStalledEndsTheRunByIt) {
  ScratchDirectory dir;
  PipeEnds keys;
  PipeEnds output;
  // The listing after the summary, about 6 KB, is held to the end and is
  // more than the pipe takes.
  ASSERT_GE(::fcntl(output.writeEnd, F_SETPIPE_SZ, 4096), 4096);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(keys.readEnd, STDIN_FILENO);
    ::dup2(output.writeEnd, STDOUT_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  keys.closeReadEnd();
  output.closeWriteEnd();
  const std::string toSummary = "n0\r3304\r150\r6083\r120\r1\ry";
  ASSERT_EQ(::write(keys.writeEnd, toSummary.data(), toSummary.size()),
            static_cast<ssize_t>(toSummary.size()));
  std::string read;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (read.find("Push a button to generate file") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    read += output.drain();
    std::this_thread::sleep_for(5ms);
  }
  // The summary's key; from here on nobody reads.
  ASSERT_EQ(::write(keys.writeEnd, "k", 1), 1);
  keys.closeWriteEnd();
  while (!dir.exists(kCurveFileName) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(dir.exists(kCurveFileName));
  EXPECT_EQ(waitForChild(child, 200ms), std::nullopt) << "the last write-out should be stalled";
  EXPECT_EQ(endAfterSignal(child, SIGTERM), deathBy(SIGTERM));
}

TEST(StalledOutput, AnEndSignalEndsARunWaitingForTheReaderOfAFifo) {
  struct Case {
    const char* name;
    int signal;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP}, Case{"SIGINT", SIGINT},
                        Case{"SIGUSR1", SIGUSR1}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    ASSERT_EQ(::mkfifo((dir.path() / kCurveFileName).c_str(), 0644), 0);
    dir.write("keys", "y ");
    const pid_t child = startWithKeyFile(dir);
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitForChild(child, 300ms), std::nullopt) << "the run should wait for a reader";
    EXPECT_EQ(endAfterSignal(child, c.signal), deathBy(c.signal));
  }
}

// Byte 0 for ever and not one CR: the pages end by the rows they fill, and
// the run takes about as long as with the shipped help text.
TEST(StalledOutput, AnEndlessHelpFilePagesAndQuits) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  ScratchDirectory shipped;
  std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                             shipped.path() / kHelpFileName);
  ScratchDirectory endless;
  std::filesystem::create_symlink("/dev/zero", endless.path() / kHelpFileName);
  RunOutput run;
  const testing::Duration paged =
      testing::quickestRun(3, [&] { run = runProgram("h  q", endless); });
  const testing::Duration baseline = testing::quickestRun(3, [&] { runProgram("h  q", shipped); });
  EXPECT_LT(paged, baseline * 10) << testing::milliseconds(paged) << " ms against "
                                  << testing::milliseconds(baseline) << " ms";
  EXPECT_EQ(run.exitStatus, 0);
  const std::string status = "Push a button for further, Z for exit or Q for quit.";
  EXPECT_NE(run.standardOutput.find(status), std::string::npos);
}

}  // namespace
}  // namespace tunlin::e2e
