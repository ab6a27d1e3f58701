#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curve/controller/answer_lines.h"
#include "curve/controller/controller_session.h"
#include "curve/controller/grbl_answers.h"

namespace tunlin::curve {

inline constexpr std::string_view kHomeLine = "$H";

// The lines that set a GRBL controller up once it is awake: $H for --home;
// G21 G90, since a controller left in G20 or G91 would move in inches or by
// steps from where it is; G92 X{N} for --at-step where `setsPosition`.
std::vector<std::string> setupLines(const ProtocolSettings& settings, bool setsPosition);

// GRBL 1.1 as its interface document has it. Woken by a status query `?`
// (a byte, answered by a status report alone); then, the position known,
// set to millimetres and absolute positions (G21 G90) once; each line sent
// only after the last one's ok; the arrival polled by `?` at most five
// times a second until the state is Idle and the work position (WPos, or
// MPos - WCO; $G and $# where no report has given WCO) is the target. Lines
// in [...] and <...> answer nothing; error:N ends the session, ALARM:N and
// the banner of a reset too, with the position lost: nothing is sent after
// them but $H, where --home asks for it. $X is never sent.
class GrblSession : public ControllerSession {
 public:
  // Queries no more often than this.
  static constexpr std::chrono::milliseconds kQueryInterval{200};
  // How long the first query goes unanswered before it is sent again: the
  // controller may be starting (an Arduino's boot loader, after the port
  // was opened), which drops it.
  static constexpr std::chrono::milliseconds kWakeInterval{1000};
  // How long the controller may stand idle elsewhere than the target after
  // the move's last ok before the move has failed.
  static constexpr std::chrono::milliseconds kIdleElsewhere{1000};
  // A position this near the target is the target: GRBL reports three
  // decimals.
  static constexpr double kAtTarget = 0.01;

  GrblSession(ProtocolSettings settings, const SessionStart& start);

  void start(ControllerTime now) override;
  void received(std::string_view bytes, ControllerTime now) override;
  void timePassed(ControllerTime now) override;
  void move(MoveRequest request, ControllerTime now) override;
  void stop() override;
  std::optional<ControllerTime> deadline() const override;

 private:
  enum class Phase {
    waking,         // the first `?` sent
    waitingIdle,    // it was moving when woken
    setup,          // the set-up lines, each after the last one's ok
    locating,       // `?` for the work position
    askingSystem,   // $G
    askingOffsets,  // $#
    ready,
    locatingMove,  // `?` for where a move starts from
    sending,       // a move's lines, each after the last one's ok
    arriving,      // polling until Idle at the target
    done,
  };

  void answer(const std::string& line, ControllerTime now);
  void status(const GrblStatus& report, ControllerTime now);
  void woken(const GrblStatus& report, ControllerTime now);
  void ok(ControllerTime now);
  void located(const GrblStatus& report, ControllerTime now);
  void startMove(ControllerTime now);
  void arriving(const GrblStatus& report, ControllerTime now);

  void query(ControllerTime now);
  void send(std::string line, std::chrono::milliseconds limit, ControllerTime now);
  void nextSetupLine(ControllerTime now);
  void becomeReady();
  bool polling() const;
  std::optional<double> workPosition(const GrblStatus& report) const;
  void lose(std::string text);
  std::string stateText(const GrblStatus& report) const;

  SessionStart start_;
  Phase phase_ = Phase::waking;
  AnswerLines lines_;
  std::deque<std::string> setupLines_;
  std::deque<std::string> moveLines_;

  // The line awaiting its ok and its time limit.
  bool awaiting_ = false;
  std::chrono::milliseconds awaitLimit_{};
  ControllerTime answerDeadline_{};
  // The first status query not answered yet, and the last one sent.
  std::optional<ControllerTime> unansweredSince_;
  ControllerTime lastQuery_{};
  ControllerTime wakeAgain_{};
  // Of a move or of waiting for one to end; since when it stands idle away
  // from the target.
  ControllerTime moveDeadline_{};
  std::optional<ControllerTime> idleSince_;

  bool resetSeen_ = false;
  std::string resetText_;
  std::string alarmText_;
  // The work coordinate offset, as the last report with one gave it.
  std::optional<double> offset_;
  std::optional<double> machineX_;
  std::string coordinateSystem_ = "G54";
  std::optional<double> systemOffset_;
  std::optional<double> temporaryOffset_;  // G92's
};

}  // namespace tunlin::curve
