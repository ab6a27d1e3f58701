#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/sweep/sweep_figures.h"

namespace tunlin::curve {

// One sweep of the table: the step it was taken at (none where no name
// gives one), its figures and its file as the command line names it.
struct SweepRow {
  std::optional<std::int32_t> step;
  SweepFigures figures;
  std::string file;
};

// The header line of the table, without its line end.
inline constexpr std::string_view kSweepTableHeader =
    "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file";

// A frequency in Hz as the table writes it: kHz with three decimals.
std::string kiloHertzText(double hertz);

// The sweeps as a points file that fit, compare and step read as it is: the
// header, then one line a sweep, frequencies in kHz with three decimals, the
// SWR with three, Q whole; a figure the sweep does not give is an empty field.
std::string sweepTableText(std::span<const SweepRow> rows);

// What a user should know of a sweep's figures beside the table, one message
// a line without line end: a resonance at the sweep's edge, a band that runs
// past the sweep, no band at all, a Q that is only approximate.
std::vector<std::string> sweepNotes(const SweepFigures& figures, std::string_view name,
                                    double swrLimit);

}  // namespace tunlin::curve
