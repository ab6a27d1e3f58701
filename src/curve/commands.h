#pragma once

#include "curve/command_line.h"

namespace tunlin::curve {

// Carries out one command; returns the exit status. Faults the user must see
// are thrown: CurveError (status 1) and UsageError (status 2).
int runCommand(const CommandLine& line);

// The text of --help.
std::string helpText();

}  // namespace tunlin::curve
