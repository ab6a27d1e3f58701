#pragma once

#include "faults/run_end.h"

namespace tunlin {

class Console;

struct RunResult {
  RunEnded end;  // how the run ended in the end, after its ending steps
  int exitStatus = 0;
};

// The whole run: pi, the parameter dialog, the calculation, the summary, the
// table, the curve file and the end. However the run ends, it unwinds to
// here and the ending steps run once.
RunResult runSequence(Console& console);

}  // namespace tunlin
