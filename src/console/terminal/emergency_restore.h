#pragma once

#include <termios.h>

#include <string_view>

namespace tunlin {

// One terminal's way back after a fatal signal, when no destructor will run:
// fixed bytes to write and fixed settings to set, prepared in full before it
// is armed, so that the signal handler does only async-signal-safe calls.
// There are slots for two terminals (keyboard and display).
class EmergencyRestore {
 public:
  // Takes a free slot (without one the terminal has no emergency restore).
  // settings may be null: nothing to set back.
  EmergencyRestore(int fd, std::string_view bytes, const termios* settings);
  ~EmergencyRestore();
  EmergencyRestore(const EmergencyRestore&) = delete;
  EmergencyRestore& operator=(const EmergencyRestore&) = delete;

  void arm();
  void disarm();

 private:
  int slot_ = -1;
};

// Runs every armed restore once and disarms it. Async-signal-safe: for the
// handler of a fatal signal.
void runEmergencyRestores();

}  // namespace tunlin
