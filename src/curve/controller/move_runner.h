#pragma once

#include <unistd.h>

#include <string>

#include "curve/command/stop_signals.h"
#include "curve/controller/controller_session.h"
#include "curve/controller/controller_target.h"

namespace tunlin::curve {

struct MoveStreams {
  int output = STDOUT_FILENO;
  int messages = STDERR_FILENO;
  std::string messagePrefix = "tunlin-curve: ";
  // The messages go to a terminal: one status line there while the move
  // is awaited, rewritten in place and cleared at the end.
  bool statusLine = false;
  std::string ellipsis = "...";
};

// One move as the command line asks for it.
struct MoveJob {
  ControllerTarget target;
  int baud = 0;
  ProtocolSettings protocol;
  MoveRequest request;
};

// How a move ended: its exit status, and the stop signal that ended it, if
// one did (the caller ends the process by it, once what must be undone is).
struct MoveEnd {
  int status = 0;
  int signal = 0;
};

// Connects, moves to the request's step and waits until the controller has
// arrived (GRBL) or acknowledged it (a line controller), then prints the step
// on the output: status 0. A fault, a controller that stays silent or goes,
// ends it with a message naming the target and what it was last sent, status
// 1; so does SIGINT or SIGTERM, within a second, after a feed hold for a
// GRBL controller that was moving, naming the target step.
MoveEnd runMove(const MoveJob& job, StopSignals& stop, const MoveStreams& streams = {});

// The message of a cut overshoot: "the overshoot stops at step 0, the
// curve's end, 120 steps short".
std::string cutOvershootText(const MovePlan& plan);

}  // namespace tunlin::curve
