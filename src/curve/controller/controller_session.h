#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curve/command/step_format.h"
#include "curve/controller/approach.h"

namespace tunlin::curve {

using ControllerClock = std::chrono::steady_clock;
using ControllerTime = ControllerClock::time_point;

enum class ControllerProtocol { grbl, line };

// How the controller is spoken to, as the command line says.
struct ProtocolSettings {
  ControllerProtocol protocol = ControllerProtocol::grbl;
  // A move's line: {step} its step, {khz} the frequency the move is for.
  StepFormat command = defaultCommand(ControllerProtocol::grbl);
  std::chrono::milliseconds answerTimeout{10'000};
  std::chrono::milliseconds moveTimeout{120'000};
  bool home = false;                   // $H first
  std::optional<std::int64_t> atStep;  // where the capacitor stands
  Approach approach;
  StepRange range;  // no step outside it is sent

  // "G0 X{step}" for GRBL, "{step}" for a line controller.
  static StepFormat defaultCommand(ControllerProtocol protocol);
};

// What a session starts from: what the sessions before it in the run left.
struct SessionStart {
  // The first of the run, to which --at-step applies.
  bool first = true;
  // A reset or an alarm seen, and the position not found again since.
  bool positionLost = false;
};

// A step to go to and the frequency it is for.
struct MoveRequest {
  std::int64_t step = 0;
  double kHz = 0.0;
};

// Why a session ended: text to follow "the controller at TARGET ".
struct ControllerFault {
  enum class Kind {
    silent,    // no answer in time
    refused,   // error:N, or a line controller's error
    lost,      // a reset or an alarm: the position is unknown
    state,     // a state it cannot be moved in (Hold, Door, Sleep, Check)
    notThere,  // did not arrive at the target
  };
  Kind kind = Kind::silent;
  std::string text;
};

// One connection's conversation with a controller, pure: bytes and the time
// in, the bytes to send, the state, the position and a fault out. It keeps
// no clock and does no I/O; the caller passes the time at each call and
// calls timePassed at the deadline.
class ControllerSession {
 public:
  enum class State {
    starting,  // waking it and setting it up
    ready,     // idle, its position known where it can be
    moving,
    failed,   // see fault(); a new session may try again
    stopped,  // by stop(): nothing more is sent
  };

  explicit ControllerSession(ProtocolSettings settings) : settings_(std::move(settings)) {}
  virtual ~ControllerSession() = default;
  ControllerSession(const ControllerSession&) = delete;
  ControllerSession& operator=(const ControllerSession&) = delete;

  virtual void start(ControllerTime now) = 0;
  virtual void received(std::string_view bytes, ControllerTime now) = 0;
  virtual void timePassed(ControllerTime now) = 0;
  // Only when ready: the move planned from the position, each step within
  // the range, the target last.
  virtual void move(MoveRequest request, ControllerTime now) = 0;
  // Nothing new is sent; a GRBL controller moving gets a feed hold.
  virtual void stop() = 0;
  // When timePassed is due; none while only an answer with no time limit
  // is awaited.
  virtual std::optional<ControllerTime> deadline() const = 0;

  State state() const { return state_; }
  const std::optional<ControllerFault>& fault() const { return fault_; }
  // The work position, where it is known.
  std::optional<double> position() const { return position_; }
  // For the next session: whether the position was lost.
  bool positionLost() const { return positionLost_; }
  // The last line sent, without its line end, for messages.
  const std::string& lastSent() const { return lastSent_; }
  // The target of the move under way or the last one.
  std::optional<MoveRequest> target() const { return target_; }
  // The plan of the last move.
  const MovePlan& plan() const { return plan_; }
  // The bytes to send, handed over once.
  std::string takeOutput() { return std::exchange(output_, {}); }

 protected:
  void sendLine(std::string line);
  void fail(ControllerFault::Kind kind, std::string text);
  std::string moveLine(std::int64_t step) const;

  ProtocolSettings settings_;
  State state_ = State::starting;
  std::optional<ControllerFault> fault_;
  std::optional<double> position_;
  bool positionLost_ = false;
  std::string lastSent_;
  std::optional<MoveRequest> target_;
  MovePlan plan_;
  std::string output_;
};

// A session of the protocol the settings name.
std::unique_ptr<ControllerSession> makeSession(const ProtocolSettings& settings,
                                               const SessionStart& start);

// The lines a session sends to move to `request` from `from` where nothing
// else is known, the set-up of a GRBL controller first (--home, G21 G90,
// --at-step): what --dry-run shows. The status queries are no lines.
std::vector<std::string> linesOfAMove(const ProtocolSettings& settings, MoveRequest request);

}  // namespace tunlin::curve
