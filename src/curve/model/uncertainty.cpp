#include "curve/model/uncertainty.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "curve/model/equal_run.h"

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
  uncertainty.steps.reserve(errors.points.size());
  largest.reserve(errors.points.size());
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
  // in, their places found by counting and the window made anew from them,
  // which the processor does without a guess to take back.
  std::array<double, kBandPoints> window{};
  std::array<double, kBandPoints> next{};
  std::copy_n(largest.begin(), width, window.begin());
  std::sort(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(width));
  const auto slide = [&]<std::size_t kWidth>(std::integral_constant<std::size_t, kWidth>) {
    for (std::size_t first = 0;; ++first) {
      const double median =
          kWidth % 2 == 1 ? window[kWidth / 2] : (window[kWidth / 2 - 1] + window[kWidth / 2]) / 2;
      uncertainty.scales.push_back(median / kMedianOfNormal);
      if (first + kWidth == largest.size()) break;
      const double out = largest[first];
      const double in = largest[first + kWidth];
      std::size_t below = 0;     // the place of `out`: the values below it
      std::size_t notAbove = 0;  // the place of `in` among the others: those not above it
      for (std::size_t i = 0; i < kWidth; ++i) {
        below += window[i] < out;
        notAbove += window[i] <= in;
      }
      notAbove -= out <= in;
      for (std::size_t j = 0; j < kWidth; ++j) {
        std::size_t from = j - (j > notAbove);
        from += from >= below;
        next[j] = j == notAbove ? in : window[std::min(from, kWidth - 1)];
      }
      window = next;
    }
  };
  if (width == kBandPoints) {
    slide(std::integral_constant<std::size_t, kBandPoints>());
  } else {
    // Fewer points than a window: it never slides.
    const double median =
        width % 2 == 1 ? window[width / 2] : (window[width / 2 - 1] + window[width / 2]) / 2;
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
                                    double slopeKHzPerStep, std::optional<std::size_t> hint) {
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
    const std::size_t place = partitionNear(count, hint.value_or(count / 2), [&](std::size_t i) {
      return uncertainty.steps[i] < step;
    });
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
