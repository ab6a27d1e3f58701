#include "console/terminal/model_display.h"

#include "console/screen/control_bytes.h"
#include "console/terminal/signal_watch.h"

namespace tunlin {

ModelDisplay::ModelDisplay(Terminal& terminal, const DisplayTraits& traits)
    : terminal_(terminal), renderer_(traits) {
  checkSize();
}

void ModelDisplay::writeToTerminal(const std::string& bytes) {
  if (bytes.empty() || terminalGone_) return;
  if (!terminal_.write(bytes)) {
    terminalGone_ = true;
  } else if (endSignalRecorded()) {
    // The write gave way to the end of the run and may have stopped inside
    // a frame.
    renderer_.forgetModes();
  }
}

std::string ModelDisplay::takePendingBells() {
  std::string bells(static_cast<std::size_t>(pendingBells_),
                    static_cast<char>(control_byte::kBell));
  pendingBells_ = 0;
  return bells;
}

bool ModelDisplay::checkSize() {
  const TerminalSize size = terminal_.size();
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
    writeToTerminal(notice);
  }
  if (changed) renderer_.forget();
  const bool redraw = tooSmall_ != small || (changed && !small);
  tooSmall_ = small;
  return redraw;
}

void ModelDisplay::show() {
  const TextScreen* screen = attachedScreen();
  if (screen == nullptr || handedBack_) return;
  std::string frame;
  if (!tooSmall_) renderer_.drawFrame(*screen, frame);
  // The bell goes outside the frame, after the picture it belongs to.
  frame += takePendingBells();
  writeToTerminal(frame);
}

void ModelDisplay::beforeScroll() {
  if (!tooSmall_ && renderer_.scrollWouldLoseUndrawnRow(*attachedScreen())) show();
}

bool ModelDisplay::showAgainAfter(bool resized, bool retaken) {
  if (!resized && !retaken) return false;
  return checkSize() || retaken;
}

void ModelDisplay::suspend() {
  std::string handBack;
  renderer_.appendHandBack(handBack);
  terminal_.restore(handBack);
}

void ModelDisplay::resume() {
  terminal_.resume();
  renderer_.forget();
}

void ModelDisplay::handBack() {
  handedBack_ = true;
  std::string bytes;
  const TextScreen* screen = attachedScreen();
  if (!tooSmall_ && screen != nullptr) renderer_.drawFrame(*screen, bytes);
  bytes += takePendingBells();
  renderer_.appendHandBack(bytes);
  terminal_.restore(bytes);
}

}  // namespace tunlin
