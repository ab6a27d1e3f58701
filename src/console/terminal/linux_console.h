#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "console/platform.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/renderer.h"
#include "console/terminal/terminal.h"

namespace tunlin {

// The platform of a run on Linux. Standard input and output are tested once:
// a terminal on standard input gives decoded keys, a terminal on standard
// output shows the screen model through the renderer; a redirected side
// gives the bytes of the input as keys, or takes the screen text as bytes.
// The terminal is written only at waits, at the pause, before a scroll that
// would lose an undrawn row, and when it is handed back; each time in one
// write. Signals from outside are acted on at the next key poll or wait.
class LinuxConsole final : public Platform {
 public:
  LinuxConsole(int inputFd, int outputFd);
  ~LinuxConsole() override;
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  void attach(const TextScreen& screen) override { screen_ = &screen; }
  bool inputIsConsole() const override { return keyTerminal_ != nullptr; }
  bool outputIsConsole() const override { return display_ != nullptr; }
  void writeStandardOutput(std::string_view bytes) override;

  std::optional<KeyText> takeKey() override;
  bool keyWaiting() override;
  bool inputEnded() override { return inputEnded_ && keys_.empty(); }
  void waitForInput(const TextScreen& screen) override;
  void discardTypeAhead() override;
  void pause(std::chrono::milliseconds duration) override;
  int endSignalReceived() const override { return signals_.endSignal(); }
  void handBack(const TextScreen& screen) override;

  // Only a terminal rings; a redirected output has no bell.
  void bell() override {
    if (display_ != nullptr) ++pendingBells_;
  }
  void beforeScroll(const TextScreen& screen) override;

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

  void showScreen(const TextScreen& screen);
  // The attached screen as it is now, for draws that come between waits.
  void showAttachedScreen();
  // Raw mode again after a stop, and a whole new picture.
  void takeTerminalsAgain();
  void writeToDisplay(const std::string& bytes);
  void flushStandardOutput();

  int inputFd_;
  int outputFd_;
  SignalWatch signals_;
  std::optional<Terminal> firstTerminal_;
  std::optional<Terminal> secondTerminal_;
  Terminal* keyTerminal_ = nullptr;  // the terminal on standard input
  Terminal* display_ = nullptr;      // the terminal on standard output

  std::optional<KeyDecoder> decoder_;
  Clock::time_point lastByteTime_{};
  std::deque<KeyText> keys_;
  bool inputEnded_ = false;
  bool signalEndRaised_ = false;

  Renderer renderer_;
  TerminalSize size_;
  bool tooSmall_ = false;
  bool displayGone_ = false;
  int pendingBells_ = 0;
  bool handedBack_ = false;
  // The console's model, shown by draws that come between waits (the pause,
  // a redirected input's read, a redraw asked for by a signal).
  const TextScreen* screen_ = nullptr;

  std::string standardOutput_;
};

}  // namespace tunlin
