#pragma once

#include "console/screen/redirected_text.h"
#include "console/terminal/error_stream.h"
#include "console/terminal/held_output.h"
#include "console/terminal/terminal_display.h"

namespace tunlin {

// A standard output that is no terminal: the screen text goes to it as
// bytes, the model is not shown and the bell does not ring. The typed line
// goes once it is complete, so that a transcript shows what was typed. A
// reader that left loses the rest without a report; any other failure ends
// the run at the write-out that meets it, a fault of the "standard output".
// A fault's report goes to the error stream too, unless that is the output.
class StreamDisplay final : public TerminalDisplay {
 public:
  StreamDisplay(int fd, ErrorStream errorStream, bool errorStreamIsOutput)
      : held_(fd), errorStream_(errorStream), errorStreamIsOutput_(errorStreamIsOutput) {}
  ~StreamDisplay() override { writeHeld(); }
  StreamDisplay(const StreamDisplay&) = delete;
  StreamDisplay& operator=(const StreamDisplay&) = delete;

  void putChar(std::uint8_t byte) override { text_.putChar(byte); }
  void putText(std::string_view bytes) override { text_.putText(bytes); }
  int printColumn() const override { return text_.column(); }
  void showTypedLine(std::string_view /*line*/, std::size_t /*cursor*/) override {}
  void finishTypedLine(std::string_view line) override { putText(line); }
  void writeOut() override;
  bool failed() const override { return failed_; }
  void reportOnStandardError(std::string_view report, std::string_view reason) override;

  void bell() override {}
  void beforeScroll() override {}

  void show() override { writeOut(); }
  bool showAgainAfter(bool /*resized*/, bool /*retaken*/) override { return false; }
  void suspend() override { writeOut(); }
  void resume() override {}
  // The ending wrote out and reported what could fail; nothing is left to
  // report.
  void handBack() override { writeHeld(); }

 private:
  void hold(std::string_view bytes);
  // The host error that stopped the write-out, 0 when it went.
  int writeHeld();

  HeldOutput held_;
  ErrorStream errorStream_;
  bool errorStreamIsOutput_;
  RedirectedText text_{[this](std::string_view bytes) { hold(bytes); }};
  bool failed_ = false;
};

}  // namespace tunlin
