#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/key_text.h"
#include "console/screen/text_screen.h"

namespace tunlin {

// The console's one window on the outside world: the keyboard (or a
// redirected standard input), the display of the screen model (or a
// redirected standard output), the bell and the pause. The real terminal,
// the redirected streams and the fakes of the tests implement it.
class Platform : public ScreenEvents {
 public:
  // The screen model this platform shows and whose bell and scrolls it hears,
  // given once by the console that owns it; it outlives every use of the
  // platform.
  void attach(TextScreen& screen) {
    screen_ = &screen;
    screen.setEvents(this);
  }

  // Tested once at the start of the run.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;

  // Bytes for the standard output: the screen text when the output is
  // redirected, the fault report and the break text. A redirected standard
  // output that cannot be written (other than by a reader that left) ends
  // the run with the fault of its host error, at the first write-out that
  // fails, and takes no more bytes from then on.
  virtual void writeStandardOutput(std::string_view bytes) = 0;
  // Writes out what the standard output holds; may end the run as above.
  virtual void flushStandardOutput() = 0;
  // The redirected standard output failed: reports go to the standard error.
  virtual bool standardOutputFailed() const = 0;
  virtual void writeStandardError(std::string_view bytes) = 0;
  // The line editor's line as it stands while the editor waits, when the
  // output is redirected. A file or a pipe takes it once it is complete, as
  // text; only a terminal without cursor control shows it as it is typed.
  virtual void showTypedLine(std::string_view /*line*/, std::size_t /*cursor*/) {}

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

 protected:
  // Null until attached.
  const TextScreen* attachedScreen() const { return screen_; }

 private:
  const TextScreen* screen_ = nullptr;
};

}  // namespace tunlin
