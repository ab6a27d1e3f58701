#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunlin::curve {

// The curve as following needs it: the step for a frequency, nothing outside
// the curve, and the range for the message that says so.
struct CurveLookup {
  std::function<std::optional<std::int64_t>(double kHz)> stepFor;
  double lowestKHz = 0;
  double highestKHz = 0;
};

struct FollowSettings {
  std::chrono::milliseconds interval{200};
  double minChangeKHz = 0.5;
};

// What one poll of the radio asks to be done: a step line for standard
// output, messages for standard error (one line each, without its line end)
// and how long to wait before the next poll.
struct PollAnswer {
  std::optional<std::int64_t> step;
  double kHz = 0.0;  // the reading the step is for
  std::vector<std::string> messages;
  std::chrono::milliseconds pause{0};
};

// Decides, poll by poll, what following the radio prints. It keeps no clock
// and does no I/O; it is told each reading or each failure to read.
class FollowLoop {
 public:
  // The longest pause between tries while the radio does not answer.
  static constexpr std::chrono::milliseconds kLongestRetryPause{5000};

  // Throws std::invalid_argument for an interval that is not positive or a
  // minimum change that is negative or not a number.
  FollowLoop(CurveLookup curve, FollowSettings settings);

  PollAnswer reading(double hz);
  // The radio answered a number that is no frequency; said once for a run
  // of them, and polled again at the interval.
  PollAnswer noFrequency(double value);
  // `reason` says what failed; it is shown once for a run of failures.
  PollAnswer failure(std::string_view reason);

 private:
  // The start of every answer the radio gave.
  PollAnswer answered();
  bool movedEnough(double hz) const;
  std::chrono::milliseconds retryPause() const;

  CurveLookup curve_;
  FollowSettings settings_;
  double minChangeHz_;
  std::optional<double> lastPrintedHz_;
  bool outside_ = false;
  bool noFrequency_ = false;
  int failures_ = 0;
  bool everAnswered_ = false;
};

}  // namespace tunlin::curve
