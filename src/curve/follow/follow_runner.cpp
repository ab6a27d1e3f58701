#include "curve/follow/follow_runner.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

struct WriteOutcome {
  bool stopped = false;
  int error = 0;
};

// Writes all of `bytes`, waiting for room only while no stop signal comes.
WriteOutcome writeAll(int descriptor, std::string_view bytes, StopSignals& stop) {
  while (!bytes.empty()) {
    pollfd waits[2] = {{descriptor, POLLOUT, 0}, {stop.descriptor(), POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return {false, errno};
    }
    if (waits[1].revents != 0 && stop.received() != 0) return {true, 0};
    // An error or a hang-up on the output shows as the write's own error.
    if (waits[0].revents == 0) continue;
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return {false, errno};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Why a pause between polls ended before its time: a stop signal, or the
// step output failed (its error).
struct Woken {
  bool stopped = false;
  int outputError = 0;
};

// Writes each of the controller's messages; whether a stop came meanwhile.
bool writeControllerMessages(ControllerFeed& controller, const FollowStreams& streams,
                             StopSignals& stop) {
  for (const std::string& message : controller.takeMessages()) {
    if (writeAll(streams.messages, withinLineWidth(streams.messagePrefix + message), stop)
            .stopped) {
      return true;
    }
  }
  return false;
}

// Waits `pause`, waking early for a stop signal or for the step output's
// reader gone: a pipe shows that as an error at once, so whatever supervises
// it learns so without waiting for the frequency to move. A controller is
// served meanwhile, at its port's events and its deadlines.
Woken pauseBetweenPolls(std::chrono::milliseconds pause, StopSignals& stop,
                        const FollowStreams& streams, ControllerFeed* controller) {
  using Clock = std::chrono::steady_clock;
  // poll counts in an int of milliseconds; a longer pause ends early, which
  // only polls the radio sooner.
  const auto deadline = Clock::now() + std::clamp(pause, std::chrono::milliseconds(0),
                                                  std::chrono::milliseconds(INT_MAX));
  for (;;) {
    auto until = deadline;
    if (controller != nullptr) {
      if (const std::optional<ControllerTime> due = controller->deadline(); due && *due < until) {
        until = *due;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    // No events asked of the output: errors and hang-ups are told anyway.
    pollfd waits[3] = {{stop.descriptor(), POLLIN, 0},
                       {streams.steps, 0, 0},
                       controller != nullptr ? controller->pollEntry() : pollfd{-1, 0, 0}};
    const int ready = ::poll(waits, 3, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0 && errno != EINTR) return {};
    if (ready > 0 && waits[0].revents != 0 && stop.received() != 0) return {true, 0};
    if (ready > 0 && waits[1].revents != 0) {
      return {false, (waits[1].revents & POLLNVAL) != 0 ? EBADF : EPIPE};
    }
    if (controller != nullptr) {
      const auto now = Clock::now();
      const std::optional<ControllerTime> due = controller->deadline();
      const short events = ready > 0 ? waits[2].revents : 0;
      if (events != 0 || (due && now >= *due)) controller->service(events, now);
      if (writeControllerMessages(*controller, streams, stop)) return {true, 0};
    }
    if (Clock::now() >= deadline) return {};
  }
}

std::string outputFailureText(int error) {
  if (error == EPIPE) return "the reader of standard output is gone";
  return "cannot write to standard output: " + std::generic_category().message(error);
}

}  // namespace

int runFollow(FrequencySource& radio, FollowLoop& loop, StopSignals& stop,
              const FollowStreams& streams, const StepFormat& format, ControllerFeed* controller) {
  const auto failed = [&](int error) {
    writeAll(streams.messages, withinLineWidth(streams.messagePrefix + outputFailureText(error)),
             stop);
    return 1;
  };
  // A stop holds the controller's move, and says so.
  const auto stopped = [&] {
    if (controller != nullptr) {
      controller->stop();
      writeControllerMessages(*controller, streams, stop);
    }
    return 0;
  };
  for (;;) {
    if (stop.received() != 0) return stopped();
    const FrequencyReading reading = radio.read();
    if (stop.received() != 0) return stopped();
    const PollAnswer answer = reading.hz ? loop.reading(*reading.hz)
                              : reading.notAFrequencyValue
                                  ? loop.noFrequency(*reading.notAFrequencyValue)
                                  : loop.failure(reading.failure);

    for (const std::string& message : answer.messages) {
      const WriteOutcome outcome =
          writeAll(streams.messages, withinLineWidth(streams.messagePrefix + message), stop);
      if (outcome.stopped) return stopped();
    }
    if (answer.step) {
      if (streams.steps >= 0) {
        const WriteOutcome outcome =
            writeAll(streams.steps, format.line({*answer.step, answer.kHz, {}}), stop);
        if (outcome.stopped) return stopped();
        if (outcome.error != 0) return failed(outcome.error);
      }
      if (controller != nullptr) {
        controller->offer({*answer.step, answer.kHz}, std::chrono::steady_clock::now());
        if (writeControllerMessages(*controller, streams, stop)) return stopped();
      }
    }
    const Woken woken = pauseBetweenPolls(answer.pause, stop, streams, controller);
    if (woken.stopped) return stopped();
    if (woken.outputError != 0) return failed(woken.outputError);
  }
}

}  // namespace tunlin::curve
