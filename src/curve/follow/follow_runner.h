#pragma once

#include <unistd.h>

#include <string>

#include "curve/command/step_format.h"
#include "curve/command/stop_signals.h"
#include "curve/controller/controller_feed.h"
#include "curve/follow/follow_loop.h"
#include "curve/follow/frequency_source.h"

namespace tunlin::curve {

struct FollowStreams {
  // -1: the steps go to the controller alone.
  int steps = STDOUT_FILENO;
  int messages = STDERR_FILENO;
  // Put before every message line.
  std::string messagePrefix = "tunlin-curve: ";
};

// Follows the radio until a stop signal or a failed write of a step line:
// polls `radio`, writes what `loop` answers (each step line, as `format`
// makes it, with one write, so it leaves at once), and sleeps the pause the loop asks for, waking
// at once for a stop signal, also from a write that waits on a stalled reader. Returns the exit
// status: 0 when stopped by a signal, 1 when the step output failed (a message says why). Messages
// that cannot be written are dropped, as there is nowhere left to report them. Have a
// BrokenPipeAsError in force, or a reader gone from a pipe ends the process instead.
// With a `controller`, each step is offered to it as well, its I/O done while the runner
// waits between polls, and its messages written with the radio's; a stop holds a move under
// way.
int runFollow(FrequencySource& radio, FollowLoop& loop, StopSignals& stop,
              const FollowStreams& streams = {}, const StepFormat& format = {},
              ControllerFeed* controller = nullptr);

}  // namespace tunlin::curve
