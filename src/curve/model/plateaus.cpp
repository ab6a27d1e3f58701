#include "curve/model/plateaus.h"

#include <cmath>

namespace tunlin::curve {

std::vector<Plateau> findPlateaus(std::span<const CurvePoint> points) {
  std::vector<Plateau> plateaus;
  if (points.size() < 2) return plateaus;
  const double stepRange = points.back().step - points.front().step;
  const double meanRate =
      std::fabs(points.back().frequencyKHz - points.front().frequencyKHz) / stepRange;
  const auto isSlow = [&](std::size_t i) {
    const double rate = std::fabs(points[i + 1].frequencyKHz - points[i].frequencyKHz) /
                        (points[i + 1].step - points[i].step);
    return rate < kPlateauRateShare * meanRate;
  };
  for (std::size_t i = 0; i + 1 < points.size();) {
    if (!isSlow(i)) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;  // the last point of the slow stretch
    while (end + 1 < points.size() && isSlow(end)) ++end;
    if (points[end].step - points[i].step >= kPlateauSpanShare * stepRange) {
      plateaus.push_back(
          {points[i].step, points[end].step, points[i].frequencyKHz, points[end].frequencyKHz});
    }
    i = end;
  }
  return plateaus;
}

}  // namespace tunlin::curve
