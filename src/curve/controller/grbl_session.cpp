/*
 * Runs the conversation with a GRBL controller as a state machine held in `phase_`. Received bytes
 * become lines, answer() sorts them, and status reports and oks go to status() and ok(), which do
 * most of the phase changes. Two waits can run side by side: one sent line awaiting its ok, and a
 * status query awaiting a report. Set-up leads from waking to ready; each move then locates its
 * start, sends its lines and polls for arrival. The caller calls start() first, takes the output
 * after each call, and calls timePassed() when deadline() falls due.
 */
#include "curve/controller/grbl_session.h"

#include <array>
#include <cmath>

#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

// These states are waited out under the move deadline instead of failing the session.
bool movingState(const std::string& state) {
  return state == "Run" || state == "Jog" || state == "Home";
}

struct StateAdvice {
  std::string_view state;
  std::string_view advice;
};

// The states a move cannot start in, and what the user does about each.
constexpr std::array<StateAdvice, 4> kStateAdvice{{
    {"Hold", "resume it (~) or reset it (Ctrl-X) first"},
    {"Door", "close its door and resume it (~) first"},
    {"Sleep", "reset it (Ctrl-X) first"},
    {"Check", "end its check mode ($C) first"},
}};

// A state without an entry in the table still gets usable advice from the last line.
std::string adviceFor(const std::string& state) {
  for (const StateAdvice& entry : kStateAdvice) {
    if (entry.state == state) return std::string(entry.advice);
  }
  return "bring it to Idle first";
}

// Rounds to three decimals for messages: 12.3456 becomes 12.346.
std::string positionText(double position) {
  return numberText(std::round(position * 1000) / 1000);
}

}  // namespace

GrblSession::GrblSession(ProtocolSettings settings, const SessionStart& start)
    : ControllerSession(std::move(settings)), start_(start) {
  // Carried over from the session before, so that woken() refuses to go on until homing or G92
  // settles the position.
  positionLost_ = start.positionLost;
}

void GrblSession::start(ControllerTime now) {
  phase_ = Phase::waking;
  query(now);
  wakeAgain_ = now + kWakeInterval;
}

// Writes the byte directly instead of through sendLine(): a query has no line end, gets no ok, and
// must not replace lastSent_, which faults quote and ok() compares. `unansweredSince_` keeps the
// time of the first unanswered query, so repeating the query does not put off the timeout.
void GrblSession::query(ControllerTime now) {
  output_ += '?';
  lastQuery_ = now;
  if (!unansweredSince_) unansweredSince_ = now;
}

// There is a single `awaiting_` flag and a single deadline, so this may be called only when no
// earlier line still awaits its ok. The limit is kept for the timeout message.
void GrblSession::send(std::string line, std::chrono::milliseconds limit, ControllerTime now) {
  sendLine(std::move(line));
  awaiting_ = true;
  awaitLimit_ = limit;
  answerDeadline_ = now + limit;
}

void GrblSession::received(std::string_view bytes, ControllerTime now) {
  for (const std::string& line : lines_.feed(bytes)) {
    // Checked for each line, since one chunk can hold several and an earlier one may have ended
    // the session.
    if (state_ == State::failed || state_ == State::stopped) return;
    answer(line, now);
  }
}

void GrblSession::answer(const std::string& line, ControllerTime now) {
  const GrblAnswer answer = readGrblAnswer(line);
  using Kind = GrblAnswer::Kind;
  switch (answer.kind) {
    case Kind::banner:
      if (phase_ == Phase::waking) {
        // Starting up, perhaps because the port was opened: the query
        // before it is lost.
        resetSeen_ = true;
        resetText_ = line;
        // Cleared so that query() starts the answer timeout afresh from the banner.
        unansweredSince_.reset();
        query(now);
        wakeAgain_ = now + kWakeInterval;
        return;
      }
      lose("was reset (" + quotedText(line) +
           "): its position is unknown, so nothing more is sent; --home homes it first");
      return;
    case Kind::alarm:
      if (phase_ == Phase::waking || phase_ == Phase::waitingIdle) {
        alarmText_ = line;  // its status report says Alarm too
        return;
      }
      lose("raised an alarm (" + quotedText(line) +
           "): its position is unknown, so nothing more is sent; --home homes it first");
      return;
    case Kind::error:
      // One from before this session answers nothing of it.
      if (!awaiting_) return;
      awaiting_ = false;
      fail(ControllerFault::Kind::refused,
           "answered " + quotedText(line) + " to " + quotedText(lastSent_));
      return;
    case Kind::ok:
      if (!awaiting_) return;
      // Cleared before ok() is called, because ok() may send the next line and set it again.
      awaiting_ = false;
      ok(now);
      return;
    case Kind::status:
      status(answer.status, now);
      return;
    case Kind::feedback:
      // Only values are collected here; the step to the next phase waits for the ok that follows.
      if (phase_ == Phase::askingSystem) {
        if (std::optional<std::string> system = activeCoordinateSystem(line)) {
          coordinateSystem_ = *system;
        }
      } else if (phase_ == Phase::askingOffsets) {
        if (std::optional<double> x = offsetX(line, coordinateSystem_)) systemOffset_ = x;
        if (std::optional<double> x = offsetX(line, "G92")) temporaryOffset_ = x;
      }
      return;
    case Kind::blank:
    case Kind::other:
      return;
  }
}

// Prefers WPos, then MPos less the offset, taking this report's WCO before the remembered one.
// MPos 12 with WCO 2 gives 10; MPos with no offset known gives nothing.
std::optional<double> GrblSession::workPosition(const GrblStatus& report) const {
  if (report.workX) return report.workX;
  const std::optional<double> offset = report.offsetX ? report.offsetX : offset_;
  if (report.machineX && offset) return *report.machineX - *offset;
  return std::nullopt;
}

std::string GrblSession::stateText(const GrblStatus& report) const {
  std::string text = report.state;
  if (report.subState) text += ':' + std::to_string(*report.subState);
  return text;
}

void GrblSession::status(const GrblStatus& report, ControllerTime now) {
  // Any report counts as the answer, even when several queries are outstanding.
  unansweredSince_.reset();
  if (report.offsetX) offset_ = report.offsetX;
  if (report.machineX) machineX_ = report.machineX;
  // A report that gives no work position leaves the last known one in place.
  if (const std::optional<double> work = workPosition(report)) position_ = work;
  // While waking or waiting for idle, an alarm is left to woken(), since --home can still recover
  // from it.
  if (report.state == "Alarm" && phase_ != Phase::waking && phase_ != Phase::waitingIdle) {
    lose("is in alarm" +
         (alarmText_.empty() ? std::string() : " (" + quotedText(alarmText_) + ")") +
         ": its position is unknown, so nothing more is sent; --home homes it first");
    return;
  }
  switch (phase_) {
    case Phase::waking:
    case Phase::waitingIdle:
      woken(report, now);
      return;
    case Phase::locating:
      located(report, now);
      return;
    case Phase::locatingMove:
      if (movingState(report.state)) return;  // another's move ends first
      if (report.state != "Idle") {
        fail(ControllerFault::Kind::state,
             "is in the state " + quotedText(stateText(report)) +
                 ", in which it is not moved: " + adviceFor(report.state));
        return;
      }
      startMove(now);
      return;
    case Phase::arriving:
      arriving(report, now);
      return;
    // The values stored above are all these phases take from a report; an ok or a call to move()
    // takes them further.
    case Phase::setup:
    case Phase::askingSystem:
    case Phase::askingOffsets:
    case Phase::ready:
    case Phase::sending:
    case Phase::done:
      return;
  }
}

// Decides from the first reports whether set-up may begin. An alarm ends the session unless --home
// is set, motion is waited out, and any other state but Idle is a fault. An alarm with --home
// falls through to the set-up lines, of which $H is the first.
void GrblSession::woken(const GrblStatus& report, ControllerTime now) {
  if (report.state == "Alarm") {
    positionLost_ = true;
    if (!settings_.home) {
      lose("is in alarm" +
           (alarmText_.empty() ? std::string() : " (" + quotedText(alarmText_) + ")") +
           ": its position is unknown, so nothing is sent; --home homes it (tunlin-curve "
           "never unlocks it with $X)");
      return;
    }
  } else if (movingState(report.state)) {
    // The deadline is set only on entering waitingIdle; setting it at each report would keep
    // pushing it back.
    if (phase_ == Phase::waking) {
      phase_ = Phase::waitingIdle;
      moveDeadline_ = now + settings_.moveTimeout;
    }
    return;
  } else if (report.state != "Idle") {
    fail(ControllerFault::Kind::state,
         "is in the state " + quotedText(stateText(report)) +
             ", in which it is not moved: " + adviceFor(report.state));
    return;
  }
  if (resetSeen_) positionLost_ = true;
  // atStep describes where things stood when the run began, so a later session uses it only after
  // homing. With atStep 120, no --home and the position lost, a first session sends G92 X120,
  // while a second one ends below.
  const bool setsPosition = settings_.atStep && (start_.first || settings_.home);
  if (positionLost_ && !settings_.home && !setsPosition) {
    if (resetSeen_) {
      lose("was reset (" + quotedText(resetText_) +
           "): its position is unknown, so nothing is sent; --home homes it first, --at-step N "
           "says where it stands");
    } else {
      lose("lost its position to a reset or an alarm: nothing is sent; --home homes it first");
    }
    return;
  }
  const std::vector<std::string> lines = setupLines(settings_, setsPosition);
  setupLines_.assign(lines.begin(), lines.end());
  phase_ = Phase::setup;
  nextSetupLine(now);
}

// Sends one line per call; ok() calls it again until the queue is empty, and then a query asks for
// the position.
void GrblSession::nextSetupLine(ControllerTime now) {
  if (setupLines_.empty()) {
    phase_ = Phase::locating;
    query(now);
    return;
  }
  std::string line = std::move(setupLines_.front());
  setupLines_.pop_front();
  // Read before `line` is moved from. Homing is a motion whose ok comes at its end, so it gets the
  // longer move limit.
  const bool homing = line == kHomeLine;
  // The offset changes with G92; the next report gives the new one.
  if (line.starts_with("G92")) offset_.reset();
  send(std::move(line), homing ? settings_.moveTimeout : settings_.answerTimeout, now);
}

void GrblSession::ok(ControllerTime now) {
  switch (phase_) {
    case Phase::setup:
      // Homed, or told where it stands: the position is known again.
      if (lastSent_ == kHomeLine || lastSent_.starts_with("G92")) positionLost_ = false;
      nextSetupLine(now);
      return;
    case Phase::askingSystem:
      // The answer to $G has been read by now; if it named no system, `coordinateSystem_` keeps
      // its default, G54.
      phase_ = Phase::askingOffsets;
      send("$#", settings_.answerTimeout, now);
      return;
    case Phase::askingOffsets:
      if (systemOffset_ && temporaryOffset_ && machineX_) {
        // The two offsets add up: G54 at 2 and G92 at 0.5 make 2.5, so a machine position of 12 is
        // the work position 9.5.
        offset_ = *systemOffset_ + *temporaryOffset_;
        position_ = *machineX_ - *offset_;
        becomeReady();
      } else {
        fail(ControllerFault::Kind::state,
             "tells no work position: its reports give MPos without WCO, and $# no offset of " +
                 coordinateSystem_ + " and G92");
      }
      return;
    case Phase::sending:
      // Each ok releases one more line. After the last one the motion may still be running, so
      // arrival is judged from status reports, not from the ok.
      if (!moveLines_.empty()) {
        std::string line = std::move(moveLines_.front());
        moveLines_.pop_front();
        send(std::move(line), settings_.answerTimeout, now);
        return;
      }
      phase_ = Phase::arriving;
      // Idle time noted during an earlier move must not count against this one.
      idleSince_.reset();
      query(now);
      return;
    case Phase::waking:
    case Phase::waitingIdle:
    case Phase::locating:
    case Phase::ready:
    case Phase::locatingMove:
    case Phase::arriving:
    case Phase::done:
      return;
  }
}

void GrblSession::located(const GrblStatus& report, ControllerTime now) {
  if (const std::optional<double> work = workPosition(report)) {
    position_ = work;
    becomeReady();
    return;
  }
  // Machine positions, and no report has given the offset yet: GRBL gives
  // it only every 10 or 30 reports.
  phase_ = Phase::askingSystem;
  send("$G", settings_.answerTimeout, now);
}

void GrblSession::becomeReady() {
  phase_ = Phase::ready;
  state_ = State::ready;
}

// Sends no motion yet, only a query, so that the plan starts from a fresh position; status() calls
// startMove() once the controller is Idle. The one deadline set here covers locating, sending and
// arriving together.
void GrblSession::move(MoveRequest request, ControllerTime now) {
  if (state_ != State::ready) return;
  target_ = request;
  state_ = State::moving;
  phase_ = Phase::locatingMove;
  moveDeadline_ = now + settings_.moveTimeout;
  query(now);
}

void GrblSession::startMove(ControllerTime now) {
  plan_ = planMove(target_->step, position_, settings_.approach, settings_.range);
  moveLines_.clear();
  for (const std::int64_t step : plan_.steps) moveLines_.push_back(moveLine(step));
  phase_ = Phase::sending;
  // Needs a plan with at least one step, as front() on an empty deque is undefined.
  std::string line = std::move(moveLines_.front());
  moveLines_.pop_front();
  send(std::move(line), settings_.answerTimeout, now);
}

// Idle alone does not prove arrival: a report may show it before the motion has begun, so Idle
// elsewhere must last kIdleElsewhere before it is a fault.
void GrblSession::arriving(const GrblStatus& report, ControllerTime now) {
  const double target = static_cast<double>(target_->step);
  if (report.state == "Idle") {
    if (position_ && std::fabs(*position_ - target) <= kAtTarget) {
      // Replaces the reported value with the exact step: for target 120, a report of 119.995 is
      // within 0.01 and becomes 120.
      position_ = target;
      becomeReady();
      return;
    }
    if (!idleSince_) {
      idleSince_ = now;
    } else if (now - *idleSince_ >= kIdleElsewhere) {
      fail(ControllerFault::Kind::notThere,
           "stopped at " + (position_ ? positionText(*position_) : std::string("an unknown step")) +
               ", not at " + std::to_string(target_->step) +
               ": one step must be one unit ($100) and positions be reported in millimetres "
               "($13=0)");
    }
    return;
  }
  // Any other state restarts the idle count, so only an unbroken run of Idle reports can fail the
  // move.
  idleSince_.reset();
  if (report.state == "Sleep" || report.state == "Check") {
    fail(ControllerFault::Kind::state, "went into the state " + quotedText(stateText(report)) +
                                           " before it arrived at " +
                                           std::to_string(target_->step));
  }
  // Run, and a hold or an open door the user resumes: the move deadline
  // bounds them.
}

// Used by both timePassed() and deadline(), so the two agree on when a query is due. Waking is
// left out because it repeats at its own, slower interval.
bool GrblSession::polling() const {
  return phase_ == Phase::waitingIdle || phase_ == Phase::locating ||
         phase_ == Phase::locatingMove || phase_ == Phase::arriving;
}

// Timeouts are tested before any query goes out, and a fault returns at once, so a call never both
// fails and sends.
void GrblSession::timePassed(ControllerTime now) {
  if (state_ != State::starting && state_ != State::moving) return;
  if (awaiting_ && now >= answerDeadline_) {
    awaiting_ = false;
    fail(ControllerFault::Kind::silent, "does not answer: nothing came within " +
                                            secondsText(awaitLimit_) + " of " +
                                            quotedText(lastSent_));
    return;
  }
  // With the 10 s default and no answer at all, waking queries go out about once a second, and the
  // call at 10 s fails here instead of sending another.
  if (unansweredSince_ && now >= *unansweredSince_ + settings_.answerTimeout) {
    fail(ControllerFault::Kind::silent, "does not answer: no status report came within " +
                                            secondsText(settings_.answerTimeout) +
                                            " of the query '?'");
    return;
  }
  const bool bounded = phase_ == Phase::waitingIdle || phase_ == Phase::locatingMove ||
                       phase_ == Phase::sending || phase_ == Phase::arriving;
  if (bounded && now >= moveDeadline_) {
    // No move has been requested in waitingIdle, so `target_` is empty and only the other branch
    // may read it.
    if (phase_ == Phase::waitingIdle) {
      fail(ControllerFault::Kind::notThere,
           "was still moving " + secondsText(settings_.moveTimeout) + " after it was woken");
    } else {
      fail(ControllerFault::Kind::notThere,
           "did not arrive at " + std::to_string(target_->step) + " within " +
               secondsText(settings_.moveTimeout) +
               (position_ ? " (it is at " + positionText(*position_) + ")" : std::string()));
    }
    return;
  }
  if (phase_ == Phase::waking) {
    if (now >= wakeAgain_) {
      query(now);
      wakeAgain_ = now + kWakeInterval;
    }
  } else if (polling() && now >= lastQuery_ + kQueryInterval) {
    query(now);
  }
}

// Gives the earliest of the times timePassed() tests, so a condition changed in one must be
// changed in the other. While arriving with a query just sent, that is usually the next query, 200
// ms on. Ready, failed and stopped sessions have nothing to time.
std::optional<ControllerTime> GrblSession::deadline() const {
  if (state_ != State::starting && state_ != State::moving) return std::nullopt;
  std::optional<ControllerTime> soonest;
  const auto take = [&soonest](ControllerTime time) {
    if (!soonest || time < *soonest) soonest = time;
  };
  if (awaiting_) take(answerDeadline_);
  if (unansweredSince_) take(*unansweredSince_ + settings_.answerTimeout);
  if (phase_ == Phase::waking) take(wakeAgain_);
  if (polling()) take(lastQuery_ + kQueryInterval);
  if (phase_ == Phase::waitingIdle || phase_ == Phase::locatingMove || phase_ == Phase::sending ||
      phase_ == Phase::arriving) {
    take(moveDeadline_);
  }
  return soonest;
}

// Homing happens while the state is still `starting`, so it is recognised by its unanswered $H
// instead.
void GrblSession::stop() {
  // A feed hold stops the motion under way, decelerating, with the position
  // kept; the queued rest waits for a resume that is not sent.
  if (state_ == State::moving || (awaiting_ && lastSent_ == kHomeLine)) output_ += '!';
  // Cleared only now, as the test above reads it.
  awaiting_ = false;
  phase_ = Phase::done;
  state_ = State::stopped;
}

// Sets `positionLost_` for the next session to inherit and drops the position, so that position()
// no longer gives a stale value.
void GrblSession::lose(std::string text) {
  positionLost_ = true;
  position_.reset();
  awaiting_ = false;
  fail(ControllerFault::Kind::lost, std::move(text));
}

}  // namespace tunlin::curve
