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

enum class EndKind {
  normal,       // the program's own end, also the end of redirected input at a key poll
  fault,        // a numbered fault with its report
  interrupted,  // the break of a line entry
  signal,       // a signal from outside; re-raised once the console is handed back
};

// Thrown by the ends of a run. It unwinds to the program's entry, where the
// ending steps run once (closing files, the key prompt, the exit status).
struct RunEnded {
  EndKind kind = EndKind::normal;
  std::uint16_t faultNumber = 0;
  int signalNumber = 0;
};

[[noreturn]] void endRun();
[[noreturn]] void raiseFault(Fault fault);
[[noreturn]] void raiseFault(std::uint16_t faultNumber);
[[noreturn]] void endRunBySignal(int signalNumber);

// The exit status of an ended run: 0 for a normal end, the fault number for a
// fault, 130 for the break; a signal end re-raises the signal instead.
int exitStatusOf(const RunEnded& end);
inline constexpr int kBreakExitStatus = 130;

}  // namespace tunlin
