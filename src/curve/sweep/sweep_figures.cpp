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

struct Magnitudes {
  std::span<const SweepSample> samples;
  std::vector<double> of;  // |Γ| of each sample
};

// Walking out from `lowest` by `direction`, the first sample whose |Γ| is
// above `limit`; the edge lies between it and its inner neighbour, where |Γ|
// crosses the limit on the straight line between them.
std::optional<double> edgeFrom(const Magnitudes& sweep, std::size_t lowest, int direction,
                               double limit) {
  std::size_t inner = lowest;
  for (;;) {
    const bool atEnd = direction < 0 ? inner == 0 : inner + 1 == sweep.of.size();
    if (atEnd) return std::nullopt;
    const std::size_t outer = direction < 0 ? inner - 1 : inner + 1;
    if (sweep.of[outer] > limit) {
      const double share = (limit - sweep.of[inner]) / (sweep.of[outer] - sweep.of[inner]);
      const double innerHz = sweep.samples[inner].frequencyHz;
      return innerHz + share * (sweep.samples[outer].frequencyHz - innerHz);
    }
    inner = outer;
  }
}

}  // namespace

double standingWaveRatio(double reflectionMagnitude) {
  if (reflectionMagnitude >= 1.0) return std::numeric_limits<double>::infinity();
  return (1.0 + reflectionMagnitude) / (1.0 - reflectionMagnitude);
}

SweepFigures sweepFigures(std::span<const SweepSample> samples, double swrLimit,
                          std::string_view name) {
  Magnitudes sweep{samples, {}};
  sweep.of.reserve(samples.size());
  for (const SweepSample& sample : samples) sweep.of.push_back(std::abs(sample.reflection));

  SweepFigures figures;
  std::size_t& lowest = figures.lowestSample;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (sweep.of[i] < sweep.of[lowest]) lowest = i;
  }
  if (sweep.of[lowest] >= 1.0) {
    throw CurveError(std::string(name) +
                     ": no resonance: the reflection coefficient's magnitude is 1 or more at "
                     "every frequency");
  }
  figures.lowestSwr = standingWaveRatio(sweep.of[lowest]);
  figures.resonanceAtEdge = lowest == 0 || lowest + 1 == samples.size();
  figures.resonanceHz = samples[lowest].frequencyHz;
  if (!figures.resonanceAtEdge) {
    const auto square = [&sweep](std::size_t i) { return sweep.of[i] * sweep.of[i]; };
    figures.resonanceHz = parabolaVertex(samples[lowest - 1].frequencyHz, square(lowest - 1),
                                         samples[lowest].frequencyHz, square(lowest),
                                         samples[lowest + 1].frequencyHz, square(lowest + 1));
  }

  // |Γ| rather than the SWR is compared and interpolated: it stays finite.
  const double limit = (swrLimit - 1.0) / (swrLimit + 1.0);
  if (!(sweep.of[lowest] <= limit)) return figures;
  figures.lowEdgeHz = edgeFrom(sweep, lowest, -1, limit);
  figures.highEdgeHz = edgeFrom(sweep, lowest, +1, limit);
  if (!figures.lowEdgeHz || !figures.highEdgeHz) return figures;
  figures.widthHz = *figures.highEdgeHz - *figures.lowEdgeHz;
  if (!(*figures.widthHz > 0.0)) return figures;
  const double q = (swrLimit - 1.0) / std::sqrt(swrLimit) * figures.resonanceHz / *figures.widthHz;
  if (std::isfinite(q)) figures.q = q;
  return figures;
}

}  // namespace tunlin::curve
