#pragma once

#include <string>
#include <string_view>

namespace tunlin::curve {

// Where the controller is: a serial port by its path, or a TCP port.
struct ControllerTarget {
  enum class Kind { serial, network };
  Kind kind = Kind::serial;
  std::string path;  // serial
  std::string host;  // network, without the brackets of an IPv6 address
  std::string port;  // network: a number from 1 to 65535
  // As the user gave it, for messages.
  std::string text;
};

// --controller's TARGET: a text that starts with "/" or "." is a path (also
// /dev/serial/by-path/... names, which hold colons); any other HOST:PORT,
// the port after the last colon ([ADDRESS]:PORT for IPv6). A UsageError
// otherwise.
ControllerTarget controllerTargetOf(std::string_view text);

}  // namespace tunlin::curve
