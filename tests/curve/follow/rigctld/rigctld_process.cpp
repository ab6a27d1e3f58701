#include "curve/follow/rigctld/rigctld_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tunlin::curve::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv, int standardOutput, int standardError) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (standardOutput >= 0) {
    posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (standardError >= 0) {
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child starts with no signal blocked, whatever the spawning thread has.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t child = -1;
  const int error =
      ::posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  return child;
}

namespace {

// One row of /proc/net/tcp: "sl local rem st ... inode ...", the addresses
// as hex ADDRESS:PORT.
struct TcpRow {
  int localPort = 0;
  int remotePort = 0;
  std::string state;  // 01 established, 0A listening
  std::string inode;
};

std::vector<TcpRow> tcpRows() {
  std::vector<TcpRow> rows;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, queues, timer, retransmits, uid, timeout;
    TcpRow row;
    fields >> slot >> local >> remote >> row.state >> queues >> timer >> retransmits >> uid >>
        timeout >> row.inode;
    row.localPort = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    row.remotePort = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
    rows.push_back(row);
  }
  return rows;
}

// Seen in the kernel's table rather than by connecting: rigctld 4.5 may drop
// a connection that comes right after another one closed ("fdopen ... Bad
// file descriptor"), and a probe would be that other one.
bool listening(int port) {
  return std::ranges::any_of(
      tcpRows(), [port](const TcpRow& row) { return row.localPort == port && row.state == "0A"; });
}

}  // namespace

namespace {

// This process and those it started, and theirs: Hamlib talks to the radio
// from a child process of the follower.
std::set<pid_t> processTree() {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  std::set<pid_t> tree = {::getpid()};
  for (bool grown = true; grown;) {
    grown = false;
    for (const auto& [pid, parent] : parents) {
      if (tree.contains(parent) && tree.insert(pid).second) grown = true;
    }
  }
  return tree;
}

}  // namespace

std::vector<int> localPortsConnectedTo(int port) {
  std::set<std::string> ownSockets;
  for (const pid_t pid : processTree()) {
    std::error_code error;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (target.starts_with("socket:[")) ownSockets.insert(target.substr(8, target.size() - 9));
    }
  }
  std::vector<int> ports;
  for (const TcpRow& row : tcpRows()) {
    if (row.remotePort == port && row.state == "01" && ownSockets.contains(row.inode)) {
      ports.push_back(row.localPort);
    }
  }
  return ports;
}

bool connectedTo(int port) {
  return !localPortsConnectedTo(port).empty();
}

Rigctld::Rigctld() : port_(freeLoopbackPort()) {
  start();
}

Rigctld::~Rigctld() {
  stop();
}

void Rigctld::start() {
  for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
    pid_ = spawn({"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)});
    const auto end = Clock::now() + 5s;
    while (!listening(port_)) {
      // A daemon that could not have the port ends; try again.
      if (waitForChild(pid_, 0ms)) {
        pid_ = -1;
        break;
      }
      if (Clock::now() > end) {
        stop();
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  if (pid_ < 0) throw std::runtime_error("rigctld did not start on port " + std::to_string(port_));
}

void Rigctld::stop() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  if (!waitForChild(pid_, 5s)) killChild(pid_);
  pid_ = -1;
}

void Rigctld::freeze() const {
  ::kill(pid_, SIGSTOP);
}

void Rigctld::thaw() const {
  ::kill(pid_, SIGCONT);
}

void Rigctld::setFrequency(long hz) const {
  // A second and third try for rigctld dropping a connection that came just
  // as another one closed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const pid_t rigctl = spawn({"rigctl", "-m", "2", "-r", address(), "F", std::to_string(hz)});
    const std::optional<int> status = waitForChild(rigctl, 5s);
    if (!status) killChild(rigctl);
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return;
  }
  throw std::runtime_error("rigctl could not set " + std::to_string(hz) + " Hz");
}

std::string Rigctld::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void LineReader::takeWaiting() {
  pollfd readable{descriptor_, POLLIN, 0};
  if (::poll(&readable, 1, 0) <= 0) return;
  char bytes[512];
  const ssize_t n = ::read(descriptor_, bytes, sizeof bytes);
  if (n > 0) buffer_.append(bytes, static_cast<std::size_t>(n));
}

std::optional<std::string> LineReader::nextMessage(std::chrono::milliseconds limit) {
  std::optional<std::string> message = next(limit);
  if (!message) return message;
  // A message comes in one write, so the lines it goes on with are here.
  takeWaiting();
  while (buffer_.starts_with("  ") && buffer_.find('\n') != std::string::npos) {
    const std::size_t lineEnd = buffer_.find('\n');
    *message += " " + buffer_.substr(2, lineEnd - 2);
    buffer_.erase(0, lineEnd + 1);
    takeWaiting();
  }
  return message;
}

std::optional<std::string> LineReader::next(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (const std::size_t lineEnd = buffer_.find('\n'); lineEnd != std::string::npos) {
      std::string line = buffer_.substr(0, lineEnd);
      buffer_.erase(0, lineEnd + 1);
      return line;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    pollfd readable{descriptor_, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0) {
      if (left.count() <= 0) return std::nullopt;
      continue;
    }
    char bytes[512];
    const ssize_t n = ::read(descriptor_, bytes, sizeof bytes);
    if (n <= 0) return std::nullopt;
    buffer_.append(bytes, static_cast<std::size_t>(n));
  }
}

}  // namespace tunlin::curve::testing
