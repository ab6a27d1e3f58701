#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback_port.h"
#include "support/pipe_ends.h"

namespace tunlin::curve::testing {

// Starts `argv` (found on PATH) with its standard output and standard error
// on the given descriptors, -1 for /dev/null.
pid_t spawn(const std::vector<std::string>& argv, int standardOutput = -1, int standardError = -1);

using tunlin::testing::freeLoopbackPort;
using tunlin::testing::killChild;
using tunlin::testing::PipeEnds;
using tunlin::testing::waitForChild;

// Whether this process, or one it started, has a TCP connection to `port` on
// the loopback.
bool connectedTo(int port);
// The local ports of those TCP connections to `port`: a connection made anew
// has another one.
std::vector<int> localPortsConnectedTo(int port);

// Hamlib's dummy radio behind a rigctld on the loopback, on a port of its
// own, ended when it goes. The dummy starts at 145 MHz, again after every
// restart.
class Rigctld {
 public:
  Rigctld();
  ~Rigctld();
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  void start();
  void stop();
  // SIGSTOP and SIGCONT: a daemon that keeps its connections but answers
  // nothing, as a hung one.
  void freeze() const;
  void thaw() const;
  // As `rigctl -m 2 -r ADDRESS F HZ`; throws unless it succeeded.
  void setFrequency(long hz) const;
  // "127.0.0.1:PORT"
  std::string address() const;
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

// Whole lines from a descriptor, with a time limit for each.
class LineReader {
 public:
  explicit LineReader(int descriptor) : descriptor_(descriptor) {}
  // The next line without its line end, or nothing if none came in time or
  // the writer closed the stream.
  std::optional<std::string> next(std::chrono::milliseconds limit);
  // The next of tunlin-curve's messages, one it wrapped at 80 columns joined
  // back into one line: its lines after the first are indented two blanks.
  std::optional<std::string> nextMessage(std::chrono::milliseconds limit);

 private:
  // Takes what has come, without waiting.
  void takeWaiting();

  int descriptor_;
  std::string buffer_;
};

}  // namespace tunlin::curve::testing
