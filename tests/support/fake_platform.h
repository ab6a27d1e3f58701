#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_table/host_files.h"
#include "console/platform.h"
#include "console/screen/redirected_text.h"

namespace tunlin::testing {

class FakePlatform;

// The fake platform's display: the screen model itself, as at the console,
// or a redirected standard output captured in FakePlatform::output.
class FakeDisplay final : public Display {
 public:
  FakeDisplay(FakePlatform& platform, bool showsModel);
  FakeDisplay(const FakeDisplay&) = delete;
  FakeDisplay& operator=(const FakeDisplay&) = delete;

  void putChar(std::uint8_t byte) override;
  void putText(std::string_view bytes) override;
  int printColumn() const override;
  void showTypedLine(std::string_view /*line*/, std::size_t /*cursor*/) override {}
  void finishTypedLine(std::string_view line) override;
  void writeOut() override;
  bool failed() const override { return failed_; }
  void reportOnStandardError(std::string_view report, std::string_view reason) override;
  void bell() override;
  void beforeScroll() override;

  const TextScreen& screen() const { return *attachedScreen(); }

 private:
  void capture(std::string_view bytes);
  void failWith(HostError error);

  FakePlatform& platform_;
  bool showsModel_;
  bool failed_ = false;
  RedirectedText redirected_{[this](std::string_view bytes) { capture(bytes); }};
};

// A scripted keyboard and a captured standard output. When the script runs
// out at a wait, the input counts as ended, as a terminal that went away.
class FakePlatform : public Platform {
 public:
  explicit FakePlatform(bool inputIsConsole = true, bool outputIsConsole = true)
      : inputIsConsole_(inputIsConsole), outputIsConsole_(outputIsConsole) {}

  // One-byte keys, one per byte.
  void type(std::string_view bytes);
  void press(const KeyText& key);

  Display& display() override { return display_; }
  bool keyPromptAfterFault() const override { return inputIsConsole_ && outputIsConsole_; }

  std::optional<KeyText> takeKey() override;
  bool keyWaiting() override { return !keys_.empty(); }
  bool inputEnded() override { return ended_; }
  void waitForInput() override;
  void discardTypeAhead() override;
  void pause(std::chrono::milliseconds) override { ++pauses; }
  int endSignalReceived() const override { return endSignal; }
  void handBack() override { ++handBacks; }

  // Keys typed from now on arrive one at a time, each only after the program
  // waited for it, as a person types; before, they all wait typed ahead.
  void typeOneAtATime() { releaseAtWait_ = true; }
  std::size_t keysLeft() const { return keys_.size() + held_.size(); }

  // Called with the screen at every wait for a key.
  std::function<void(const TextScreen&)> onWait;
  // Called at every write-out of a redirected output, before it fails.
  std::function<void()> onWriteOut;

  // A signal from outside that the run has not acted on yet.
  int endSignal = 0;
  // The host error of the standard output: the next write or write-out of it
  // fails with it, and the output takes nothing from then on.
  HostError outputFailure = 0;
  // The same for the next write-out only: the writes before it go.
  HostError writeOutFailure = 0;

  // The standard error is the same file or pipe as the redirected output.
  bool errorIsOutput = false;

  std::string output;
  // What a redirected output put on the standard error, as the console gave
  // it (code page 437 with CR LF, before the locale's character set).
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
  bool releaseAtWait_ = false;
  std::deque<KeyText> keys_;  // waiting in the keyboard queue
  std::deque<KeyText> held_;  // not yet typed
  FakeDisplay display_{*this, outputIsConsole_};
};

}  // namespace tunlin::testing
