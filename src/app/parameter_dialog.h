#pragma once

#include "tuning/tuning_parameters.h"

namespace tunlin {

class Console;

// Offers the parameters as given (the built-in ones), the help text or an entry pass; returns
// once the user accepts the parameters, or ends the run.
void runParameterDialog(Console& console, TuningParameters& parameters);

}  // namespace tunlin
