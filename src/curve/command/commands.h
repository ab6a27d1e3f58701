#pragma once

#include "curve/command/command_line.h"

namespace tunlin::curve {

// The commands but follow, each carried out; each returns the exit status.
// Faults the user must see are thrown: CurveError (status 1) and UsageError
// (status 2).
int runFit(const CommandLine& line);
int runCompare(const CommandLine& line);
int runStep(const CommandLine& line);
int runFreq(const CommandLine& line);
int runPlot(const CommandLine& line);
int runSweep(const CommandLine& line);
int runHelp(const CommandLine& line);
int runVersion();

}  // namespace tunlin::curve
