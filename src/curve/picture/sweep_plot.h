#pragma once

#include <span>
#include <string>
#include <string_view>

#include "curve/input/touchstone.h"
#include "curve/sweep/sweep_figures.h"

namespace tunlin::curve {

// A self-contained SVG picture of a sweep: the SWR over the frequency in kHz,
// the SWR axis from 1 up to a little above the bound (an SWR beyond the
// axis runs along its top), the bound as a dashed line, the resonance marked
// and labelled, the band of SWR at most the bound shaded with its edges and
// its width (and Q) labelled. The elements a test looks for carry a class:
// plot-area, swr, limit, band, edge, edge-label, width-label, resonance,
// resonance-label.
std::string sweepSvg(std::string_view title, std::span<const SweepSample> samples,
                     const SweepFigures& figures, double swrLimit);

}  // namespace tunlin::curve
