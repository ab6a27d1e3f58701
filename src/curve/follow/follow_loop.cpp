#include "curve/follow/follow_loop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

// Readings come in whole hertz; the minimum change is given in decimal kHz,
// whose conversion may fall a hair short of the whole number it names.
constexpr double kHzTolerance = 1e-6;

std::string kHzText(double kHz) {
  return quantityText(kHz, "kHz");
}

std::string rangeText(const CurveLookup& curve) {
  return numberText(curve.lowestKHz) + " to " + kHzText(curve.highestKHz);
}

}  // namespace

FollowLoop::FollowLoop(CurveLookup curve, FollowSettings settings)
    : curve_(std::move(curve)), settings_(settings), minChangeHz_(settings.minChangeKHz * 1000) {
  if (settings_.interval.count() <= 0) throw std::invalid_argument("the interval must be positive");
  if (!(settings_.minChangeKHz >= 0) || !std::isfinite(settings_.minChangeKHz)) {
    throw std::invalid_argument("the minimum change must be a number of 0 or more");
  }
}

PollAnswer FollowLoop::answered() {
  PollAnswer answer;
  answer.pause = settings_.interval;
  if (failures_ > 0) {
    answer.messages.push_back(everAnswered_ ? "the radio answers again" : "the radio answers");
  }
  failures_ = 0;
  everAnswered_ = true;
  return answer;
}

PollAnswer FollowLoop::reading(double hz) {
  PollAnswer answer = answered();
  noFrequency_ = false;
  const double kHz = hz / 1000;
  const std::optional<std::int64_t> step = curve_.stepFor(kHz);
  if (!step) {
    if (!outside_) {
      answer.messages.push_back(kHzText(kHz) + " is outside the curve (" + rangeText(curve_) + ")");
    }
    outside_ = true;
    return answer;
  }
  const bool cameBack = outside_;
  if (cameBack) answer.messages.push_back(kHzText(kHz) + " is inside the curve");
  outside_ = false;
  if (cameBack || movedEnough(hz)) {
    answer.step = *step;
    answer.kHz = kHz;
    lastPrintedHz_ = hz;
  }
  return answer;
}

PollAnswer FollowLoop::noFrequency(double value) {
  PollAnswer answer = answered();
  if (!noFrequency_) {
    answer.messages.push_back("the radio reads " + quantityText(value, "Hz") +
                              ", which is no frequency");
  }
  noFrequency_ = true;
  return answer;
}

PollAnswer FollowLoop::failure(std::string_view reason) {
  noFrequency_ = false;
  PollAnswer answer;
  if (failures_ == 0) {
    answer.messages.push_back("the radio does not answer (" + std::string(reason) +
                              "); trying again");
  }
  ++failures_;
  answer.pause = retryPause();
  return answer;
}

bool FollowLoop::movedEnough(double hz) const {
  if (!lastPrintedHz_) return true;
  const double moved = std::fabs(hz - *lastPrintedHz_);
  // A minimum change of 0 still asks for a change: an unchanged reading
  // repeats nothing.
  return moved > 0 && moved >= minChangeHz_ - kHzTolerance;
}

std::chrono::milliseconds FollowLoop::retryPause() const {
  // Doubles from the interval with each failure in a row, up to the longest
  // retry pause, though never below the interval itself.
  const std::chrono::milliseconds ceiling = std::max(kLongestRetryPause, settings_.interval);
  std::chrono::milliseconds pause = settings_.interval;
  for (int doubling = 0; doubling < failures_ && pause < ceiling; ++doubling) pause *= 2;
  return std::min(pause, ceiling);
}

}  // namespace tunlin::curve
