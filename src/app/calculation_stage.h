#pragma once

#include "tuning/tuning_parameters.h"

namespace tunlin {

class Console;

// The calculation as a stage of the run: each derivation's fault is reported
// at its own place.
void computeTuning(Console& console, TuningParameters& parameters);

}  // namespace tunlin
