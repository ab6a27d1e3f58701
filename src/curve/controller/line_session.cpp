#include "curve/controller/line_session.h"

#include <algorithm>

#include "curve/input/ascii_text.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

bool isOk(std::string_view text) {
  return lowered(text) == "ok";
}

}  // namespace

LineSession::LineSession(ProtocolSettings settings, const SessionStart& start)
    : ControllerSession(std::move(settings)) {
  if (settings_.atStep && start.first) position_ = static_cast<double>(*settings_.atStep);
}

void LineSession::start(ControllerTime) {
  state_ = State::ready;
}

void LineSession::move(MoveRequest request, ControllerTime now) {
  if (state_ != State::ready) return;
  target_ = request;
  plan_ = planMove(request.step, position_, settings_.approach, settings_.range);
  steps_.assign(plan_.steps.begin(), plan_.steps.end());
  state_ = State::moving;
  sendNext(now);
}

void LineSession::sendNext(ControllerTime now) {
  sentStep_ = steps_.front();
  steps_.pop_front();
  sendLine(moveLine(sentStep_));
  awaiting_ = true;
  answerDeadline_ = now + settings_.moveTimeout;
}

void LineSession::received(std::string_view bytes, ControllerTime now) {
  for (const std::string& line : lines_.feed(bytes)) {
    const std::string_view answer = trimmed(line);
    // Lines between moves, and blank ones, answer nothing.
    if (!awaiting_ || answer.empty()) continue;
    awaiting_ = false;
    if (!isOk(answer)) {
      position_.reset();
      fail(ControllerFault::Kind::refused,
           "answered " + quotedText(line) + " to " + quotedText(lastSent_));
      return;
    }
    position_ = static_cast<double>(sentStep_);
    if (steps_.empty()) {
      state_ = State::ready;
    } else {
      sendNext(now);
    }
  }
}

void LineSession::timePassed(ControllerTime now) {
  if (!awaiting_ || now < answerDeadline_) return;
  awaiting_ = false;
  position_.reset();
  fail(ControllerFault::Kind::silent, "does not answer: nothing came within " +
                                          secondsText(settings_.moveTimeout) + " of " +
                                          quotedText(lastSent_));
}

void LineSession::stop() {
  awaiting_ = false;
  state_ = State::stopped;
}

std::optional<ControllerTime> LineSession::deadline() const {
  if (!awaiting_) return std::nullopt;
  return answerDeadline_;
}

}  // namespace tunlin::curve
