#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/sweep/q_circle.h"
#include "curve/sweep/sweep_figures.h"

namespace tunlin::curve {

// One sweep of the table: the step it was taken at, its figures, its
// Q-circle and its file as the command line or the step map names it.
struct SweepRow {
  std::int32_t step = 0;
  SweepFigures figures;
  QCircleFit circle;
  std::string file;
};

// The header line of the table, without its line end: the columns of the
// band, then those of the Q-circle.
inline constexpr std::string_view kSweepTableHeader =
    "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file,q0,ql,coupling,fit_residual";

// A frequency in Hz as the table writes it: kHz with three decimals.
std::string kiloHertzText(double hertz);

// The resonance a sweep gives: the circle's where the fit holds, else the
// lowest SWR's refined between the samples.
double resonanceOf(const SweepRow& row);

// The sweeps as a points file that fit, compare and step read as it is: the
// header, then one line a sweep, frequencies in kHz with three decimals, the
// SWR with three, q whole, q0 and ql with one decimal, the coupling with
// three, the fit's residual with four; a figure the sweep does not give is
// an empty field.
std::string sweepTableText(std::span<const SweepRow> rows);

// What a user should know of a sweep's figures beside the table, one message
// a line without line end: a resonance at the sweep's edge, a band that runs
// past the sweep, no band at all, why there is no Q-circle, and where there
// is none a band's Q that is only approximate.
std::vector<std::string> sweepNotes(const SweepRow& row, std::string_view name, double swrLimit);

// Why the fit gives no Q-circle, short enough for a picture's legend.
std::string_view circleRefusalText(CircleRefusal refusal);

}  // namespace tunlin::curve
