#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "curve/input/touchstone.h"

namespace tunlin::curve {

// The SWR that bounds the band unless --swr names another.
inline constexpr double kDefaultSwrLimit = 2.0;

// (1 + |Γ|) / (1 − |Γ|); infinite for |Γ| ≥ 1.
double standingWaveRatio(double reflectionMagnitude);

// What a sweep says of the loop, for a band of SWR at most `swrLimit`.
struct SweepFigures {
  std::size_t lowestSample = 0;  // of the lowest SWR
  double lowestSwr = 0.0;        // that sample's
  double resonanceHz = 0.0;      // refined between the samples
  bool resonanceAtEdge = false;  // the first or the last sample: maybe outside the sweep
  // Where |Γ| crosses the limit's on each side; none where the sweep ends
  // first, or where the lowest SWR is above the limit.
  std::optional<double> lowEdgeHz;
  std::optional<double> highEdgeHz;
  std::optional<double> widthHz;  // with both edges
  // The loop's own Q from the width, exact for a loop matched at resonance.
  std::optional<double> q;
};

// The figures of a sweep of at least three samples by rising frequency. A
// sweep whose every sample has |Γ| ≥ 1 has no resonance: a CurveError naming
// `name`.
SweepFigures sweepFigures(const SweepSamples& samples, double swrLimit, std::string_view name);

}  // namespace tunlin::curve
