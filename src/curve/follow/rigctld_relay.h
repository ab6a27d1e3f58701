#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tunlin::curve {

// The longest line of a radio's answer: a longer one is a fault to say at
// once, not an answer to wait for.
inline constexpr std::size_t kLongestRadioLine = 4096;

// The lengths of the lines in a stream of bytes, taken in any pieces: pure,
// for the relay and its fuzz target.
class LineLengthWatch {
 public:
  // Takes the next bytes; false once a line has passed kLongestRadioLine
  // bytes without its line end, and ever after.
  bool take(std::string_view bytes);

 private:
  std::size_t lineLength_ = 0;
  bool overlong_ = false;
};

// rigctld's host and port in a NET rigctl port text as Hamlib reads it:
// "HOST:PORT", "[IPV6]:PORT", ":PORT" (this host), or a host (or an IPv6
// address) alone, on `defaultPort`.
struct HostPort {
  std::string host;
  std::string port;
};
HostPort hostPortOf(std::string_view text, std::string_view defaultPort);

// Between Hamlib's NET rigctl and rigctld, in the process that runs Hamlib:
// Hamlib connects to a port on the loopback that the relay listens on, and
// each byte passes through a thread of the relay's own, so that a line of
// rigctld's past kLongestRadioLine bytes is told (`overlong`, called once
// from that thread) while Hamlib still reads it. Made before the rig is
// opened; one connection relayed, for the one open of the process.
class RigctldRelay {
 public:
  // Listens on the loopback; throws std::system_error.
  explicit RigctldRelay(std::function<void()> overlong);
  ~RigctldRelay();
  RigctldRelay(const RigctldRelay&) = delete;
  RigctldRelay& operator=(const RigctldRelay&) = delete;

  // "127.0.0.1:PORT", for Hamlib's rig_pathname.
  std::string address() const;
  // Connects to rigctld, waiting at most `timeout` for each of its
  // addresses, then relays the next connection to the listening port to it.
  // Why there is no connection, if there is none ("Connection refused").
  std::optional<std::string> connect(const HostPort& rigctld, std::chrono::milliseconds timeout);

 private:
  void relay();

  std::function<void()> overlong_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};  // a byte ends the relaying thread
  // The two sides, closed only once the thread has ended, so that a send
  // blocked on a full side can be woken by shutting it down.
  int upstream_ = -1;
  std::atomic<int> hamlib_{-1};
  std::thread thread_;
};

}  // namespace tunlin::curve
