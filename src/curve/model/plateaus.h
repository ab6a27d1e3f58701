#pragma once

#include <span>
#include <vector>

#include "curve/model/curve_point.h"

namespace tunlin::curve {

// A stretch where the frequency barely changes over many steps, so that the
// step for a frequency there is ill-defined.
struct Plateau {
  double firstStep = 0.0;
  double lastStep = 0.0;
  double firstKHz = 0.0;
  double lastKHz = 0.0;
};

// Between two neighbouring points the frequency changes at less than this
// share of the curve's mean rate (its frequency range over its step range).
// An ideal loop stays above it up to a frequency range of 10:1 (at its low end
// it changes at 0.055 of the mean rate); the shared real loops stay above
// 0.07.
inline constexpr double kPlateauRateShare = 0.05;
// ... over at least this share of the curve's step range.
inline constexpr double kPlateauSpanShare = 0.01;

// The plateaus of the monotone points a curve is made from, by rising step.
std::vector<Plateau> findPlateaus(std::span<const CurvePoint> points);

}  // namespace tunlin::curve
