#include "curve/model/backlash.h"

#include <algorithm>
#include <cmath>

#include "curve/input/curve_error.h"
#include "curve/model/model_choice.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {
namespace {

std::optional<FittedCurve> curveOfTravel(std::span<const MeasuredPoint> measured, Travel travel,
                                         const ModelRequest& model) {
  const std::vector<MeasuredPoint> points = pointsOfTravel(measured, travel);
  try {
    return chooseCurve(model, curvePoints(makePointSet(points, ""))).curve;
  } catch (const CurveError&) {
    return std::nullopt;
  }
}

// The value a share of the way through sorted values, between neighbours.
double quantile(const std::vector<double>& sorted, double share) {
  const double position = share * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double rest = position - static_cast<double>(below);
  return sorted[below] + rest * (sorted[above] - sorted[below]);
}

// The curve's change of frequency a step at a frequency, over a hundredth of
// its steps.
double slopeAt(const FittedCurve& curve, double frequencyKHz) {
  const double step = curve.stepFor(frequencyKHz);
  const double reach = (curve.highestStep() - curve.lowestStep()) / 200;
  const double low = std::max(curve.lowestStep(), step - reach);
  const double high = std::min(curve.highestStep(), step + reach);
  return high > low ? (curve.frequencyAt(high) - curve.frequencyAt(low)) / (high - low) : 0.0;
}

}  // namespace

Travels travelsOf(std::span<const MeasuredPoint> measured) {
  Travels travels;
  for (const MeasuredPoint& point : measured) {
    if (!point.travel) {
      ++travels.unknown;
    } else if (*point.travel == Travel::up) {
      ++travels.up;
    } else {
      ++travels.down;
    }
  }
  return travels;
}

std::vector<MeasuredPoint> pointsOfTravel(std::span<const MeasuredPoint> measured, Travel travel) {
  std::vector<MeasuredPoint> points;
  for (const MeasuredPoint& point : measured) {
    if (point.travel == travel) points.push_back(point);
  }
  return points;
}

bool cameBothWays(const Travels& travels) {
  return travels.up > 0 && travels.down > 0;
}

std::optional<Backlash> backlashOf(std::span<const MeasuredPoint> measured,
                                   const ModelRequest& model) {
  const std::optional<FittedCurve> up = curveOfTravel(measured, Travel::up, model);
  const std::optional<FittedCurve> down = curveOfTravel(measured, Travel::down, model);
  if (!up || !down) return std::nullopt;
  const double lowest = std::max(up->lowestFrequency(), down->lowestFrequency());
  const double highest = std::min(up->highestFrequency(), down->highestFrequency());
  if (!(lowest < highest)) return std::nullopt;
  std::vector<double> differences;
  for (const MeasuredPoint& point : measured) {
    if (!point.travel || point.frequencyKHz < lowest || point.frequencyKHz > highest) continue;
    const bool cameUp = *point.travel == Travel::up;
    const double other = (cameUp ? *down : *up).stepFor(point.frequencyKHz);
    differences.push_back(cameUp ? other - point.step : point.step - other);
  }
  if (differences.empty()) return std::nullopt;
  std::sort(differences.begin(), differences.end());
  Backlash backlash;
  backlash.model = model;
  backlash.points = differences.size();
  backlash.medianSteps = quantile(differences, 0.5);
  backlash.lowerQuartileSteps = quantile(differences, 0.25);
  backlash.upperQuartileSteps = quantile(differences, 0.75);
  backlash.middleKHz = (lowest + highest) / 2;
  const double slope = (slopeAt(*up, backlash.middleKHz) + slopeAt(*down, backlash.middleKHz)) / 2;
  backlash.offsetKHz = backlash.medianSteps * std::fabs(slope);
  return backlash;
}

}  // namespace tunlin::curve
