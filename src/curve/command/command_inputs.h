#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "curve/command/command_line.h"
#include "curve/input/points_file.h"
#include "curve/model/curve_model.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/model_choice.h"
#include "curve/model/point_set.h"
#include "curve/model/uncertainty.h"

namespace tunlin::curve {

// The option values that name something, checked: unknown names are usage
// errors.
std::optional<FrequencyUnit> unitOf(const CommandLine& line);
ModelRequest modelOf(const CommandLine& line);
std::optional<Travel> directionOf(const CommandLine& line);

// The measured points of the points file `name` ("-": standard input), of
// one direction with --direction.
MeasuredCurve measuredPointsOf(const CommandLine& line, std::string_view name);

// The curve file `name` ("-": standard input) read back.
LookupCurve curveFileNamed(std::string_view name);

// The curve of step, freq and follow: the points with a model, or the curve
// file at the operand `fileOperand`, 80loop1.txt in the current directory
// when there is none.
LookupCurve curveOf(const CommandLine& line, std::size_t fileOperand);

// A frequency typed without a unit that lies outside `curve` while --unit
// names another unit for the points: a CurveError saying that it was read
// in kHz and how to type it in the other unit. Nothing otherwise: the
// look-up says what else is wrong.
void checkTypedFrequency(const LookupCurve& curve, const TypedFrequency& typed,
                         std::string_view text, const CommandLine& line);

// The same curve with what a look-up on it may be off by (--error).
struct CurveWithUncertainty {
  LookupCurve curve;
  Uncertainty uncertainty;
  bool fromCurveFile = false;
};
CurveWithUncertainty curveWithUncertaintyOf(const CommandLine& line, std::size_t fileOperand);

}  // namespace tunlin::curve
