#pragma once

#include <string>

#include "console/terminal/renderer.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_display.h"

namespace tunlin {

// A terminal with cursor control: the screen text goes into the model, and
// the renderer draws the model on the terminal at waits, at the pause,
// before a scroll that would lose an undrawn row, and when the terminal is
// handed back; each time in one write. A window too small for the model
// shows its size instead.
class ModelDisplay final : public TerminalDisplay {
 public:
  // A window too small is told at once.
  ModelDisplay(Terminal& terminal, const DisplayTraits& traits);

  void putChar(std::uint8_t byte) override { attachedScreen()->putChar(byte); }
  void putText(std::string_view bytes) override { attachedScreen()->putText(bytes); }
  int printColumn() const override { return attachedScreen()->column(); }
  // The line editor's echo on the model shows the line.
  void showTypedLine(std::string_view /*line*/, std::size_t /*cursor*/) override {}
  void finishTypedLine(std::string_view /*line*/) override {}
  void writeOut() override {}
  bool failed() const override { return false; }

  void bell() override { ++pendingBells_; }
  void beforeScroll() override;

  void show() override;
  bool showAgainAfter(bool resized, bool retaken) override;
  void suspend() override;
  void resume() override;
  void handBack() override;

 private:
  // Whether the picture must be drawn anew for the terminal's size now.
  bool checkSize();
  void writeToTerminal(const std::string& bytes);
  std::string takePendingBells();

  Terminal& terminal_;
  Renderer renderer_;
  TerminalSize size_;
  bool tooSmall_ = false;
  bool terminalGone_ = false;
  bool handedBack_ = false;
  int pendingBells_ = 0;
};

}  // namespace tunlin
