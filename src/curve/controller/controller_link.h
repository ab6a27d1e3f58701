#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "curve/controller/controller_port.h"
#include "curve/controller/controller_session.h"

namespace tunlin::curve {

// One connection to the controller with its session: what the session
// sends written as the port takes it, what comes passed to it, the time
// passed at its deadlines. A hang-up, the peer closing, a read or write
// error (a pulled USB cable) or a connection not made within the answer
// timeout breaks the link, with the reason; the session hears no more.
class ControllerLink {
 public:
  ControllerLink(ControllerPort port, std::unique_ptr<ControllerSession> session,
                 std::chrono::milliseconds connectTimeout, ControllerTime now);

  // What to poll for.
  pollfd pollEntry() const;
  std::optional<ControllerTime> deadline() const;
  // After a poll, with its events for the port (none at a deadline).
  void service(short events, ControllerTime now);
  // Waits up to `limit` for what is left to send to leave, as after stop().
  void flush(std::chrono::milliseconds limit);

  ControllerSession& session() { return *session_; }
  const ControllerSession& session() const { return *session_; }
  // Why the link broke, to follow "the controller at TARGET ".
  const std::optional<std::string>& broken() const { return broken_; }

 private:
  void readWhatCame(ControllerTime now);
  void writeWhatWaits();
  void breakWith(std::string reason);

  ControllerPort port_;
  std::unique_ptr<ControllerSession> session_;
  ControllerTime connectDeadline_;
  std::chrono::milliseconds connectTimeout_;
  std::string output_;
  std::optional<std::string> broken_;
};

}  // namespace tunlin::curve
