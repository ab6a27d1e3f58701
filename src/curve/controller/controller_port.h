#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "curve/controller/controller_target.h"

namespace tunlin::curve {

inline constexpr int kDefaultControllerSpeed = 115200;

// Whether termios knows the speed, in baud.
bool isSerialSpeed(int baud);

// The port cannot be opened or set up; the message is complete
// ("cannot open /dev/ttyUSB0: No such file or directory").
class ControllerPortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open connection to the controller, its descriptor non-blocking and
// closed when it goes.
// A serial port: locked for the run (flock, and TIOCEXCL, which keeps out
// other opens but root's), raw, 8N1, no flow control, at `baud`, without
// HUPCL so that closing it does not reset an Arduino, its input from before
// dropped. A network port: a TCP connection begun, which `connecting` says
// until the descriptor is writable and finishConnect has been asked.
class ControllerPort {
 public:
  // Throws ControllerPortError.
  static ControllerPort open(const ControllerTarget& target, int baud);

  ControllerPort(ControllerPort&& other) noexcept;
  ControllerPort& operator=(ControllerPort&& other) noexcept;
  ~ControllerPort();

  int descriptor() const { return descriptor_; }
  bool isSocket() const { return socket_; }
  bool connecting() const { return connecting_; }
  // Once writable: nothing, or why the connection failed, to follow "the
  // controller at TARGET ".
  std::optional<std::string> finishConnect();

 private:
  ControllerPort(int descriptor, bool socket, bool connecting);

  int descriptor_ = -1;
  bool socket_ = false;
  bool connecting_ = false;
};

}  // namespace tunlin::curve
