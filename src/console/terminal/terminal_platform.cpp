#include "console/terminal/terminal_platform.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/terminal/descriptor_writes.h"
#include "console/terminal/line_terminal_display.h"
#include "console/terminal/model_display.h"
#include "console/terminal/stream_display.h"
#include "faults/run_end.h"

namespace tunlin {

TerminalPlatform::TerminalPlatform(int inputFd, int outputFd)
    : TerminalPlatform(inputFd, outputFd, TerminalProfile::ofEnvironment()) {}

TerminalPlatform::TerminalPlatform(int inputFd, int outputFd, const TerminalProfile& profile)
    : inputFd_(inputFd), outputFd_(outputFd), characterSet_(profile.characterSet) {
  const bool inputTty = ::isatty(inputFd_) == 1;
  // Both streams on one terminal: it is taken over once, for both.
  const bool oneTerminal = inputTty && Terminal::sameTerminal(inputFd_, outputFd_);
  if (inputTty && !oneTerminal) {
    keyTerminal_ = &keysOnlyTerminal_.emplace(inputFd_, TerminalUse::keys);
  }
  // The one choice of where the screen goes.
  if (::isatty(outputFd_) == 1) {
    display_ = displayOnTerminal(profile,
                                 oneTerminal ? TerminalUse::keysAndDisplay : TerminalUse::display);
  } else {
    display_ = std::make_unique<StreamDisplay>(outputFd_, ErrorStream(STDERR_FILENO, characterSet_),
                                               sameFileOrPipe(outputFd_, STDERR_FILENO));
  }
  if (oneTerminal) keyTerminal_ = &*outputSideTerminal_;
  decoder_ = keyTerminal_ != nullptr ? KeyDecoder(keyTerminal_->eraseCharacter(), characterSet_)
                                     : KeyDecoder::forRedirectedInput();
}

std::unique_ptr<TerminalDisplay> TerminalPlatform::displayOnTerminal(const TerminalProfile& profile,
                                                                     TerminalUse use) {
  if (profile.type == TerminalType::dumb) {
    // No mode of a frame to undo on a terminal without cursor control.
    Terminal& terminal = outputSideTerminal_.emplace(outputFd_, use);
    return std::make_unique<LineTerminalDisplay>(terminal, characterSet_);
  }
  const DisplayTraits traits = profile.displayTraits();
  // What undoes every mode a frame may set.
  Terminal& terminal =
      outputSideTerminal_.emplace(outputFd_, use, resetOfEveryMode(traits.cursorControl));
  // A report stays on the screen until a key, where one can be pressed: on
  // this terminal, or on the one of standard input.
  keyPromptAfterFault_ = use == TerminalUse::keysAndDisplay || keyTerminal_ != nullptr;
  return std::make_unique<ModelDisplay>(terminal, traits);
}

void TerminalPlatform::stopUntilContinued() {
  display_->suspend();
  if (keysOnlyTerminal_) keysOnlyTerminal_->restore({});
  ::raise(SIGSTOP);
  // Going on: whatever the shell showed meanwhile is drawn over.
  takeTerminalsAgain();
}

void TerminalPlatform::takeTerminalsAgain() {
  if (keysOnlyTerminal_) keysOnlyTerminal_->resume();
  display_->resume();
}

bool TerminalPlatform::actOnSignals() {
  if (!signals_.pending()) return false;
  const PendingSignals pending = signals_.take();
  if (pending.endSignal != 0 && !signalEndRaised_) {
    signalEndRaised_ = true;
    endRunBySignal(pending.endSignal);
  }
  bool retaken = false;
  if (pending.stop) {
    stopUntilContinued();
    retaken = true;
  } else if (pending.resumed) {
    // Stopped from outside without a word: take the terminal again.
    takeTerminalsAgain();
    retaken = true;
  }
  return display_->showAgainAfter(pending.resized, retaken);
}

std::chrono::milliseconds TerminalPlatform::escapeTimeLeft() const {
  const auto idle =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByteTime_);
  const auto left = KeyDecoder::kEscapeTimeout - idle;
  return left.count() > 0 ? left : std::chrono::milliseconds{0};
}

void TerminalPlatform::resolveEscapeTimeout() {
  if (!decoder_.holdsPartialInput()) return;
  const auto idle =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByteTime_);
  if (idle >= KeyDecoder::kEscapeTimeout) decoder_.elapse(idle);
}

void TerminalPlatform::readAvailableBytes() {
  std::array<char, 4096> bytes{};
  const ssize_t count = ::read(inputFd_, bytes.data(), bytes.size());
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (count <= 0) {
    // End of a redirected input, or a terminal that went away (0 or EIO).
    inputEnded_ = true;
    return;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    decoder_.feed(static_cast<std::uint8_t>(bytes[i]));
  }
  lastByteTime_ = Clock::now();
}

bool TerminalPlatform::readInput(std::chrono::milliseconds timeout) {
  bool redraw = actOnSignals();
  if (inputEnded_) return redraw;
  std::array<pollfd, 2> watched{{{inputFd_, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}}};
  const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(timeout.count()));
  if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    readAvailableBytes();
  } else if (ready > 0 && (watched[0].revents & POLLNVAL) != 0) {
    inputEnded_ = true;
  }
  resolveEscapeTimeout();
  return actOnSignals() || redraw;
}

std::optional<KeyText> TerminalPlatform::takeKey() {
  if (!decoder_.hasKey() && !inputEnded_) {
    if (keyTerminal_ != nullptr) {
      readInput(std::chrono::milliseconds{0});
    } else {
      // The next byte of a redirected input is taken even if it is still on
      // its way; what the run showed so far goes out first.
      display_->show();
      while (!decoder_.hasKey() && !inputEnded_) readInput(std::chrono::milliseconds{-1});
    }
  } else {
    actOnSignals();
  }
  return decoder_.next();
}

bool TerminalPlatform::keyWaiting() {
  if (!decoder_.hasKey() && !inputEnded_) readInput(std::chrono::milliseconds{0});
  return decoder_.hasKey();
}

void TerminalPlatform::waitForInput() {
  display_->show();
  while (!decoder_.hasKey() && !inputEnded_) {
    const std::chrono::milliseconds timeout =
        decoder_.holdsPartialInput() ? escapeTimeLeft() : std::chrono::milliseconds{-1};
    if (readInput(timeout)) display_->show();
  }
}

void TerminalPlatform::discardTypeAhead() {
  // The bytes of a redirected input are the script of the run, not keys
  // typed ahead.
  if (keyTerminal_ == nullptr) return;
  keyTerminal_->discardInput();
  decoder_ = KeyDecoder(keyTerminal_->eraseCharacter(), characterSet_);
}

void TerminalPlatform::pause(std::chrono::milliseconds duration) {
  display_->show();
  const Clock::time_point end = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    pollfd wake{signals_.wakeFd(), POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    ::poll(&wake, 1, static_cast<int>(left.count()));
    if (actOnSignals()) display_->show();
  }
}

void TerminalPlatform::handBack() {
  if (handedBack_) return;
  handedBack_ = true;
  display_->handBack();
  if (keysOnlyTerminal_) keysOnlyTerminal_->restore({});
}

}  // namespace tunlin
