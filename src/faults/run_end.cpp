#include "faults/run_end.h"

#include <utility>

namespace tunlin {
void endRun() {
  throw RunEnded{EndKind::normal, 0, 0};
}

void raiseFault(Fault fault) {
  raiseFault(static_cast<std::uint16_t>(fault));
}

void raiseFault(std::uint16_t faultNumber) {
  throw RunEnded{EndKind::fault, faultNumber, 0};
}

void raiseFault(Fault fault, FaultCause cause) {
  throw RunEnded{EndKind::fault, static_cast<std::uint16_t>(fault), 0, std::move(cause)};
}

void endRunBySignal(int signalNumber) {
  throw RunEnded{EndKind::signal, 0, signalNumber};
}

int exitStatusOf(const RunEnded& end) {
  switch (end.kind) {
    case EndKind::normal:
      return 0;
    case EndKind::fault:
      return end.faultNumber;
    case EndKind::interrupted:
      return kBreakExitStatus;
    case EndKind::signal:
      return 128 + end.signalNumber;
  }
  return 0;
}

}  // namespace tunlin
