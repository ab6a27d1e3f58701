#pragma once

#include <cstdint>
#include <string>

#include "faults/fault.h"

namespace tunlin {

enum class EndKind {
  normal,       // the program's own end, also the end of redirected input at a key poll
  fault,        // a numbered fault with its report
  interrupted,  // the break of a line entry
  signal,       // a signal from outside; re-raised once the console is handed back
};

// The file operation a fault came from: the file's name as the program gave
// it and the host's error. No error for a fault of another kind.
struct FaultCause {
  std::string fileName;
  int hostError = 0;
};

// Thrown by the ends of a run. It unwinds to the program's entry, where the
// ending steps run once (closing files, the key prompt, the exit status).
struct RunEnded {
  EndKind kind = EndKind::normal;
  std::uint16_t faultNumber = 0;
  int signalNumber = 0;
  FaultCause cause{};
};

[[noreturn]] void endRun();
[[noreturn]] void raiseFault(Fault fault);
[[noreturn]] void raiseFault(std::uint16_t faultNumber);
// A fault of a file operation, with its cause.
[[noreturn]] void raiseFault(Fault fault, FaultCause cause);
[[noreturn]] void endRunBySignal(int signalNumber);

// The exit status of an ended run: 0 for a normal end, the fault number for a
// fault, 130 for the break; a signal end re-raises the signal instead.
int exitStatusOf(const RunEnded& end);
inline constexpr int kBreakExitStatus = 130;

}  // namespace tunlin
