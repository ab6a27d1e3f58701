/*
 * Keeps a controller supplied with the newest step, through broken connections and retries. A step
 * goes from waiting_ to inFlight_ when it is sent, and back to waiting_ if the move fails and
 * nothing newer has come. Events from the link end in afterService, which reads the session's
 * state and then reports, sends the next step or calls failed. While link_ is set its deadline
 * counts; without it, retryAt_ says when to connect again.
 */
#include "curve/controller/controller_follower.h"

#include <algorithm>

#include "curve/controller/move_runner.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {

// name_ is built from options_, not from the moved-from parameter, so options_ must stay declared
// before name_.
ControllerFollower::ControllerFollower(ControllerOptions options, ControllerTime now)
    : options_(std::move(options)), name_("the controller at " + options_.target->text) {
  connect(now);
}

void ControllerFollower::connect(ControllerTime now) {
  retryAt_.reset();
  try {
    link_.emplace(ControllerPort::open(*options_.target, options_.baud),
                  makeSession(options_.protocol, SessionStart{first_, positionLost_}),
                  options_.protocol.answerTimeout, now);
  } catch (const ControllerPortError& error) {
    failed(error.what(), now);
    return;
  }
  afterService(now);
}

void ControllerFollower::offer(MoveRequest step, ControllerTime now) {
  waiting_ = step;
  sendWaiting(now);
}

void ControllerFollower::sendWaiting(ControllerTime now) {
  // A step offered during a move or while disconnected stays in waiting_ until afterService finds
  // the session ready.
  if (!link_ || !waiting_ || link_->session().state() != ControllerSession::State::ready) return;
  link_->session().move(*waiting_, now);
  inFlight_ = waiting_;
  // Emptied before afterService runs: if the session is ready again at once, that calls back here,
  // and an empty waiting_ ends the recursion.
  waiting_.reset();
  cutTold_ = false;
  link_->service(0, now);
  afterService(now);
}

pollfd ControllerFollower::pollEntry() const {
  if (!link_) return {-1, 0, 0};
  return link_->pollEntry();
}

std::optional<ControllerTime> ControllerFollower::deadline() const {
  if (link_) return link_->deadline();
  return retryAt_;
}

void ControllerFollower::service(short events, ControllerTime now) {
  if (!link_) {
    if (retryAt_ && now >= *retryAt_) connect(now);
    return;
  }
  link_->service(events, now);
  afterService(now);
}

std::string ControllerFollower::lastSentText() const {
  const std::string& last = link_->session().lastSent();
  return last.empty() ? std::string() : "; it was last sent " + quotedText(last);
}

void ControllerFollower::afterService(ControllerTime now) {
  if (!link_) return;
  ControllerSession& session = link_->session();
  // Checked before the state, because a broken link tells its session nothing and the state may
  // still say moving.
  if (link_->broken()) {
    failed(name_ + " " + *link_->broken() + lastSentText(), now);
    return;
  }
  switch (session.state()) {
    case ControllerSession::State::failed:
      failed(name_ + " " + session.fault()->text, now);
      return;
    case ControllerSession::State::moving:
      if (!cutTold_ && !session.plan().steps.empty()) {
        cutTold_ = true;
        if (session.plan().shortfall > 0) messages_.push_back(cutOvershootText(session.plan()));
      }
      return;
    case ControllerSession::State::ready:
      if (failures_ > 0) messages_.push_back(name_ + (everReady_ ? " answers again" : " answers"));
      failures_ = 0;
      everReady_ = true;
      first_ = false;
      // A ready session may clear the loss here, whereas failed() only ever adds to it.
      positionLost_ = session.positionLost();
      inFlight_.reset();
      sendWaiting(now);
      return;
    case ControllerSession::State::starting:
    case ControllerSession::State::stopped:
      return;
  }
}

void ControllerFollower::failed(const std::string& message, ControllerTime now) {
  if (link_) {
    // Read before the link goes, since the session goes with it.
    positionLost_ = positionLost_ || link_->session().positionLost();
    link_.reset();
  }
  // The move that failed is made when the controller answers again, unless
  // a newer step waits.
  if (!waiting_) waiting_ = inFlight_;
  inFlight_.reset();
  ++failures_;
  if (positionLost_ && !options_.protocol.home) {
    // Nothing finds the position again in this run: no connection is made.
    if (!givenUp_) messages_.push_back(message);
    // retryAt_ was cleared by connect and stays empty here, so service makes no further attempt.
    givenUp_ = true;
    return;
  }
  if (failures_ == 1) messages_.push_back(message + "; trying again");
  std::chrono::milliseconds pause = kFirstRetryPause;
  // One failure waits 500 ms, the second 1000, the third 2000, the fourth 4000; the fifth reaches
  // 8000 and is cut to 5000.
  for (int doubling = 1; doubling < failures_ && pause < kLongestRetryPause; ++doubling) pause *= 2;
  retryAt_ = now + std::min(pause, kLongestRetryPause);
}

void ControllerFollower::stop() {
  if (!link_) return;
  ControllerSession& session = link_->session();
  // Taken before session.stop(), which may change the state.
  const bool moving = session.state() == ControllerSession::State::moving;
  session.stop();
  link_->flush(kHoldLimit);
  if (moving) {
    messages_.push_back(
        "stopped while the controller was moving to " + std::to_string(session.target()->step) +
        (options_.protocol.protocol == ControllerProtocol::grbl ? "; feed hold (!) sent" : ""));
  }
  link_.reset();
}

std::vector<std::string> ControllerFollower::takeMessages() {
  return std::exchange(messages_, {});
}

}  // namespace tunlin::curve
