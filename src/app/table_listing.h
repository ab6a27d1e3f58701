#pragma once

#include "tuning/frequency_table.h"

namespace tunlin {

class Console;

// Fills the table and lists its rows on the screen, closed by the rule line.
void buildFrequencyTable(Console& console, const TuningParameters& parameters,
                         FrequencyTable& table);

}  // namespace tunlin
