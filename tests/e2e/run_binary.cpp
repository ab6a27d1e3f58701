#include "e2e/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tunlin::e2e {
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// In the child: the streams as asked, the limits, then the program.
[[noreturn]] void startProgram(int input, int output, int error, const ScratchDirectory& directory,
                               const RunOptions& options) {
  ::dup2(input, STDIN_FILENO);
  ::dup2(output, STDOUT_FILENO);
  ::dup2(error, STDERR_FILENO);
  // Only the three streams go with it, whatever the test runner left open.
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
  if (!options.outputFile.empty()) {
    const int file = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(125);
    ::close(file);
  }
  if (options.closeInput) ::close(STDIN_FILENO);
  if (options.closeOutput) ::close(STDOUT_FILENO);
  if (options.closeError) ::close(STDERR_FILENO);
  for (const auto& [resource, value] : options.limits) {
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) ::_exit(126);
  }
  for (const auto& [name, value] : options.environment) {
    if (value != nullptr) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  const std::string program = options.program.empty() ? TUNLIN_BINARY : options.program;
  std::vector<const char*> argv;
  if (options.unprivileged) {
    argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  argv.push_back(program.c_str());
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  ::execv(argv.front(), const_cast<char* const*>(argv.data()));
  ::_exit(127);
}

}  // namespace

std::string unprivilegedRunsImpossible() {
  if (::geteuid() != 0) return "not root: cannot run as another user";
  if (::access(kSetpriv, X_OK) != 0) return "no setpriv";
  return {};
}

RunOutput runProgram(std::string_view input, const ScratchDirectory& directory,
                     const RunOptions& options) {
  int toChild[2];
  int fromChild[2];
  int errorsFromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
      ::pipe2(errorsFromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) startProgram(toChild[0], fromChild[1], errorsFromChild[1], directory, options);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  ::close(errorsFromChild[1]);
  ::signal(SIGPIPE, SIG_IGN);

  RunOutput run;
  std::size_t written = 0;
  bool inputOpen = true;
  if (input.empty()) {
    ::close(toChild[1]);
    inputOpen = false;
  }
  int openOutputs = 2;
  while (openOutputs > 0) {
    pollfd fds[3] = {{fromChild[0], POLLIN, 0},
                     {errorsFromChild[0], POLLIN, 0},
                     {inputOpen ? toChild[1] : -1, POLLOUT, 0}};
    if (::poll(fds, 3, 20000) <= 0) break;  // a hung program fails its test, not the suite
    if ((fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) {
        ::close(toChild[1]);
        inputOpen = false;
      }
    }
    for (int stream = 0; stream < 2; ++stream) {
      if ((fds[stream].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[stream].fd, buffer, sizeof buffer);
      if (n <= 0) {
        --openOutputs;
        (stream == 0 ? fromChild[0] : errorsFromChild[0]) = -1;
        ::close(fds[stream].fd);
        continue;
      }
      (stream == 0 ? run.standardOutput : run.standardError)
          .append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (inputOpen) ::close(toChild[1]);
  if (fromChild[0] >= 0) ::close(fromChild[0]);
  if (errorsFromChild[0] >= 0) ::close(errorsFromChild[0]);
  // The output closes as the program exits; give it a moment, not forever.
  int status = waitForChild(child, std::chrono::milliseconds(5000));
  if (status == -1) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

RunOutput runProgram(std::string_view input) {
  const ScratchDirectory directory;
  return runProgram(input, directory);
}

int waitForChild(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

}  // namespace tunlin::e2e
