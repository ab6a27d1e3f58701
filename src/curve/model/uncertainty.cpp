#include "curve/model/uncertainty.h"

#include <algorithm>
#include <cmath>

namespace tunlin::curve {
namespace {

// Half a kHz: a curve file's rows hold whole kHz.
constexpr double kRowRoundingKHz = 0.5;

std::optional<double> pooledDeviation(std::span<const MeasuredPoint> measured,
                                      const PointSet& set) {
  double squares = 0.0;
  double freedom = 0.0;
  for (const StepPoint& point : set.points) {
    if (point.count < 2) continue;
    for (const MeasuredPoint& line : measured) {
      if (line.step != point.step) continue;
      const double off = line.frequencyKHz - point.measuredKHz;
      squares += off * off;
    }
    freedom += point.count - 1;
  }
  if (freedom == 0.0) return std::nullopt;
  return std::sqrt(squares / freedom);
}

}  // namespace

Uncertainty uncertaintyOf(const MeasuredCurve& points, const LeaveOneOut& errors,
                          const std::optional<Backlash>& backlash) {
  Uncertainty uncertainty;
  for (const LeftOutPoint& point : errors.points) {
    if (!uncertainty.inner.empty() && uncertainty.inner.back().step == point.step) {
      Uncertainty::Inner& last = uncertainty.inner.back();
      last.errorSteps = std::max(last.errorSteps, std::fabs(point.errorSteps()));
      last.errorKHz = std::max(last.errorKHz, std::fabs(point.errorKHz()));
      continue;
    }
    uncertainty.inner.push_back(
        {point.step, std::fabs(point.errorSteps()), std::fabs(point.errorKHz())});
  }
  uncertainty.repeatabilityKHz = pooledDeviation(points.measured, points.set);
  uncertainty.backlashKnown = backlash.has_value();
  if (backlash && !points.travel)
    uncertainty.halfBacklashSteps = std::fabs(backlash->medianSteps) / 2;
  return uncertainty;
}

Uncertainty curveFileUncertainty() {
  Uncertainty uncertainty;
  uncertainty.rounding = true;
  return uncertainty;
}

Spread uncertaintyAt(const Uncertainty& uncertainty, double step, double slopeKHzPerStep) {
  const double slope = std::fabs(slopeKHzPerStep);
  double steps = 0.0;
  double kHz = 0.0;
  const auto addKHz = [&](double part) {
    kHz += part * part;
    if (slope > 0.0) steps += (part / slope) * (part / slope);
  };
  const auto addSteps = [&](double part) {
    steps += part * part;
    kHz += (part * slope) * (part * slope);
  };
  const std::vector<Uncertainty::Inner>& inner = uncertainty.inner;
  if (!inner.empty()) {
    const auto above =
        std::upper_bound(inner.begin(), inner.end(), step,
                         [](double s, const Uncertainty::Inner& point) { return s < point.step; });
    const Uncertainty::Inner& right = above == inner.end() ? inner.back() : *above;
    const Uncertainty::Inner& left = above == inner.begin() ? inner.front() : *(above - 1);
    const double errorSteps = std::max(left.errorSteps, right.errorSteps);
    const double errorKHz = std::max(left.errorKHz, right.errorKHz);
    steps += errorSteps * errorSteps;
    kHz += errorKHz * errorKHz;
  }
  if (uncertainty.repeatabilityKHz) addKHz(*uncertainty.repeatabilityKHz);
  if (uncertainty.halfBacklashSteps) addSteps(*uncertainty.halfBacklashSteps);
  if (uncertainty.rounding) addKHz(kRowRoundingKHz);
  return {std::sqrt(steps), std::sqrt(kHz)};
}

}  // namespace tunlin::curve
