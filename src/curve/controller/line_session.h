#pragma once

#include <cstdint>
#include <deque>

#include "curve/controller/answer_lines.h"
#include "curve/controller/controller_session.h"

namespace tunlin::curve {

// A controller that reads a line and answers it with one line: "ok" in any
// case when done, anything else an error. Each line waits for its answer up
// to the move timeout, as such a controller answers when it has arrived.
// Nothing is sent before the first move; the position is the last step
// acknowledged (or --at-step's), unknown after a fault.
class LineSession : public ControllerSession {
 public:
  LineSession(ProtocolSettings settings, const SessionStart& start);

  void start(ControllerTime now) override;
  void received(std::string_view bytes, ControllerTime now) override;
  void timePassed(ControllerTime now) override;
  void move(MoveRequest request, ControllerTime now) override;
  void stop() override;
  std::optional<ControllerTime> deadline() const override;

 private:
  void sendNext(ControllerTime now);

  AnswerLines lines_;
  std::deque<std::int64_t> steps_;  // of the move, the next to send first
  std::int64_t sentStep_ = 0;
  bool awaiting_ = false;
  ControllerTime answerDeadline_{};
};

}  // namespace tunlin::curve
