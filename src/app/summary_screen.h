#pragma once

#include "tuning/tuning_parameters.h"

namespace tunlin {

class Console;

// The file name, pi, the accepted parameters in light red and the derived
// values in light grey; then waits for one key.
void showSummary(Console& console, const TuningParameters& parameters);

// The inductance in microhenry, rounded to one decimal.
double inductanceMicrohenry(const TuningParameters& parameters);

}  // namespace tunlin
