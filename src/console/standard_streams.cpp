#include "console/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tunlin {
namespace {
constexpr std::size_t kOutputFlushSize = 8192;
}  // namespace

StandardStreams::StandardStreams(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsConsole_(isatty(inputFd) == 1),
      outputIsConsole_(isatty(outputFd) == 1) {}

StandardStreams::~StandardStreams() {
  flushOutput();
}

void StandardStreams::writeStandardOutput(std::string_view bytes) {
  output_ += bytes;
  if (output_.size() >= kOutputFlushSize) flushOutput();
}

void StandardStreams::flushOutput() {
  std::size_t done = 0;
  while (done < output_.size()) {
    const ssize_t written = ::write(outputFd_, output_.data() + done, output_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // A standard output that takes no more loses the rest without a report.
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  output_.clear();
}

bool StandardStreams::fillInput(bool wait) {
  if (inputStart_ < inputEnd_) return true;
  if (inputEnded_) return false;
  if (!wait) {
    pollfd readable{inputFd_, POLLIN, 0};
    if (::poll(&readable, 1, 0) <= 0) return false;
  }
  for (;;) {
    const ssize_t count = ::read(inputFd_, input_.data(), input_.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      inputEnded_ = true;
      return false;
    }
    inputStart_ = 0;
    inputEnd_ = static_cast<std::size_t>(count);
    return true;
  }
}

std::optional<KeyText> StandardStreams::takeKey() {
  // The next byte of a redirected input is taken even if it is still on its way.
  flushOutput();
  if (!fillInput(true)) return std::nullopt;
  return KeyText::character(static_cast<std::uint8_t>(input_[inputStart_++]));
}

bool StandardStreams::keyWaiting() {
  return fillInput(false);
}

void StandardStreams::waitForInput(const TextScreen&) {
  flushOutput();
  fillInput(true);
}

void StandardStreams::discardTypeAhead() {
  // Bytes of a redirected input are the script of the run, not type-ahead.
}

void StandardStreams::pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void StandardStreams::handBack(const TextScreen&) {
  flushOutput();
}

}  // namespace tunlin
