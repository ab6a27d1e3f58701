#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace tunlin::curve::testing {

// Far below the timeout the tests give Hamlib: a trickling line is not
// timed out byte by byte, even where a busy machine holds the server back
// a while.
inline constexpr std::chrono::milliseconds kTrickleGap{20};

// A server on the loopback in the place of rigctld, or in front of a real
// one, whose answer never ends: a thread of the test's own, serving one
// connection at a time until its peer goes.
class HostileRigctld {
 public:
  enum class Answer {
    // Digits, as fast as they go, from the first byte of each connection on:
    // no rigctld behind it.
    digitsFromTheFirstByte,
    // rigctld's own answers, until the frequency is asked for (Hamlib asks
    // in its open): then one line of digits that never ends.
    endlessFrequencyLine,
    // The same, but the digits trickle, one every kTrickleGap: no wait for a
    // byte times out, and the line takes for ever.
    tricklingFrequencyLine,
  };

  // `rigctldAddress` is the real rigctld's "127.0.0.1:PORT", for the
  // answers that come before the frequency; throws std::runtime_error where
  // it does not answer.
  explicit HostileRigctld(Answer answer, std::optional<std::string> rigctldAddress = {});
  ~HostileRigctld();
  HostileRigctld(const HostileRigctld&) = delete;
  HostileRigctld& operator=(const HostileRigctld&) = delete;

  // "127.0.0.1:PORT"
  std::string address() const;
  // The connections it has taken so far.
  int connections() const { return connections_.load(); }

 private:
  void serve();
  void serveOne(int client);

  Answer answer_;
  // One connection to the real rigctld for every client in turn: rigctld
  // 4.5 may drop a connection that comes right after another one closed.
  int rigctld_ = -1;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace tunlin::curve::testing
