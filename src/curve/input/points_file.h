#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

enum class FrequencyUnit { hertz, kiloHertz, megaHertz };

// "Hz", "kHz" or "MHz" in any case; no value for any other name.
std::optional<FrequencyUnit> frequencyUnitNamed(std::string_view name);
// "Hz", "kHz", "MHz".
std::string_view frequencyUnitName(FrequencyUnit unit);
// A frequency in `unit` as kHz.
double inKiloHertz(double value, FrequencyUnit unit);

// A number as a points file writes it where no comma can be a decimal mark:
// an optional sign, digits with at most one decimal point, an optional
// exponent ("7074", "+.5", "7.074e3"). Nothing for another text, or for one
// beyond a double's range.
std::optional<double> plainNumber(std::string_view text);

// The way the drive moved before a point was taken: a drive with backlash
// stands at another step for the same capacitance coming down than up.
enum class Travel : std::uint8_t { up, down };

// "up" or "down" in any case; no value for any other name.
std::optional<Travel> travelNamed(std::string_view name);

// One measured point, as the file gives it.
struct MeasuredPoint {
  std::int32_t step = 0;
  double frequencyKHz = 0.0;
  int line = 0;                  // in the file, from 1
  std::optional<Travel> travel;  // from a direction column
};

// Reads the points of a points file, in the file's order: one point a line,
// fields separated by commas, semicolons, tabs or blanks (one kind a file, as
// the first line shows it), fields in double quotes as CSV writes them,
// `#` comments, one optional header line naming a step and a frequency
// column (`freq_khz`, `f [MHz]`, `Hz`, ...) among others, and perhaps a
// direction column (`dir`, `direction`: up, down, +, -, 1 or -1, in any
// case). Without a header a
// line holds exactly the step and the frequency. A decimal comma is read
// where semicolons or tabs separate, and in a quoted field. The frequency is
// in kHz unless the header names another unit; `unit` overrides both; where
// neither names one, a frequency above 1,000,000 (kHz) is taken for Hz and
// refused. Anything else is a CurveError naming `name`, the line and the
// text; so is a line longer than kLongestLine.
std::vector<MeasuredPoint> readPointsFile(ByteSource bytes, std::string_view name,
                                          std::optional<FrequencyUnit> unit = std::nullopt);
std::vector<MeasuredPoint> readPointsFile(std::string_view text, std::string_view name,
                                          std::optional<FrequencyUnit> unit = std::nullopt);

}  // namespace tunlin::curve
