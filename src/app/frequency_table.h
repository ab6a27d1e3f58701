#pragma once

#include "app/tuning_parameters.h"

namespace tunlin {

class Console;

// The counting loop fills at most this many rows; the end row follows it.
inline constexpr int kMaxLoopRows = kMaxTableRows - 1;

// Fills the table with the resonant frequency at every stepsJump-th step
// from the position of maximum capacitance on, adds the end row at the
// position of minimum capacitance, and lists the rows on the screen.
void buildFrequencyTable(Console& console, const TuningParameters& parameters,
                         FrequencyTable& table);

// The filling alone, without the listing.
void fillFrequencyTable(Console& console, const TuningParameters& parameters,
                        FrequencyTable& table);

}  // namespace tunlin
