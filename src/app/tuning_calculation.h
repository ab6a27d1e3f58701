#pragma once

#include "app/tuning_parameters.h"

namespace tunlin {

class Console;

// Derives the inductance, the minimum capacitance and the capacitance per
// step from the accepted parameters. Parameters that would make a divisor
// zero end the run silently (both the low frequency and Cmax zero, a zero
// high frequency, an empty step range); one of the low frequency and Cmax
// zero divides by zero.
void computeTuning(Console& console, TuningParameters& parameters);

}  // namespace tunlin
