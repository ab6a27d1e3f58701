#pragma once

#include <string_view>

#include "app/tuning_parameters.h"

namespace tunlin {

class Console;

inline constexpr std::string_view kCurveFileName = "80loop1.txt";

// Writes the version header, the step range and every table row to the
// curve file, replacing an earlier one.
void writeCurveFile(Console& console, const TuningParameters& parameters,
                    const FrequencyTable& table);

}  // namespace tunlin
