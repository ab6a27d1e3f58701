#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "curve/controller/controller_feed.h"
#include "curve/controller/controller_link.h"
#include "curve/controller/controller_options.h"

namespace tunlin::curve {

// The controller follow sends its steps to. It connects at once and sends
// a step when the controller is ready: each new one replaces the one that
// waits, so that no backlog builds while a move is slow. A fault, a silent
// controller, a hang-up or a port that cannot be opened is reported once,
// the connection made anew after a pause that doubles up to 5 s, and the
// step that waits (or the one whose move failed) sent when it answers again.
// A reset or an alarm leaves the position unknown for the rest of the run:
// nothing more is sent, unless --home homes it at the next connection.
class ControllerFollower : public ControllerFeed {
 public:
  static constexpr std::chrono::milliseconds kFirstRetryPause{500};
  static constexpr std::chrono::milliseconds kLongestRetryPause{5000};
  static constexpr std::chrono::milliseconds kHoldLimit{500};

  // Connects at once; a port that cannot be opened is told by the first
  // messages.
  ControllerFollower(ControllerOptions options, ControllerTime now);

  void offer(MoveRequest step, ControllerTime now) override;
  pollfd pollEntry() const override;
  std::optional<ControllerTime> deadline() const override;
  void service(short events, ControllerTime now) override;
  void stop() override;
  std::vector<std::string> takeMessages() override;

 private:
  void connect(ControllerTime now);
  void afterService(ControllerTime now);
  void failed(const std::string& reason, ControllerTime now);
  void sendWaiting(ControllerTime now);
  std::string lastSentText() const;

  ControllerOptions options_;
  std::string name_;  // "the controller at TARGET"
  std::optional<ControllerLink> link_;
  std::optional<MoveRequest> waiting_;
  std::optional<MoveRequest> inFlight_;  // sent, not arrived yet
  std::optional<ControllerTime> retryAt_;
  int failures_ = 0;
  bool everReady_ = false;
  bool first_ = true;
  bool positionLost_ = false;
  bool givenUp_ = false;  // the position is lost and nothing may find it
  bool cutTold_ = false;
  std::vector<std::string> messages_;
};

}  // namespace tunlin::curve
