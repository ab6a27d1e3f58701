#include "console/terminal/terminal_platform.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/file_table/host_error_faults.h"
#include "console/terminal/descriptor_writes.h"
#include "faults/run_end.h"

namespace tunlin {
namespace {

constexpr std::size_t kStandardOutputFlushSize = 8192;
constexpr char kBel = '\x07';

}  // namespace

TerminalPlatform::TerminalPlatform(int inputFd, int outputFd)
    : TerminalPlatform(inputFd, outputFd,
                       ::isatty(inputFd) == 1 || ::isatty(outputFd) == 1
                           ? TerminalProfile::ofEnvironment()
                           : TerminalProfile{}) {}

TerminalPlatform::TerminalPlatform(int inputFd, int outputFd, const TerminalProfile& profile)
    : inputFd_(inputFd), outputFd_(outputFd), characterSet_(profile.characterSet) {
  const bool inputTty = ::isatty(inputFd_) == 1;
  const bool outputTty = ::isatty(outputFd_) == 1;
  const bool cursorControl = profile.type != TerminalType::dumb;
  const DisplayTraits traits = profile.displayTraits();
  // What undoes every mode a frame may set; a terminal without cursor
  // control gets none of them.
  const std::string resetBytes = cursorControl ? resetOfEveryMode(traits.cursorControl) : "";
  if (inputTty && outputTty && Terminal::sameTerminal(inputFd_, outputFd_)) {
    keyTerminal_ = display_ =
        &outputSideTerminal_.emplace(outputFd_, TerminalUse::keysAndDisplay, resetBytes);
  } else {
    if (inputTty) keyTerminal_ = &inputSideTerminal_.emplace(inputFd_, TerminalUse::keys);
    if (outputTty) {
      display_ = &outputSideTerminal_.emplace(outputFd_, TerminalUse::display, resetBytes);
    }
  }
  decoder_ = keyTerminal_ != nullptr ? KeyDecoder(keyTerminal_->eraseCharacter(), characterSet_)
                                     : KeyDecoder::forRedirectedInput();
  if (display_ != nullptr && !cursorControl) lineDisplay_.emplace(characterSet_);
  if (drawsModel()) {
    renderer_ = Renderer(traits);
    checkSize();
  }
}

TerminalPlatform::~TerminalPlatform() {
  writeHeldOutput();
  // The terminals restore themselves as they go; handBack has placed the
  // cursor already when the run ended through the console.
}

void TerminalPlatform::writeStandardOutput(std::string_view bytes) {
  if (outputFailed_) return;
  if (lineDisplay_) {
    lineDisplay_->appendText(bytes, standardOutput_);
  } else if (display_ != nullptr) {
    // At a terminal with cursor control the console writes its report into
    // the screen model, so nothing comes here; raw bytes must never reach it.
    return;
  } else {
    standardOutput_ += bytes;
  }
  if (standardOutput_.size() >= kStandardOutputFlushSize) flushStandardOutput();
}

void TerminalPlatform::showTypedLine(std::string_view line, std::size_t cursor) {
  if (lineDisplay_) lineDisplay_->appendTypedLine(line, cursor, standardOutput_);
}

int TerminalPlatform::writeHeldOutput() {
  if (standardOutput_.empty() || outputFailed_) {
    standardOutput_.clear();
    return 0;
  }
  const int error = writeErrorUnlessEnding(outputFd_, standardOutput_);
  standardOutput_.clear();
  // A reader that left loses the rest without a report, and the run goes on;
  // so does a terminal without cursor control that went away.
  if (error == 0 || error == EPIPE || display_ != nullptr) return 0;
  outputFailed_ = true;
  return error;
}

void TerminalPlatform::flushStandardOutput() {
  if (const int error = writeHeldOutput(); error != 0) {
    raiseFault(faultForHostError(error, FileMode::output));
  }
}

void TerminalPlatform::writeStandardError(std::string_view bytes) {
  if (::isatty(STDERR_FILENO) != 1) {
    writeUnlessEnding(STDERR_FILENO, bytes);
    return;
  }
  // A terminal shows the report's umlauts in its own character set, and
  // adds the carriage return of a line end itself.
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto glyph = static_cast<std::uint8_t>(bytes[i]);
    if (glyph == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    shown += glyph < 0x20 ? std::string(1, bytes[i]) : characterSet_.glyphBytes(glyph);
  }
  writeUnlessEnding(STDERR_FILENO, shown);
}

void TerminalPlatform::writeToDisplay(const std::string& bytes) {
  if (bytes.empty() || displayGone_) return;
  if (!display_->write(bytes)) {
    displayGone_ = true;
  } else if (endSignalRecorded()) {
    // The write gave way to the end of the run and may have stopped inside
    // a frame.
    renderer_.forgetModes();
  }
}

std::string TerminalPlatform::takePendingBells() {
  std::string bells(static_cast<std::size_t>(pendingBells_), kBel);
  pendingBells_ = 0;
  return bells;
}

bool TerminalPlatform::checkSize() {
  const TerminalSize size = display_->size();
  const bool changed = size != size_;
  size_ = size;
  renderer_.setTerminalRows(size.rows);
  // A terminal that tells no size is taken to be large enough; one of 24
  // rows shows 24 of the model's.
  const bool small = size.columns > 0 && size.rows > 0 &&
                     (size.columns < TextScreen::kColumns || size.rows < TextScreen::kRows - 1);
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

void TerminalPlatform::showScreen() {
  if (!drawsModel()) {
    standardOutput_ += takePendingBells();
    flushStandardOutput();
    return;
  }
  const TextScreen* screen = attachedScreen();
  if (screen == nullptr || handedBack_) return;
  std::string frame;
  if (!tooSmall_) renderer_.drawFrame(*screen, frame);
  // The bell goes outside the frame, after the picture it belongs to.
  frame += takePendingBells();
  writeToDisplay(frame);
}

void TerminalPlatform::beforeScroll() {
  if (drawsModel() && !tooSmall_ && renderer_.scrollWouldLoseUndrawnRow(*attachedScreen())) {
    showScreen();
  }
}

void TerminalPlatform::stopUntilContinued() {
  flushStandardOutput();
  std::string handBack;
  if (drawsModel()) renderer_.appendHandBack(handBack);
  if (display_ != nullptr) display_->restore(handBack);
  if (keyTerminal_ != nullptr && keyTerminal_ != display_) keyTerminal_->restore({});
  ::raise(SIGSTOP);
  // Going on: whatever the shell showed meanwhile is drawn over.
  takeTerminalsAgain();
}

void TerminalPlatform::takeTerminalsAgain() {
  if (keyTerminal_ != nullptr) keyTerminal_->resume();
  if (display_ != nullptr && display_ != keyTerminal_) display_->resume();
  renderer_.forget();
}

bool TerminalPlatform::actOnSignals() {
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
  if (drawsModel() && (pending.resized || redraw)) redraw = checkSize() || redraw;
  return redraw && drawsModel();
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
      showScreen();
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
  showScreen();
  while (!decoder_.hasKey() && !inputEnded_) {
    const std::chrono::milliseconds timeout =
        decoder_.holdsPartialInput() ? escapeTimeLeft() : std::chrono::milliseconds{-1};
    if (readInput(timeout)) showScreen();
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
  showScreen();
  const Clock::time_point end = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    pollfd wake{signals_.wakeFd(), POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    ::poll(&wake, 1, static_cast<int>(left.count()));
    if (actOnSignals()) showScreen();
  }
}

void TerminalPlatform::handBack() {
  if (handedBack_) return;
  handedBack_ = true;
  if (!drawsModel()) standardOutput_ += takePendingBells();
  // The ending wrote out and reported what could fail; nothing is left to report.
  writeHeldOutput();
  if (drawsModel()) {
    std::string bytes;
    const TextScreen* screen = attachedScreen();
    if (!tooSmall_ && screen != nullptr) renderer_.drawFrame(*screen, bytes);
    bytes += takePendingBells();
    renderer_.appendHandBack(bytes);
    display_->restore(bytes);
  } else if (display_ != nullptr) {
    display_->restore({});
  }
  if (keyTerminal_ != nullptr && keyTerminal_ != display_) keyTerminal_->restore({});
}

}  // namespace tunlin
