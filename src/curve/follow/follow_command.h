#pragma once

#include "curve/command/command_line.h"

namespace tunlin::curve {

// tunlin-curve follow: the step for the radio's frequency, live, until
// SIGINT or SIGTERM (status 0); or --list-rigs. Returns the exit status;
// faults the user must see are thrown as by the other commands.
int runFollowCommand(const CommandLine& line);

}  // namespace tunlin::curve
