#pragma once

#include <functional>

#include "tuning/tuning_parameters.h"

namespace tunlin {

// The three derivations, each announced before it runs so that a caller can
// name the place of a fault.
enum class TuningStep { inductance, minimumCapacitance, capacitancePerStep };
using TuningStepHook = std::function<void(TuningStep)>;

// Derives the inductance, the minimum capacitance and the capacitance per
// step from the six input fields. Parameters that would make a divisor zero
// end the run silently (endRun: both the low frequency and Cmax zero, a zero
// high frequency, an empty step range); one of the low frequency and Cmax
// zero divides by zero (fault 11); a frequency whose product with 1000 leaves
// the 32-bit range is fault 6, at the derivation that forms it.
void computeTuning(TuningParameters& parameters, const TuningStepHook& beforeStep = {});

}  // namespace tunlin
