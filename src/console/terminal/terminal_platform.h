#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "console/platform.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/signal_watch.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_profile.h"

namespace tunlin {

// The platform of a run on Linux, at a terminal or on redirected streams.
// Standard input and output are tested once: a terminal on standard input
// gives decoded keys, a redirected input gives its bytes as keys. Where the
// screen goes is chosen once, here: the model drawn on a terminal with
// cursor control, the screen text as lines on a terminal without it, or the
// screen text as bytes on a redirected output. The display is written only
// at waits, at the pause, and when it is handed back (and the model before a
// scroll that would lose an undrawn row). Signals from outside are acted on
// at the next key poll or wait.
class TerminalPlatform final : public Platform {
 public:
  // With the profile of the process's environment.
  TerminalPlatform(int inputFd, int outputFd);
  TerminalPlatform(int inputFd, int outputFd, const TerminalProfile& profile);
  ~TerminalPlatform() override = default;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  Display& display() override { return *display_; }
  bool keyPromptAfterFault() const override { return keyPromptAfterFault_; }

  std::optional<KeyText> takeKey() override;
  bool keyWaiting() override;
  bool inputEnded() override { return inputEnded_ && !decoder_.hasKey(); }
  void waitForInput() override;
  void discardTypeAhead() override;
  void pause(std::chrono::milliseconds duration) override;
  int endSignalReceived() const override { return signals_.endSignal(); }
  void handBack() override;

 private:
  using Clock = std::chrono::steady_clock;

  // The display of a standard output that is a terminal, which is taken
  // over for it (and for the keys too, by its use).
  std::unique_ptr<TerminalDisplay> displayOnTerminal(const TerminalProfile& profile,
                                                     TerminalUse use);

  // Waits up to timeout (negative: without limit) for input or a signal,
  // reads what came and acts on the signals. True when the screen must be
  // shown again.
  bool readInput(std::chrono::milliseconds timeout);
  void readAvailableBytes();
  void resolveEscapeTimeout();
  std::chrono::milliseconds escapeTimeLeft() const;
  bool actOnSignals();
  void stopUntilContinued();
  // Raw mode again after a stop, and a whole new picture.
  void takeTerminalsAgain();

  int inputFd_;
  int outputFd_;
  SignalWatch signals_;
  // The terminals taken over: one when both streams are the same terminal,
  // else one for each side that is a terminal.
  std::optional<Terminal> keysOnlyTerminal_;
  std::optional<Terminal> outputSideTerminal_;
  Terminal* keyTerminal_ = nullptr;  // the terminal on standard input

  CharacterSet characterSet_;
  KeyDecoder decoder_;  // the one queue of keys, terminal or redirected
  Clock::time_point lastByteTime_{};
  bool inputEnded_ = false;
  bool signalEndRaised_ = false;

  // After the terminals: what it holds goes out before they are restored.
  std::unique_ptr<TerminalDisplay> display_;
  bool keyPromptAfterFault_ = false;
  bool handedBack_ = false;
};

}  // namespace tunlin
