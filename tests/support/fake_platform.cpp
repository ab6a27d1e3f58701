#include "support/fake_platform.h"

#include "console/file_table/host_error_faults.h"
#include "faults/run_end.h"

namespace tunlin::testing {

FakeDisplay::FakeDisplay(FakePlatform& platform, bool showsModel)
    : platform_(platform), showsModel_(showsModel) {}

void FakeDisplay::putChar(std::uint8_t byte) {
  if (showsModel_) {
    attachedScreen()->putChar(byte);
  } else {
    redirected_.putChar(byte);
  }
}

void FakeDisplay::putText(std::string_view bytes) {
  if (showsModel_) {
    attachedScreen()->putText(bytes);
  } else {
    redirected_.putText(bytes);
  }
}

int FakeDisplay::printColumn() const {
  return showsModel_ ? attachedScreen()->column() : redirected_.column();
}

void FakeDisplay::finishTypedLine(std::string_view line) {
  if (!showsModel_) redirected_.putText(line);
}

void FakeDisplay::capture(std::string_view bytes) {
  failWith(platform_.outputFailure);
  if (!failed_) platform_.output += bytes;
}

void FakeDisplay::writeOut() {
  if (platform_.onWriteOut) platform_.onWriteOut();
  failWith(platform_.outputFailure);
  failWith(platform_.writeOutFailure);
}

void FakeDisplay::failWith(HostError error) {
  if (error == 0 || failed_) return;
  failed_ = true;
  raiseFault(faultForHostError(error, FileMode::output), FaultCause{"standard output", error});
}

void FakeDisplay::reportOnStandardError(std::string_view report, std::string_view reason) {
  if (showsModel_ || (platform_.errorIsOutput && !failed_)) return;
  platform_.errorOutput.append(report).append(reason);
}

void FakeDisplay::bell() {
  ++platform_.bells;
}

void FakeDisplay::beforeScroll() {
  ++platform_.scrolls;
}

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
  if (onWait) onWait(display_.screen());
  if (keys_.empty() && !held_.empty()) {
    keys_.push_back(held_.front());
    held_.pop_front();
  }
  if (keys_.empty()) ended_ = true;
}

void FakePlatform::discardTypeAhead() {
  ++discards;
  if (inputIsConsole_) keys_.clear();
}

}  // namespace tunlin::testing
