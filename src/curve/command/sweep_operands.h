#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tunlin::curve {

// A sweep file of the sweep command and the step it was taken at.
struct SweepOperand {
  std::optional<std::int32_t> step;
  std::string file;
};

// The operands of sweep, in their order. "STEP=FILE" gives the step where the
// text before the first '=' is a whole number within the curve file's steps;
// any other operand is a file whose step is the last run of digits in its
// base name without the extension ("loop-1250.s1p": 1250). A name without
// digits is a UsageError naming it, unless no operand gives a step: then
// none has one.
std::vector<SweepOperand> sweepOperands(std::span<const std::string> operands);

}  // namespace tunlin::curve
