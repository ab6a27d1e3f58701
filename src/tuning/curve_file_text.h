#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/output_channel.h"
#include "tuning/frequency_table.h"

namespace tunlin {

inline constexpr std::string_view kCurveFileName = "80loop1.txt";

// The lines of the curve file as print items on a file's channel: the version
// header, then the lowest and the highest step. Steps are printed as their
// value texts, which are the same for 16- and 32-bit values.
void printCurveFileHeader(OutputChannel& file, std::int32_t stepsMin, std::int32_t stepsHigh);
// One line a table row: its frequency and its step.
void printCurveFileRows(OutputChannel& file, const FrequencyTable& table);

// The whole curve file's bytes, as those two write them.
std::string curveFileText(std::int32_t stepsMin, std::int32_t stepsHigh,
                          const FrequencyTable& table);

}  // namespace tunlin
