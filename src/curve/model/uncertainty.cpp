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
  // The window slides by a point at a time, kept sorted: one value out, one
  // in.
  std::vector<double> window(largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(width));
  std::sort(window.begin(), window.end());
  for (std::size_t first = 0;; ++first) {
    const double median =
        width % 2 == 1 ? window[width / 2] : (window[width / 2 - 1] + window[width / 2]) / 2;
    uncertainty.scales.push_back(median / kMedianOfNormal);
    if (first + width == largest.size()) break;
    window.erase(std::lower_bound(window.begin(), window.end(), largest[first]));
    const double next = largest[first + width];
    window.insert(std::upper_bound(window.begin(), window.end(), next), next);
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
