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
#include <optional>
#include <sstream>
#include <stdexcept>

#include "support/pipe_ends.h"

namespace tunlin::e2e {
namespace {

using testing::PipeEnds;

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
  if (options.errorToOutput) ::dup2(STDOUT_FILENO, STDERR_FILENO);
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

std::string endAfterSignal(pid_t child, int signal) {
  ::kill(child, signal);
  const std::optional<int> status = waitForChild(child, std::chrono::milliseconds(2000));
  if (!status) {
    killChild(child);
    return "still running";
  }
  if (WIFSIGNALED(*status)) return deathBy(WTERMSIG(*status));
  return "exit status " + std::to_string(WEXITSTATUS(*status));
}

std::string reportOnError(std::string_view message, std::string_view location,
                          std::string_view reason) {
  std::string report =
      "\n" + std::string(message) + " in Modul TUNLIN   an Adresse " + std::string(location) + "\n";
  if (!reason.empty()) report += "tunlin: " + std::string(reason) + "\n";
  return report;
}

Environment utf8Locale() {
  return {{"LC_ALL", "C.UTF-8"}};
}

std::string unprivilegedRunsImpossible() {
  if (::geteuid() != 0) return "not root: cannot run as another user";
  if (::access(kSetpriv, X_OK) != 0) return "no setpriv";
  return {};
}

RunOutput runProgram(std::string_view input, const ScratchDirectory& directory,
                     const RunOptions& options) {
  PipeEnds toChild;
  PipeEnds fromChild;
  PipeEnds errorsFromChild;
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    startProgram(toChild.readEnd, fromChild.writeEnd, errorsFromChild.writeEnd, directory, options);
  }
  toChild.closeReadEnd();
  fromChild.closeWriteEnd();
  errorsFromChild.closeWriteEnd();
  ::signal(SIGPIPE, SIG_IGN);

  RunOutput run;
  std::size_t written = 0;
  if (input.empty()) toChild.closeWriteEnd();
  PipeEnds* const outputs[2] = {&fromChild, &errorsFromChild};
  std::string* const captures[2] = {&run.standardOutput, &run.standardError};
  // A closed end is -1, which poll passes over.
  while (fromChild.readEnd >= 0 || errorsFromChild.readEnd >= 0) {
    pollfd fds[3] = {{fromChild.readEnd, POLLIN, 0},
                     {errorsFromChild.readEnd, POLLIN, 0},
                     {toChild.writeEnd, POLLOUT, 0}};
    if (::poll(fds, 3, 20000) <= 0) break;  // a hung program fails its test, not the suite
    if ((fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(toChild.writeEnd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) toChild.closeWriteEnd();
    }
    for (int stream = 0; stream < 2; ++stream) {
      if ((fds[stream].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[stream].fd, buffer, sizeof buffer);
      if (n <= 0) {
        outputs[stream]->closeReadEnd();
      } else {
        captures[stream]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  toChild.closeWriteEnd();
  fromChild.closeReadEnd();
  errorsFromChild.closeReadEnd();
  // The output closes as the program exits; give it a moment, not forever.
  const std::optional<int> exited = waitForChild(child, std::chrono::milliseconds(5000));
  const int status = exited ? *exited : killChild(child);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

pid_t startWithKeyFile(const ScratchDirectory& directory) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int keys = ::open((directory.path() / "keys").c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(keys, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
    ::execl(TUNLIN_BINARY, TUNLIN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

RunOutput runProgram(std::string_view input) {
  const ScratchDirectory directory;
  return runProgram(input, directory);
}

RunOutput runCurve(const ScratchDirectory& directory, std::vector<std::string> arguments,
                   std::string_view input, RunOptions options) {
  options.program = TUNLIN_CURVE_BINARY;
  options.arguments = std::move(arguments);
  return runProgram(input, directory, options);
}

}  // namespace tunlin::e2e
