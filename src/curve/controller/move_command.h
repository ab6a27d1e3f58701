#pragma once

#include "curve/command/command_line.h"

namespace tunlin::curve {

// tunlin-curve move: the step for a frequency, looked up as step does, sent
// to the controller and waited for; or with --dry-run the lines it would
// send. Returns the exit status; faults the user must see are thrown as by
// the other commands. A stop signal during the move ends the process by
// that signal, once the controller was told.
int runMoveCommand(const CommandLine& line);

}  // namespace tunlin::curve
