#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/platform.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/line_display.h"
#include "console/terminal/renderer.h"
#include "console/terminal/signal_watch.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_profile.h"

namespace tunlin {

// The platform of a run on Linux, at a terminal or on redirected streams.
// Standard input and output are tested once: a terminal on standard input
// gives decoded keys, a terminal on standard output shows the screen model
// through the renderer; a redirected side gives the bytes of the input as
// keys, or takes the screen text as bytes. A terminal without cursor control
// counts as no console for the output: it takes the screen text as a
// redirected output does, through a LineDisplay, and shows the typed line as
// it is typed. The terminal is written only at waits, at the pause, before a
// scroll that would lose an undrawn row, and when it is handed back; each
// time in one write. Signals from outside are acted on at the next key poll
// or wait.
class TerminalPlatform final : public Platform {
 public:
  // With the profile of the process's environment.
  TerminalPlatform(int inputFd, int outputFd);
  TerminalPlatform(int inputFd, int outputFd, const TerminalProfile& profile);
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  bool inputIsConsole() const override { return keyTerminal_ != nullptr; }
  bool outputIsConsole() const override { return drawsModel(); }
  void writeStandardOutput(std::string_view bytes) override;
  void flushStandardOutput() override;
  bool standardOutputFailed() const override { return outputFailed_; }
  void writeStandardError(std::string_view bytes) override;
  void showTypedLine(std::string_view line, std::size_t cursor) override;

  std::optional<KeyText> takeKey() override;
  bool keyWaiting() override;
  bool inputEnded() override { return inputEnded_ && !decoder_.hasKey(); }
  void waitForInput() override;
  void discardTypeAhead() override;
  void pause(std::chrono::milliseconds duration) override;
  int endSignalReceived() const override { return signals_.endSignal(); }
  void handBack() override;

  // Only a terminal rings; a redirected output has no bell.
  void bell() override {
    if (display_ != nullptr) ++pendingBells_;
  }
  void beforeScroll() override;

 private:
  using Clock = std::chrono::steady_clock;

  // Waits up to timeout (negative: without limit) for input or a signal,
  // reads what came and acts on the signals. True when the picture on the
  // terminal must be drawn again.
  bool readInput(std::chrono::milliseconds timeout);
  void readAvailableBytes();
  void resolveEscapeTimeout();
  std::chrono::milliseconds escapeTimeLeft() const;
  bool actOnSignals();
  void stopUntilContinued();
  bool checkSize();

  // The attached screen as it is now, with the bells rung since the last
  // picture; on a redirected output, the screen text written so far goes out.
  void showScreen();
  // The renderer draws the model: a terminal with cursor control shows.
  bool drawsModel() const { return display_ != nullptr && !lineDisplay_; }
  // Raw mode again after a stop, and a whole new picture.
  void takeTerminalsAgain();
  void writeToDisplay(const std::string& bytes);
  // Writes out the held screen text of a redirected output; the host error
  // that stopped it, 0 when it went (or a reader that left lost it).
  int writeHeldOutput();
  std::string takePendingBells();

  int inputFd_;
  int outputFd_;
  SignalWatch signals_;
  // The terminals taken over: one when both streams are the same terminal,
  // else one for each side that is a terminal.
  std::optional<Terminal> inputSideTerminal_;
  std::optional<Terminal> outputSideTerminal_;
  Terminal* keyTerminal_ = nullptr;  // the terminal on standard input
  Terminal* display_ = nullptr;      // the terminal on standard output

  CharacterSet characterSet_;
  KeyDecoder decoder_;  // the one queue of keys, terminal or redirected
  Clock::time_point lastByteTime_{};
  bool inputEnded_ = false;
  bool signalEndRaised_ = false;

  Renderer renderer_;
  std::optional<LineDisplay> lineDisplay_;  // a display without cursor control
  TerminalSize size_;
  bool tooSmall_ = false;
  bool displayGone_ = false;
  int pendingBells_ = 0;
  bool handedBack_ = false;

  std::string standardOutput_;
  bool outputFailed_ = false;
};

}  // namespace tunlin
