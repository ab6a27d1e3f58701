#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "faults/fault.h"

namespace tunlin {

enum class NumberWidth { integer16, integer32, doublePrecision };

using NumberValue = std::variant<std::int16_t, std::int32_t, double>;

// The outcome of reading one number from a typed line.
struct NumberRead {
  NumberValue value;
  // Fault::overflow or Fault::typeMismatch when the number cannot be held;
  // the value is then meaningless.
  std::optional<Fault> fault;
  // The index of the first byte after the number and the blanks after it.
  std::size_t next = 0;
};

// Reads one number from `text` at `start` into a variable of `width`: blanks,
// a sign, digits with a point, an E or D exponent, &H and &O numbers, type
// marks. No digits at all read as 0. Pure: never raises a fault.
NumberRead readNumberItem(std::string_view text, std::size_t start, NumberWidth width);

}  // namespace tunlin
