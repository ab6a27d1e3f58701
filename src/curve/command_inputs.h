#pragma once

#include <cstddef>
#include <optional>

#include "curve/command_line.h"
#include "curve/curve_model.h"
#include "curve/curve_source.h"
#include "curve/points_file.h"

namespace tunlin::curve {

// The option values that name something, checked: unknown names are usage
// errors.
std::optional<FrequencyUnit> unitOf(const CommandLine& line);
ModelKind modelOf(const CommandLine& line);

// The curve of step, freq and follow: the points with a model, or the curve
// file at the operand `fileOperand`, 80loop1.txt in the current directory
// when there is none.
CurveSource curveOf(const CommandLine& line, std::size_t fileOperand);

}  // namespace tunlin::curve
