#include "curve/model/uncertainty.h"

#include <algorithm>
#include <cmath>

namespace tunlin::curve {

Uncertainty uncertaintyOf(const LeaveOneOut& errors, std::optional<double> repeatabilitySteps,
                          std::optional<double> backlashSteps) {
  Uncertainty uncertainty;
  uncertainty.unknown = errors.points.empty();
  uncertainty.repeatabilitySteps = repeatabilitySteps;
  uncertainty.backlashSteps = backlashSteps;
  // The lines of a step measured more than once are one point: the largest
  // of their errors.
  std::vector<double> largest;
  for (const LeftOutPoint& point : errors.points) {
    const double off = std::fabs(point.errorSteps());
    if (!uncertainty.steps.empty() && uncertainty.steps.back() == point.step) {
      largest.back() = std::max(largest.back(), off);
      continue;
    }
    uncertainty.steps.push_back(point.step);
    largest.push_back(off);
  }
  const std::size_t width = std::min(kBandPoints, largest.size());
  if (width == 0) return uncertainty;
  uncertainty.scales.reserve(largest.size() - width + 1);
  std::vector<double> window(width);
  for (std::size_t first = 0; first + width <= largest.size(); ++first) {
    std::copy_n(largest.begin() + static_cast<std::ptrdiff_t>(first), width, window.begin());
    // The median: the middle one, or the mean of the two middle ones.
    const auto middle = window.begin() + static_cast<std::ptrdiff_t>(width / 2);
    std::nth_element(window.begin(), middle, window.end());
    double median = *middle;
    if (width % 2 == 0) median = (median + *std::max_element(window.begin(), middle)) / 2;
    uncertainty.scales.push_back(median / kMedianOfNormal);
  }
  return uncertainty;
}

Uncertainty curveFileUncertainty() {
  Uncertainty uncertainty;
  uncertainty.rounding = true;
  return uncertainty;
}

std::optional<Spread> uncertaintyAt(const Uncertainty& uncertainty, double step,
                                    double slopeKHzPerStep) {
  if (uncertainty.unknown && !uncertainty.rounding) return std::nullopt;
  const double slope = std::fabs(slopeKHzPerStep);
  double steps = 0.0;
  double kHz = 0.0;
  const auto addSteps = [&](double part) {
    steps += part * part;
    kHz += (part * slope) * (part * slope);
  };
  const std::size_t count = uncertainty.steps.size();
  if (count > 0) {
    // The kBandPoints nearest by rank: those around the step's place, held
    // within the points at the ends.
    const auto place = static_cast<std::size_t>(
        std::lower_bound(uncertainty.steps.begin(), uncertainty.steps.end(), step) -
        uncertainty.steps.begin());
    const std::size_t width = std::min(kBandPoints, count);
    const std::size_t first = std::min(place > width / 2 ? place - width / 2 : 0, count - width);
    addSteps(kBandDeviations * uncertainty.scales[first]);
    addSteps(kWholeStepRounding);
  }
  if (uncertainty.repeatabilitySteps) addSteps(*uncertainty.repeatabilitySteps);
  if (uncertainty.backlashSteps) addSteps(*uncertainty.backlashSteps);
  if (uncertainty.rounding) {
    kHz += kRowRoundingKHz * kRowRoundingKHz;
    if (slope > 0.0) steps += (kRowRoundingKHz / slope) * (kRowRoundingKHz / slope);
  }
  return Spread{std::sqrt(steps), std::sqrt(kHz)};
}

std::optional<double> pooledStepsDeviation(const StepSpreads& spreads) {
  if (!(spreads.freedom > 0.0)) return std::nullopt;
  double squares = 0.0;
  for (std::size_t i = 0; i < spreads.kHzOff.size(); ++i) {
    const double slope = std::fabs(spreads.slopes[i]);
    if (slope > 0.0) squares += (spreads.kHzOff[i] / slope) * (spreads.kHzOff[i] / slope);
  }
  return std::sqrt(squares / spreads.freedom);
}

}  // namespace tunlin::curve
