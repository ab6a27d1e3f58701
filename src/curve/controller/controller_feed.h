#pragma once

#include <poll.h>

#include <optional>
#include <string>
#include <vector>

#include "curve/controller/controller_session.h"

namespace tunlin::curve {

// The controller as following feeds it steps: each new step offered, the
// latest alone kept until the controller is ready for it; its I/O done when
// the follower's poll says so or a deadline comes.
class ControllerFeed {
 public:
  virtual ~ControllerFeed() = default;

  virtual void offer(MoveRequest step, ControllerTime now) = 0;
  // What to poll for: the port and its events, a descriptor of -1 while
  // there is none.
  virtual pollfd pollEntry() const = 0;
  virtual std::optional<ControllerTime> deadline() const = 0;
  // After a poll, with the port's events (none at a deadline).
  virtual void service(short events, ControllerTime now) = 0;
  // At a stop signal: nothing new is sent, a move under way is held, and
  // the hold waits a moment at most to leave.
  virtual void stop() = 0;
  // Messages for the user, one line each without its end, handed over once.
  virtual std::vector<std::string> takeMessages() = 0;
};

}  // namespace tunlin::curve
