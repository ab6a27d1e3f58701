#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/key_text.h"
#include "console/screen/display.h"

namespace tunlin {

// The console's one window on the outside world: the keyboard (or a
// redirected standard input), the display of the screen (and of the
// reports on the standard error), the pause and the signals. The real terminal, the redirected
// streams and the fakes of the tests implement it.
class Platform {
 public:
  virtual ~Platform() = default;

  // Where the screen goes, chosen when the platform was made.
  virtual Display& display() = 0;
  // Both standard streams are the console: a fault or a break leaves its
  // report on the screen until a key is pressed. Decided at the start.
  virtual bool keyPromptAfterFault() const = 0;

  // The next waiting key, or nothing. Never waits for the keyboard; on a
  // redirected input it takes the next byte. Nothing is also the answer once
  // the input has ended.
  virtual std::optional<KeyText> takeKey() = 0;
  // Whether a key is waiting, without taking it.
  virtual bool keyWaiting() = 0;
  // The redirected input is exhausted, or the terminal went away.
  virtual bool inputEnded() = 0;
  // Shows the screen as it is now and blocks until a key is waiting or the
  // input has ended. Ends the run (RunEnded) when a signal asks for it.
  virtual void waitForInput() = 0;
  // Drops every key typed ahead.
  virtual void discardTypeAhead() = 0;

  virtual void pause(std::chrono::milliseconds duration) = 0;

  // The signal from outside (SIGTERM, SIGHUP, SIGINT and the others that end
  // a process without a core) that asked the run to end, 0 for none; one
  // that came after the last wait is found here.
  virtual int endSignalReceived() const = 0;

  // Hands the console back as it was before the run, the last picture of
  // the screen shown; safe to call twice.
  virtual void handBack() = 0;
};

}  // namespace tunlin
