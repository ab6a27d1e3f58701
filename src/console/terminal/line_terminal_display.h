#pragma once

#include <string>

#include "console/screen/redirected_text.h"
#include "console/terminal/held_output.h"
#include "console/terminal/line_display.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_display.h"

namespace tunlin {

// A terminal without cursor control: it takes the screen text as a
// redirected standard output does, each glyph in its own character set, and
// shows the typed line as it is typed (through a LineDisplay), and the
// status line again at a wait. It rings the bell; one that went away takes
// the rest without a report.
class LineTerminalDisplay final : public TerminalDisplay {
 public:
  LineTerminalDisplay(Terminal& terminal, CharacterSet characterSet)
      : terminal_(terminal), lines_(std::move(characterSet)), held_(terminal.fd()) {}
  ~LineTerminalDisplay() override { held_.writeOut(); }
  LineTerminalDisplay(const LineTerminalDisplay&) = delete;
  LineTerminalDisplay& operator=(const LineTerminalDisplay&) = delete;

  void putChar(std::uint8_t byte) override { text_.putChar(byte); }
  void putText(std::string_view bytes) override { text_.putText(bytes); }
  int printColumn() const override { return text_.column(); }
  void showTypedLine(std::string_view line, std::size_t cursor) override {
    lines_.appendTypedLine(line, cursor, held_.bytes());
  }
  // The line display knows the line as shown and sends no more of it.
  void finishTypedLine(std::string_view line) override { putText(line); }
  void repeatStatusLine(std::string_view line) override {
    lines_.appendStatusLine(line, held_.bytes());
  }
  void writeOut() override { held_.writeOut(); }
  bool failed() const override { return false; }

  void bell() override { ++pendingBells_; }
  void beforeScroll() override {}

  void show() override;
  bool showAgainAfter(bool /*resized*/, bool /*retaken*/) override { return false; }
  void suspend() override;
  void resume() override { terminal_.resume(); }
  void handBack() override;

 private:
  void hold(std::string_view bytes);
  void holdPendingBells();

  Terminal& terminal_;
  LineDisplay lines_;
  HeldOutput held_;
  RedirectedText text_{[this](std::string_view bytes) { hold(bytes); }};
  int pendingBells_ = 0;
};

}  // namespace tunlin
