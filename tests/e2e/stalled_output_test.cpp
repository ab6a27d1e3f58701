// A signal from outside while the program's standard output stalls: nobody
// reads the pipe, so the program's writes block.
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
#include "tuning/curve_file_text.h"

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
  for (int visit = 0; visit < 20; ++visit) keys += "h" + std::string(10, ' ') + "z";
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

}  // namespace
}  // namespace tunlin::e2e
