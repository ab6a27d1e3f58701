#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tunlin {

// Writes all of the bytes with as few write calls as the descriptor allows
// (one, unless it takes them in parts). False once it takes no more (a
// terminal that went away, a closed pipe); the rest is then lost.
bool writeAll(int fd, std::string_view bytes);
// The same, but once an end signal is recorded the rest is dropped (and the
// write counts as done), so that a stalled output cannot hold up the end.
bool writeUnlessEnding(int fd, std::string_view bytes);

// What the signals from outside asked for since the last look.
struct PendingSignals {
  int endSignal = 0;     // SIGTERM, SIGHUP or SIGINT: end the run by it
  bool stop = false;     // SIGTSTP: hand the terminal back and stop
  bool resumed = false;  // SIGCONT: take the terminal again and redraw
  bool resized = false;  // SIGWINCH: read the size again and redraw
  bool any() const { return endSignal != 0 || stop || resumed || resized; }
};

// The signal handlers of a run. They only record the signal and write a byte
// into a pipe whose reading end the waits poll, so a signal wakes a wait at
// once; the run acts on what they recorded. Fatal signals (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL, SIGQUIT) hand the terminals back through their
// emergency restore and go on to the action that was there before. One
// SignalWatch at a time; the previous handlers come back when it goes.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable while signals are waiting to be looked at.
  int wakeFd() const { return wakeRead_; }
  // Whether a signal was recorded that take() has not returned; no system call.
  bool pending() const;
  // The end signal recorded so far, 0 for none; no system call.
  int endSignal() const;
  // Empties the pipe and returns what was recorded since the last call. An
  // end signal is returned by every call from its arrival on.
  PendingSignals take();

 private:
  int wakeRead_ = -1;
};

// Sends a signal to this process with its default action, once the run has
// ended by it, so that the parent sees how it ended.
void reraiseWithDefaultAction(int signalNumber);

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What the run uses a terminal for: typing (raw keys, no echo, no signal
// keys), showing (no echo into the picture) or both.
enum class TerminalUse { keys, display, keysAndDisplay };

// One terminal taken over for the run: its settings changed with their undo
// recorded, and the one restore routine that undoes them. The only place that
// changes a terminal's settings.
class Terminal {
 public:
  Terminal(int fd, TerminalUse use);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_; }
  bool shows() const { return use_ != TerminalUse::keys; }
  // The byte the terminal's erase key sends, for the key decoder.
  std::uint8_t eraseCharacter() const { return eraseCharacter_; }
  // The Linux console's own cursor shapes instead of DECSCUSR.
  bool isLinuxConsole() const { return linuxConsole_; }
  // Columns and rows now; zeros when the terminal does not tell.
  TerminalSize size() const;

  // False once the terminal takes no more output.
  bool write(std::string_view bytes);
  // Drops what was typed and not yet read.
  void discardInput();

  // Hands the terminal back in one write: finalFrame, the reset of every
  // output mode the run may have changed (which leaves the cursor at the
  // top, as resetting the scroll region does), then placement, which puts
  // the cursor where the shell's prompt is to start; then the settings of the
  // start. Safe to call twice; a second call before resume() does nothing.
  void restore(std::string_view finalFrame, std::string_view placement);
  // Takes the terminal again with the run's settings, after a stop or when
  // the run goes on after one from outside (the shell may have changed them).
  void resume();

  // Whether two descriptors are the same terminal.
  static bool sameTerminal(int fdA, int fdB);

 private:
  void applyRunSettings();

  int fd_;
  TerminalUse use_;
  bool linuxConsole_;
  termios saved_{};
  bool settingsChanged_ = false;
  bool restored_ = true;
  std::uint8_t eraseCharacter_ = 127;
  std::string resetBytes_;
  int emergencySlot_ = -1;
};

}  // namespace tunlin
