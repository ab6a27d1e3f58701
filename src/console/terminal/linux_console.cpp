#include "console/terminal/linux_console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "faults/run_end.h"

namespace tunlin {
namespace {

constexpr std::size_t kStandardOutputFlushSize = 8192;
constexpr std::uint8_t kBel = 7;

}  // namespace

LinuxConsole::LinuxConsole(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  const bool inputTty = ::isatty(inputFd_) == 1;
  const bool outputTty = ::isatty(outputFd_) == 1;
  if (inputTty && outputTty && Terminal::sameTerminal(inputFd_, outputFd_)) {
    keyTerminal_ = display_ = &firstTerminal_.emplace(outputFd_, TerminalUse::keysAndDisplay);
  } else {
    if (inputTty) keyTerminal_ = &firstTerminal_.emplace(inputFd_, TerminalUse::keys);
    if (outputTty) display_ = &secondTerminal_.emplace(outputFd_, TerminalUse::display);
  }
  decoder_.emplace(keyTerminal_ != nullptr ? keyTerminal_->eraseCharacter() : 127);
  if (display_ != nullptr) {
    renderer_ = Renderer(display_->isLinuxConsole() ? CursorControl::linuxConsole
                                                    : CursorControl::decscusr);
    checkSize();
  }
}

LinuxConsole::~LinuxConsole() {
  flushStandardOutput();
  // The terminals restore themselves as they go; handBack has placed the
  // cursor already when the run ended through the console.
}

void LinuxConsole::writeStandardOutput(std::string_view bytes) {
  // At a terminal the console writes its report into the screen model, so
  // nothing comes here; raw bytes must never reach the terminal.
  if (display_ != nullptr) return;
  standardOutput_ += bytes;
  if (standardOutput_.size() >= kStandardOutputFlushSize) flushStandardOutput();
}

void LinuxConsole::flushStandardOutput() {
  if (standardOutput_.empty()) return;
  // A standard output that takes no more loses the rest without a report.
  writeUnlessEnding(outputFd_, standardOutput_);
  standardOutput_.clear();
}

void LinuxConsole::writeToDisplay(const std::string& bytes) {
  if (bytes.empty() || displayGone_) return;
  if (!display_->write(bytes)) displayGone_ = true;
}

bool LinuxConsole::checkSize() {
  const TerminalSize size = display_->size();
  const bool changed = size != size_;
  size_ = size;
  // A terminal that tells no size is taken to be large enough.
  const bool small = size.columns > 0 && size.rows > 0 &&
                     (size.columns < TextScreen::kColumns || size.rows < TextScreen::kRows);
  if (small && (changed || !tooSmall_)) {
    std::string notice;
    renderer_.drawTooSmall(size.columns, size.rows, notice);
    writeToDisplay(notice);
  }
  if (changed) renderer_.forget();
  const bool redraw = tooSmall_ != small || (changed && !small);
  tooSmall_ = small;
  return redraw;
}

void LinuxConsole::showAttachedScreen() {
  if (screen_ != nullptr && !handedBack_) showScreen(*screen_);
}

void LinuxConsole::showScreen(const TextScreen& screen) {
  if (display_ == nullptr) {
    flushStandardOutput();
    return;
  }
  std::string frame;
  if (!tooSmall_) renderer_.drawFrame(screen, frame);
  // The bell goes outside the frame, after the picture it belongs to.
  frame.append(static_cast<std::size_t>(pendingBells_), static_cast<char>(kBel));
  pendingBells_ = 0;
  writeToDisplay(frame);
}

void LinuxConsole::beforeScroll(const TextScreen& screen) {
  if (display_ != nullptr && !tooSmall_ && renderer_.rowOneUndrawn(screen)) showScreen(screen);
}

void LinuxConsole::stopUntilContinued() {
  std::string placement;
  if (display_ != nullptr && !tooSmall_) renderer_.appendFarewell(size_.rows, placement);
  if (display_ != nullptr) display_->restore({}, placement);
  if (keyTerminal_ != nullptr && keyTerminal_ != display_) keyTerminal_->restore({}, {});
  ::raise(SIGSTOP);
  // Going on: whatever the shell showed meanwhile is drawn over.
  takeTerminalsAgain();
}

void LinuxConsole::takeTerminalsAgain() {
  if (keyTerminal_ != nullptr) keyTerminal_->resume();
  if (display_ != nullptr && display_ != keyTerminal_) display_->resume();
  renderer_.forget();
}

bool LinuxConsole::actOnSignals() {
  if (!signals_.pending()) return false;
  const PendingSignals pending = signals_.take();
  if (pending.endSignal != 0 && !signalEndRaised_) {
    signalEndRaised_ = true;
    endRunBySignal(pending.endSignal);
  }
  bool redraw = false;
  if (pending.stop) {
    stopUntilContinued();
    redraw = true;
  } else if (pending.resumed) {
    // Stopped from outside without a word: take the terminal again.
    takeTerminalsAgain();
    redraw = true;
  }
  if (display_ != nullptr && (pending.resized || redraw)) redraw = checkSize() || redraw;
  return redraw && display_ != nullptr;
}

std::chrono::milliseconds LinuxConsole::escapeTimeLeft() const {
  const auto idle =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByteTime_);
  const auto left = KeyDecoder::kEscapeTimeout - idle;
  return left.count() > 0 ? left : std::chrono::milliseconds{0};
}

void LinuxConsole::resolveEscapeTimeout() {
  if (keyTerminal_ == nullptr || !decoder_->holdsPartialInput()) return;
  const auto idle =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByteTime_);
  if (idle < KeyDecoder::kEscapeTimeout) return;
  decoder_->elapse(idle);
  while (std::optional<KeyText> key = decoder_->next()) keys_.push_back(*key);
}

void LinuxConsole::readAvailableBytes() {
  std::array<char, 4096> bytes{};
  const ssize_t count = ::read(inputFd_, bytes.data(), bytes.size());
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (count <= 0) {
    // End of a redirected input, or a terminal that went away (0 or EIO).
    inputEnded_ = true;
    return;
  }
  const auto received = static_cast<std::size_t>(count);
  if (keyTerminal_ == nullptr) {
    for (std::size_t i = 0; i < received; ++i) {
      keys_.push_back(KeyText::character(static_cast<std::uint8_t>(bytes[i])));
    }
    return;
  }
  for (std::size_t i = 0; i < received; ++i) decoder_->feed(static_cast<std::uint8_t>(bytes[i]));
  lastByteTime_ = Clock::now();
  while (std::optional<KeyText> key = decoder_->next()) keys_.push_back(*key);
}

bool LinuxConsole::readInput(std::chrono::milliseconds timeout) {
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

std::optional<KeyText> LinuxConsole::takeKey() {
  if (keys_.empty() && !inputEnded_) {
    if (keyTerminal_ != nullptr) {
      readInput(std::chrono::milliseconds{0});
    } else {
      // The next byte of a redirected input is taken even if it is still on
      // its way; what the run showed so far goes out first.
      showAttachedScreen();
      flushStandardOutput();
      while (keys_.empty() && !inputEnded_) readInput(std::chrono::milliseconds{-1});
    }
  } else {
    actOnSignals();
  }
  if (keys_.empty()) return std::nullopt;
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool LinuxConsole::keyWaiting() {
  if (keys_.empty() && !inputEnded_) readInput(std::chrono::milliseconds{0});
  return !keys_.empty();
}

void LinuxConsole::waitForInput(const TextScreen& screen) {
  showScreen(screen);
  while (keys_.empty() && !inputEnded_) {
    const bool partial = keyTerminal_ != nullptr && decoder_->holdsPartialInput();
    const std::chrono::milliseconds timeout =
        partial ? escapeTimeLeft() : std::chrono::milliseconds{-1};
    if (readInput(timeout)) showScreen(screen);
  }
}

void LinuxConsole::discardTypeAhead() {
  // The bytes of a redirected input are the script of the run, not keys
  // typed ahead.
  if (keyTerminal_ == nullptr) return;
  keyTerminal_->discardInput();
  keys_.clear();
  decoder_.emplace(keyTerminal_->eraseCharacter());
}

void LinuxConsole::pause(std::chrono::milliseconds duration) {
  showAttachedScreen();
  flushStandardOutput();
  const Clock::time_point end = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    pollfd wake{signals_.wakeFd(), POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    ::poll(&wake, 1, static_cast<int>(left.count()));
    if (actOnSignals()) showAttachedScreen();
  }
}

void LinuxConsole::handBack(const TextScreen& screen) {
  if (handedBack_) return;
  handedBack_ = true;
  flushStandardOutput();
  if (display_ != nullptr) {
    std::string frame;
    std::string placement;
    if (tooSmall_) {
      // Below the notice of the small window.
      placement = "\x1b[999H\r\n";
    } else {
      renderer_.drawFrame(screen, frame);
      renderer_.appendFarewell(size_.rows, placement);
    }
    frame.append(static_cast<std::size_t>(pendingBells_), static_cast<char>(kBel));
    pendingBells_ = 0;
    display_->restore(frame, placement);
  }
  if (keyTerminal_ != nullptr && keyTerminal_ != display_) keyTerminal_->restore({}, {});
}

}  // namespace tunlin
