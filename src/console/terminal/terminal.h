#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/emergency_restore.h"

namespace tunlin {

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
  // resetBytes undo every output mode the run may set on a terminal that
  // shows (empty for one without cursor control); a fatal signal's restore
  // writes them.
  Terminal(int fd, TerminalUse use, std::string resetBytes = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_; }
  bool shows() const { return use_ != TerminalUse::keys; }
  // The byte the terminal's erase key sends, for the key decoder.
  std::uint8_t eraseCharacter() const { return eraseCharacter_; }
  // Columns and rows now; zeros when the terminal does not tell.
  TerminalSize size() const;

  // False once the terminal takes no more output.
  bool write(std::string_view bytes);
  // Drops what was typed and not yet read.
  void discardInput();

  // Hands the terminal back: the bytes in one write (on a terminal that
  // shows: the last frame, the reset of the modes it changed and the cursor
  // where the shell's prompt is to start), then the settings of the start.
  // Safe to call twice; a second call before resume() does nothing.
  void restore(std::string_view bytes);
  // Takes the terminal again with the run's settings, after a stop or when
  // the run goes on after one from outside (the shell may have changed them).
  void resume();

  // Whether two descriptors are the same terminal.
  static bool sameTerminal(int fdA, int fdB);

 private:
  void applyRunSettings();

  int fd_;
  TerminalUse use_;
  termios saved_{};
  // The settings of the start could be read: the run changes them and sets
  // them back (false for a descriptor that is no terminal after all).
  bool settingsSaved_ = false;
  bool restored_ = true;
  std::uint8_t eraseCharacter_ = 127;
  std::string resetBytes_;
  std::optional<EmergencyRestore> emergency_;
};

}  // namespace tunlin
