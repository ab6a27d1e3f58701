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
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

using namespace std::chrono_literals;

// Waits for the child up to `limit`; the wait status, or -1 if it lives on.
int waitFor(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}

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

  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int input = ::open((dir.path() / "keys").c_str(), O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::close(output[0]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  // Let it fill the pipe and block.
  EXPECT_EQ(waitFor(child, 300ms), -1) << "the run should be stalled on its output";
  ::kill(child, SIGTERM);
  const int status = waitFor(child, 2000ms);
  ::close(output[0]);
  if (status == -1) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    FAIL() << "SIGTERM did not end a run blocked on its output";
  }
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(dir.exists(kCurveFileName));
}

// Starts the program in `dir` with the file "keys" as its input and its
// output thrown away; the process id.
pid_t startWithKeys(const ScratchDirectory& dir, std::string_view keys) {
  dir.write("keys", keys);
  const pid_t child = ::fork();
  if (child == 0) {
    const int input = ::open((dir.path() / "keys").c_str(), O_RDONLY);
    const int output = ::open("/dev/null", O_WRONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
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
    const pid_t child = startWithKeys(dir, "y ");
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitFor(child, 300ms), -1) << "the run should wait for a reader";
    ::kill(child, c.signal);
    const int status = waitFor(child, 2000ms);
    if (status == -1) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      FAIL() << "the signal did not end a run waiting for a FIFO's reader";
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
}

// Byte 0 for ever and not one CR: the pages end by the rows they fill.
TEST(StalledOutput, AnEndlessHelpFilePagesAndQuits) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  ScratchDirectory dir;
  std::filesystem::create_symlink("/dev/zero", dir.path() / kHelpFileName);
  const auto start = std::chrono::steady_clock::now();
  const RunOutput run = runProgram("h  q", dir);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string status = "Push a button for further, Z for exit or Q for quit.";
  EXPECT_NE(run.standardOutput.find(status), std::string::npos);
}

}  // namespace
}  // namespace tunlin::e2e
