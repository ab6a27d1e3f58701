#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_table/host_files.h"
#include "console/platform.h"

namespace tunlin::testing {

// A scripted keyboard and a captured standard output. When the script runs
// out at a wait, the input counts as ended, as a terminal that went away.
class FakePlatform : public Platform {
 public:
  explicit FakePlatform(bool inputIsConsole = true, bool outputIsConsole = true)
      : inputIsConsole_(inputIsConsole), outputIsConsole_(outputIsConsole) {}

  // One-byte keys, one per byte.
  void type(std::string_view bytes);
  void press(const KeyText& key);

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  void writeStandardOutput(std::string_view bytes) override;
  void flushStandardOutput() override;
  bool standardOutputFailed() const override { return outputFailed_; }
  void writeStandardError(std::string_view bytes) override { errorOutput += bytes; }

  std::optional<KeyText> takeKey() override;
  bool keyWaiting() override { return !keys_.empty(); }
  bool inputEnded() override { return ended_; }
  void waitForInput() override;
  void discardTypeAhead() override;
  void pause(std::chrono::milliseconds) override { ++pauses; }
  int endSignalReceived() const override { return endSignal; }
  void handBack() override { ++handBacks; }
  void bell() override { ++bells; }
  void beforeScroll() override { ++scrolls; }

  // Keys typed from now on arrive one at a time, each only after the program
  // waited for it, as a person types; before, they all wait typed ahead.
  void typeOneAtATime() { releaseAtWait_ = true; }
  std::size_t keysLeft() const { return keys_.size() + held_.size(); }

  // Called with the screen at every wait for a key.
  std::function<void(const TextScreen&)> onWait;

  // A signal from outside that the run has not acted on yet.
  int endSignal = 0;
  // The host error of the standard output: the next write or write-out of it
  // fails with it, and the output takes nothing from then on.
  HostError outputFailure = 0;

  std::string output;
  std::string errorOutput;
  int bells = 0;
  int scrolls = 0;
  int waits = 0;
  int pauses = 0;
  int handBacks = 0;
  int discards = 0;

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
  bool ended_ = false;
  bool outputFailed_ = false;
  bool releaseAtWait_ = false;
  std::deque<KeyText> keys_;  // waiting in the keyboard queue
  std::deque<KeyText> held_;  // not yet typed
};

}  // namespace tunlin::testing
