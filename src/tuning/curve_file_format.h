#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/output_channel.h"
#include "tuning/frequency_table.h"

namespace tunlin {

inline constexpr std::string_view kCurveFileName = "80loop1.txt";

// The first line is "Version ", the writing program's version, " 1". The
// version is the program's, not the format's: a reader takes any.
inline constexpr std::string_view kCurveFileFirstLineStart = "Version ";
inline constexpr std::string_view kCurveFileFirstLineEnd = " 1";
std::string curveFileFirstLine();
bool isCurveFileFirstLine(std::string_view line);

// At most the table's rows: the loop rows and the end row.
inline constexpr int kCurveFileMaxRows = kMaxTableRows;

// The steps a curve file holds: seven digits (tunlin's own are 16-bit).
inline constexpr std::int32_t kCurveFileLargestStep = 9'999'999;

// The size in bytes of the largest curve file either program writes: this
// version's first line, the widest header, and the most rows at their
// widest (the widest single and the widest step).
std::size_t curveFileLargestSize();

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
