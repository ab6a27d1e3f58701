#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen/text_screen.h"

namespace tunlin {

// Where the screen goes, chosen once where the platform is made: the screen
// model drawn on a terminal with cursor control, the screen text as lines on
// a terminal without it, or the screen text as bytes on a redirected
// standard output. The console and the line editor write the screen's text
// to it without asking which it is; it hears the model's bell and scrolls.
class Display : public ScreenEvents {
 public:
  // The screen model this display shows, given once by the console that owns
  // it; it outlives every use of the display.
  void attach(TextScreen& screen) {
    screen_ = &screen;
    screen.setEvents(this);
  }

  // Screen text at the print position, each byte as the model's putChar
  // takes it.
  virtual void putChar(std::uint8_t byte) = 0;
  virtual void putText(std::string_view bytes) = 0;
  // 1 to 81 on the model; the text of a redirected output counts on past the
  // width of the screen.
  virtual int printColumn() const = 0;

  // The line editor's line as it stands while the editor waits for a key,
  // and once Enter or the break has ended it. The model shows it through the
  // editor's echo; a redirected output takes it once it is complete, as
  // text; only a terminal without cursor control shows it as it is typed.
  virtual void showTypedLine(std::string_view line, std::size_t cursor) = 0;
  virtual void finishTypedLine(std::string_view line) = 0;
  // Before a wait for a key, the status line the model keeps on its bottom
  // row (the help viewer's keys). Only a terminal without cursor control,
  // which cannot keep it in view, shows it again, as a line of its own; a
  // redirected output takes the screen text alone.
  virtual void repeatStatusLine(std::string_view /*line*/) {}

  // Writes out the screen text held back. A redirected standard output that
  // cannot be written (other than by a reader that left) ends the run with
  // the fault of its host error, at the first write-out that fails, and
  // takes no more text from then on.
  virtual void writeOut() = 0;
  // The redirected standard output failed: it takes no report.
  virtual bool failed() const = 0;
  // A fault's report as the console writes it into the screen text (code
  // page 437, CR LF line ends), and the line of a file operation's reason
  // (the host's bytes; empty for other faults). A redirected standard output
  // puts them on the standard error too, where the caller of a batch run
  // looks, unless that is the same file or pipe; one that failed puts them
  // there alone. A terminal shows the report and nothing more.
  virtual void reportOnStandardError(std::string_view /*report*/, std::string_view /*reason*/) {}

 protected:
  // Null until attached.
  TextScreen* attachedScreen() const { return screen_; }

 private:
  TextScreen* screen_ = nullptr;
};

}  // namespace tunlin
