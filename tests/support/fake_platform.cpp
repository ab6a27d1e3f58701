#include "support/fake_platform.h"

#include "console/file_table/host_error_faults.h"
#include "faults/run_end.h"

namespace tunlin::testing {

void FakePlatform::type(std::string_view bytes) {
  for (const char byte : bytes) press(KeyText::character(static_cast<std::uint8_t>(byte)));
}

void FakePlatform::press(const KeyText& key) {
  if (releaseAtWait_) {
    held_.push_back(key);
  } else {
    keys_.push_back(key);
  }
}

std::optional<KeyText> FakePlatform::takeKey() {
  if (keys_.empty()) {
    // A redirected input has no "not yet": its end is known at the poll.
    if (!inputIsConsole_ && held_.empty()) ended_ = true;
    return std::nullopt;
  }
  KeyText key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakePlatform::waitForInput() {
  ++waits;
  if (onWait) onWait(*attachedScreen());
  if (keys_.empty() && !held_.empty()) {
    keys_.push_back(held_.front());
    held_.pop_front();
  }
  if (keys_.empty()) ended_ = true;
}

void FakePlatform::writeStandardOutput(std::string_view bytes) {
  flushStandardOutput();
  if (!outputFailed_) output += bytes;
}

void FakePlatform::flushStandardOutput() {
  if (outputFailure == 0 || outputFailed_) return;
  outputFailed_ = true;
  raiseFault(faultForHostError(outputFailure, FileMode::output));
}

void FakePlatform::discardTypeAhead() {
  ++discards;
  if (inputIsConsole_) keys_.clear();
}

}  // namespace tunlin::testing
