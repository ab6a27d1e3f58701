#include "curve/follow_runner.h"

#include <poll.h>

#include <cerrno>
#include <string_view>
#include <system_error>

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

std::string outputFailureText(int error) {
  if (error == EPIPE) return "the reader of standard output is gone";
  return "cannot write to standard output: " + std::generic_category().message(error);
}

}  // namespace

int runFollow(FrequencySource& radio, FollowLoop& loop, StopSignals& stop,
              const FollowStreams& streams) {
  for (;;) {
    if (stop.received() != 0) return 0;
    const FrequencyReading reading = radio.read();
    if (stop.received() != 0) return 0;
    const PollAnswer answer =
        reading.hz ? loop.reading(*reading.hz) : loop.failure(reading.failure);

    for (const std::string& message : answer.messages) {
      const WriteOutcome outcome =
          writeAll(streams.messages, streams.messagePrefix + message + "\n", stop);
      if (outcome.stopped) return 0;
    }
    if (answer.step) {
      const WriteOutcome outcome =
          writeAll(streams.steps, std::to_string(*answer.step) + "\n", stop);
      if (outcome.stopped) return 0;
      if (outcome.error != 0) {
        writeAll(streams.messages, streams.messagePrefix + outputFailureText(outcome.error) + "\n",
                 stop);
        return 1;
      }
    }
    if (stop.waitFor(answer.pause) != 0) return 0;
  }
}

}  // namespace tunlin::curve
