#include "curve/controller/move_runner.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include "curve/controller/controller_link.h"
#include "curve/controller/controller_port.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

using namespace std::chrono_literals;

// How long a feed hold may take to leave once a stop came.
constexpr std::chrono::milliseconds kHoldLimit{500};

// Writes all of `bytes`; false where the descriptor takes no more.
bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd writable{descriptor, POLLOUT, 0};
        ::poll(&writable, 1, 100);
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The messages of one move, with its status line on a terminal.
class MoveReport {
 public:
  explicit MoveReport(const MoveStreams& streams) : streams_(streams) {}

  void message(const std::string& text) {
    clearStatus();
    writeAll(streams_.messages, withinLineWidth(streams_.messagePrefix + text));
  }
  void status(std::int64_t target, std::optional<double> position) {
    if (!streams_.statusLine) return;
    std::string line = "moving to " + std::to_string(target) + " " + streams_.ellipsis;
    if (position) line += " at " + numberText(std::round(*position));
    if (line == shown_) return;
    writeAll(streams_.messages, "\r" + line + "\x1b[K");
    shown_ = line;
  }
  void clearStatus() {
    if (shown_.empty()) return;
    writeAll(streams_.messages, "\r\x1b[K");
    shown_.clear();
  }

 private:
  const MoveStreams& streams_;
  std::string shown_;
};

}  // namespace

std::string cutOvershootText(const MovePlan& plan) {
  return "the overshoot stops at step " + std::to_string(plan.cutAt) + ", the curve's end, " +
         countText(plan.shortfall, "step", "steps") + " short";
}

MoveEnd runMove(const MoveJob& job, StopSignals& stop, const MoveStreams& streams) {
  MoveReport report(streams);
  const std::string controller = "the controller at " + job.target.text + " ";
  const std::int64_t target = job.request.step;
  std::optional<ControllerLink> link;
  try {
    link.emplace(ControllerPort::open(job.target, job.baud),
                 makeSession(job.protocol, SessionStart{}), job.protocol.answerTimeout,
                 ControllerClock::now());
  } catch (const ControllerPortError& error) {
    report.message(error.what());
    return {1, 0};
  }
  ControllerSession& session = link->session();
  bool moveAsked = false;
  bool cutTold = false;
  for (;;) {
    if (const int signal = stop.received(); signal != 0) {
      const bool moving = session.state() == ControllerSession::State::moving;
      session.stop();
      link->flush(kHoldLimit);
      report.message(
          moving
              ? "stopped while moving to " + std::to_string(target) +
                    (job.protocol.protocol == ControllerProtocol::grbl ? "; feed hold (!) sent"
                                                                       : "")
              : "stopped before moving to " + std::to_string(target) + ": nothing of it was sent");
      return {1, signal};
    }
    if (link->broken()) {
      report.message(controller + *link->broken() +
                     (session.lastSent().empty()
                          ? std::string()
                          : "; it was last sent " + quotedText(session.lastSent())));
      return {1, 0};
    }
    if (session.state() == ControllerSession::State::failed) {
      report.message(controller + session.fault()->text);
      return {1, 0};
    }
    if (session.state() == ControllerSession::State::ready) {
      if (moveAsked) {
        report.clearStatus();
        if (!writeAll(streams.output, std::to_string(target) + "\n")) {
          report.message("cannot write to standard output: " +
                         std::generic_category().message(errno));
          return {1, 0};
        }
        return {0, 0};
      }
      session.move(job.request, ControllerClock::now());
      moveAsked = true;
      link->service(0, ControllerClock::now());
      continue;
    }
    if (moveAsked && !cutTold && !session.plan().steps.empty()) {
      cutTold = true;
      if (session.plan().shortfall > 0) report.message(cutOvershootText(session.plan()));
    }
    // A line controller tells nothing while it moves.
    if (moveAsked) {
      report.status(target, job.protocol.protocol == ControllerProtocol::grbl ? session.position()
                                                                              : std::nullopt);
    }

    const std::optional<ControllerTime> deadline = link->deadline();
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - ControllerClock::now());
      timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
    }
    pollfd waits[2] = {link->pollEntry(), {stop.descriptor(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, timeout);
    if (ready < 0 && errno != EINTR) {
      report.message(std::string("cannot wait for the controller: ") + std::strerror(errno));
      return {1, 0};
    }
    if (waits[1].revents != 0) continue;  // the stop, at the top
    link->service(ready > 0 ? waits[0].revents : 0, ControllerClock::now());
  }
}

}  // namespace tunlin::curve
