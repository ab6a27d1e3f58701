#pragma once

#include <cstdint>
#include <string_view>

namespace tunlin {

// The fault numbers the program can raise; each has its German message.
enum class Fault : std::uint16_t {
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  divisionByZero = 11,
  typeMismatch = 13,
  deviceFault = 25,
  badFileNameOrNumber = 52,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEnd = 62,
  badFileName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  mediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// The message of a fault number, in code page 437 bytes; numbers without a
// message give the text for an unprintable fault.
std::string_view faultMessage(std::uint16_t faultNumber);
inline std::string_view faultMessage(Fault fault) {
  return faultMessage(static_cast<std::uint16_t>(fault));
}

}  // namespace tunlin
