#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/input/step_map.h"

namespace tunlin::curve {

// A sweep file of the sweep command and the step it was taken at.
struct SweepOperand {
  std::int32_t step = 0;
  std::string file;
};

// The step a file's name says, or none: the whole name without its
// directory and its extension is digits ("1250.s1p"), or digits after
// "step", "step-" or "step_" in any case ("Step_1250.s1p"). A name such as
// "20m310322.s1p" (a band and a date) says none.
std::optional<std::int32_t> stepOfName(std::string_view file);

// A file of a step map as the command opens it: relative to the map's
// directory, unless it is absolute or the map is standard input.
std::string fileBesideMap(std::string_view mapName, std::string_view file);

// The sweeps in order: those of the step map `map` (read from `mapName`),
// then the operands. An operand "STEP=FILE" gives the step where the text
// before the first '=' is a whole number within the curve file's steps; a
// bare FILE needs a name that says its step. Any other bare FILE, and a file
// given twice (compared by their paths made plain), is a UsageError that
// names it; a file twice within the map is a CurveError naming its lines.
std::vector<SweepOperand> sweepOperands(std::span<const std::string> operands,
                                        std::span<const StepMapEntry> map = {},
                                        std::string_view mapName = {});

}  // namespace tunlin::curve
