// Every end by a signal from outside is a death by that signal, wherever the
// run is when it comes: here at the key prompt after a fault, which only a
// terminal gets (a pseudo terminal the test plays).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "console/terminal/pseudo_terminal.h"
#include "e2e/run_binary.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

using namespace std::chrono_literals;

// Reads what the program shows until the text comes, within two seconds.
bool showsWithin(testing::PseudoTerminal& terminal, const std::string& text) {
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < deadline) {
    shown += terminal.shown(20ms);
    if (shown.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(SignalEnd, AtTheKeyPromptAfterAFaultTheSignalEndsTheRunByIt) {
  testing::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const ScratchDirectory directory;
  std::filesystem::create_directory(directory.path() / kCurveFileName);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminal.slave(), fd);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
    ::setenv("TERM", "xterm", 1);
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(showsWithin(terminal, "Use default parameters Y/N or Help ?>"));
  terminal.type("y");
  ASSERT_TRUE(showsWithin(terminal, "Push a button to generate file"));
  terminal.type(" ");
  ASSERT_TRUE(showsWithin(terminal, "Beliebige Taste zum Fortsetzen"));
  EXPECT_EQ(waitForChild(child, 100ms), std::nullopt) << "it waits for the key";
  EXPECT_EQ(endAfterSignal(child, SIGTERM), deathBy(SIGTERM));
}

}  // namespace
}  // namespace tunlin::e2e
