#pragma once

#include <span>
#include <vector>

#include "curve/model/curve_point.h"

namespace tunlin::curve {

// A cubic smoothing spline of 1/f^2 over the step: the curve g that makes
// sum w_i (y_i - g(x_i))^2 + smoothing * integral g''^2 least, y = 1/f^2,
// a natural cubic spline with a knot at each point (Reinsch's algorithm,
// O(n)). The steps are scaled to 0..1 and 1/f^2 to its value at the first
// point; the weights are (f_i / f_0)^6, so that equal errors in kHz weigh
// the same at every frequency. Smoothing 0 is the interpolating spline.
struct SmoothingSpline {
  double smoothing = 0.0;
  std::vector<double> inverseSquares;  // g at the points' steps, 1/kHz^2
  std::vector<double> slopes;          // g' at them, 1/kHz^2 a step
  // At each inner point, the frequency of the spline of the other points
  // with the same smoothing, from the diagonal of the hat matrix (exact for
  // the spline, O(n) for all of them); 0 at the ends.
  std::vector<double> leftOutKHz;
};

// The points by strictly rising step, at least three, positive frequencies.
SmoothingSpline fitSmoothingSpline(std::span<const CurvePoint> points, double smoothing);

// Up to this many points the smoothing is searched on all of them.
inline constexpr std::size_t kWholeSearchPoints = 2000;

// The smoothing of the least leave-one-out RMS in kHz (from the hat matrix),
// from 0 and a grid of decades refined by half decades, with its spline.
// Above kWholeSearchPoints points the grid is searched on kWholeSearchPoints
// of them, evenly spread and both ends among them, and the smoothing it gives,
// scaled to all the points, is refined on all of them from a decade each way
// down to half decades: a few fits of all the points instead of about twenty.
SmoothingSpline smoothestFit(std::span<const CurvePoint> points);

}  // namespace tunlin::curve
