#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "faults/fault.h"
#include "numbers/number_reader.h"

namespace tunlin {

// A variable a line entry fills, in its width.
using NumberTarget = std::variant<std::int16_t*, std::int32_t*, double*>;

// A line either reads into one value per target, or is rejected, with the
// value fault that rejected it if there was one.
struct LineReading {
  bool accepted = false;
  std::optional<Fault> valueFault;
  std::vector<NumberValue> values;
};

// Reads one number per target, the numbers separated by commas, with nothing
// after the last. Pure: the targets are only asked for their widths.
LineReading readLine(std::string_view line, const std::vector<NumberTarget>& targets);

// Gives every target its value of an accepted reading.
void assignValues(const std::vector<NumberTarget>& targets, const LineReading& reading);

}  // namespace tunlin
