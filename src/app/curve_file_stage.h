#pragma once

#include "tuning/frequency_table.h"

namespace tunlin {

class Console;

// Writes the version header, the step range and every table row to the
// curve file, replacing an earlier one.
void writeCurveFile(Console& console, const TuningParameters& parameters,
                    const FrequencyTable& table);

}  // namespace tunlin
