#pragma once

#include <string>
#include <string_view>

#include "curve/input/touchstone.h"
#include "curve/sweep/q_circle.h"
#include "curve/sweep/sweep_figures.h"

namespace tunlin::curve {

// The picture's size in SVG user units: the SWR on the left, the Smith chart
// on the right.
inline constexpr double kSweepPictureWidth = 1200;
inline constexpr double kSweepPictureHeight = 600;

// A self-contained SVG picture of a sweep. On the left the SWR over the
// frequency in kHz, the SWR axis from 1 up to a little above the bound (an
// SWR beyond the axis runs along its top), at most four samples a pixel
// column (the first, the lowest, the highest and the last, so that no dip
// is lost), the bound dashed, the resonance marked and labelled, the band of
// SWR at most the bound shaded with its edges and its width (and q)
// labelled. On the right the reflection on a Smith chart (the unit circle,
// the real axis, the circles of resistance 0.2, 0.5, 1, 2 and 5), the
// samples as dots (one a cell of two units), the fitted Q-circle over its
// window with the resonance marked, and a legend with q0, ql and the
// coupling, or why the fit gives none. No two texts overlap, each at least
// 12 units high. The elements a test looks for carry a class: plot-area,
// swr, limit, limit-label, band, edge, edge-label, width-label, resonance,
// resonance-label, smith-unit, smith-axis, smith-resistance, smith-label,
// smith-point, q-circle, smith-resonance, legend-text.
std::string sweepSvg(std::string_view title, const SweepSamples& samples,
                     const SweepFigures& figures, const QCircleFit& circle, double swrLimit);

}  // namespace tunlin::curve
