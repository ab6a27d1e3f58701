#include "curve/sweep/sweep_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "curve/input/curve_error.h"

namespace tunlin::curve {
namespace {

// The vertex of the parabola through three points, the middle one lowest:
// it lies between the outer two. Points of one value, or values beyond a
// double's squares, give the middle.
double parabolaVertex(double x0, double y0, double x1, double y1, double x2, double y2) {
  const double before = x0 - x1;
  const double after = x2 - x1;
  const double rise0 = y0 - y1;
  const double rise2 = y2 - y1;
  const double denominator = 2.0 * (rise0 * after - rise2 * before);
  if (!(denominator > 0.0)) return x1;
  const double vertex = x1 + (rise0 * after * after - rise2 * before * before) / denominator;
  if (std::isnan(vertex)) return x1;
  return std::clamp(vertex, x0, x2);
}

double magnitudeOf(const SweepSamples& samples, std::size_t i) {
  return std::abs(samples[i].reflection);
}

// Walking out from `lowest` by `direction`, the first sample whose |Γ| is
// above `limit`; the edge lies between it and its inner neighbour, where |Γ|
// crosses the limit on the straight line between them.
std::optional<double> edgeFrom(const SweepSamples& samples, std::size_t lowest, int direction,
                               double limit) {
  std::size_t inner = lowest;
  double innerMagnitude = magnitudeOf(samples, inner);
  for (;;) {
    const bool atEnd = direction < 0 ? inner == 0 : inner + 1 == samples.size();
    if (atEnd) return std::nullopt;
    const std::size_t outer = direction < 0 ? inner - 1 : inner + 1;
    const double outerMagnitude = magnitudeOf(samples, outer);
    if (outerMagnitude > limit) {
      const double share = (limit - innerMagnitude) / (outerMagnitude - innerMagnitude);
      const double innerHz = samples[inner].frequencyHz;
      return innerHz + share * (samples[outer].frequencyHz - innerHz);
    }
    inner = outer;
    innerMagnitude = outerMagnitude;
  }
}

}  // namespace

double standingWaveRatio(double reflectionMagnitude) {
  if (reflectionMagnitude >= 1.0) return std::numeric_limits<double>::infinity();
  return (1.0 + reflectionMagnitude) / (1.0 - reflectionMagnitude);
}

SweepFigures sweepFigures(const SweepSamples& samples, double swrLimit, std::string_view name) {
  SweepFigures figures;
  std::size_t& lowest = figures.lowestSample;
  double lowestMagnitude = magnitudeOf(samples, 0);
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double magnitude = magnitudeOf(samples, i);
    if (magnitude < lowestMagnitude) {
      lowest = i;
      lowestMagnitude = magnitude;
    }
  }
  if (lowestMagnitude >= 1.0) {
    throw CurveError(std::string(name) +
                     ": no resonance: the reflection coefficient's magnitude is 1 or more at "
                     "every frequency");
  }
  figures.lowestSwr = standingWaveRatio(lowestMagnitude);
  figures.resonanceAtEdge = lowest == 0 || lowest + 1 == samples.size();
  figures.resonanceHz = samples[lowest].frequencyHz;
  if (!figures.resonanceAtEdge) {
    const auto square = [&samples](std::size_t i) { return std::norm(samples[i].reflection); };
    figures.resonanceHz = parabolaVertex(samples[lowest - 1].frequencyHz, square(lowest - 1),
                                         samples[lowest].frequencyHz, square(lowest),
                                         samples[lowest + 1].frequencyHz, square(lowest + 1));
  }

  // |Γ| rather than the SWR is compared and interpolated: it stays finite.
  const double limit = (swrLimit - 1.0) / (swrLimit + 1.0);
  if (!(lowestMagnitude <= limit)) return figures;
  figures.lowEdgeHz = edgeFrom(samples, lowest, -1, limit);
  figures.highEdgeHz = edgeFrom(samples, lowest, +1, limit);
  if (!figures.lowEdgeHz || !figures.highEdgeHz) return figures;
  figures.widthHz = *figures.highEdgeHz - *figures.lowEdgeHz;
  if (!(*figures.widthHz > 0.0)) return figures;
  const double q = (swrLimit - 1.0) / std::sqrt(swrLimit) * figures.resonanceHz / *figures.widthHz;
  if (std::isfinite(q)) figures.q = q;
  return figures;
}

}  // namespace tunlin::curve
