#include "curve/model/uncertainty.h"

#include <algorithm>
#include <cmath>

namespace tunlin::curve {
namespace {

// Half a kHz: a curve file's rows hold whole kHz.
constexpr double kRowRoundingKHz = 0.5;

std::optional<double> pooledDeviation(std::span<const MeasuredPoint> measured,
                                      const PointSet& set) {
  if (std::none_of(set.points.begin(), set.points.end(),
                   [](const StepPoint& point) { return point.count >= 2; })) {
    return std::nullopt;
  }
  // The lines of each step measured more than once, in the file's order:
  // summed step by step as they come, without a search of every line for
  // each such step.
  std::vector<std::size_t> repeated;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const auto point =
        std::lower_bound(set.points.begin(), set.points.end(), measured[i].step,
                         [](const StepPoint& p, std::int32_t step) { return p.step < step; });
    if (point != set.points.end() && point->step == measured[i].step && point->count >= 2) {
      repeated.push_back(i);
    }
  }
  std::stable_sort(repeated.begin(), repeated.end(), [&](std::size_t a, std::size_t b) {
    return measured[a].step < measured[b].step;
  });
  double squares = 0.0;
  double freedom = 0.0;
  std::size_t next = 0;
  for (const StepPoint& point : set.points) {
    if (point.count < 2) continue;
    for (; next < repeated.size() && measured[repeated[next]].step == point.step; ++next) {
      const double off = measured[repeated[next]].frequencyKHz - point.measuredKHz;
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
  uncertainty.inner.reserve(errors.points.size());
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

namespace {

// The spread at a step whose first inner point above is `above` (the end
// for none).
Spread spreadAt(const Uncertainty& uncertainty, std::size_t above, double slopeKHzPerStep) {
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
    const Uncertainty::Inner& right = above == inner.size() ? inner.back() : inner[above];
    const Uncertainty::Inner& left = above == 0 ? inner.front() : inner[above - 1];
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

}  // namespace

Spread uncertaintyAt(const Uncertainty& uncertainty, double step, double slopeKHzPerStep) {
  const std::vector<Uncertainty::Inner>& inner = uncertainty.inner;
  const auto above =
      std::upper_bound(inner.begin(), inner.end(), step,
                       [](double s, const Uncertainty::Inner& point) { return s < point.step; });
  return spreadAt(uncertainty, static_cast<std::size_t>(above - inner.begin()), slopeKHzPerStep);
}

Spread UncertaintyWalk::at(double step, double slopeKHzPerStep) {
  const std::vector<Uncertainty::Inner>& inner = uncertainty_.inner;
  while (above_ < inner.size() && inner[above_].step <= step) ++above_;
  return spreadAt(uncertainty_, above_, slopeKHzPerStep);
}

}  // namespace tunlin::curve
