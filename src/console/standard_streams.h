#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/platform.h"

namespace tunlin {

// The platform of a run whose standard input and output are not a terminal:
// keys are the bytes of standard input, the screen text goes to standard
// output.
class StandardStreams : public Platform {
 public:
  StandardStreams(int inputFd, int outputFd);
  ~StandardStreams() override;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  void writeStandardOutput(std::string_view bytes) override;

  std::optional<KeyText> takeKey() override;
  bool keyWaiting() override;
  bool inputEnded() override { return inputEnded_; }
  void waitForInput(const TextScreen& screen) override;
  void discardTypeAhead() override;
  void pause(std::chrono::milliseconds duration) override;
  void handBack(const TextScreen& screen) override;

  void bell() override {}
  void beforeScroll(const TextScreen&) override {}

  // Writes out what is buffered for the standard output.
  void flushOutput();

 private:
  bool fillInput(bool wait);

  int inputFd_;
  int outputFd_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  bool inputEnded_ = false;
  std::array<char, 4096> input_{};
  std::size_t inputStart_ = 0;
  std::size_t inputEnd_ = 0;
  std::string output_;
};

}  // namespace tunlin
