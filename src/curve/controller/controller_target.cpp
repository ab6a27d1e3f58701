/*
 * Turns the text of --controller into a serial path or a host and port, throwing a UsageError for
 * anything else. The first character settles the path case; otherwise the text is split at its
 * last colon and both halves are checked before the network fields are filled.
 */
#include "curve/controller/controller_target.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "curve/command/usage_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

[[noreturn]] void refuse(std::string_view text) {
  throw UsageError("--controller wants a serial port's path (/dev/ttyUSB0, ./port) or " +
                   std::string("HOST:PORT, not ") + quotedText(text));
}

bool isPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return false;
  }
  // Five digits at most, so the value is at most 99999 and fits an int; the range check below then
  // rejects 0 and 65536 upwards.
  int port = 0;
  std::from_chars(text.data(), text.data() + text.size(), port);
  return port >= 1 && port <= 65535;
}

}  // namespace

ControllerTarget controllerTargetOf(std::string_view text) {
  ControllerTarget target;
  target.text = std::string(text);
  if (text.starts_with('/') || text.starts_with('.')) {
    target.kind = ControllerTarget::Kind::serial;
    target.path = std::string(text);
    return target;
  }
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) refuse(text);
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  // "[::1]:23" gives the host "::1" and the port "23". Two different brackets mean at least two
  // characters, so the size below cannot wrap.
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    // An IPv6 address without brackets cannot tell its port.
    refuse(text);
  }
  if (host.empty() || !isPortNumber(port)) refuse(text);
  target.kind = ControllerTarget::Kind::network;
  target.host = std::string(host);
  target.port = std::string(port);
  return target;
}

}  // namespace tunlin::curve
