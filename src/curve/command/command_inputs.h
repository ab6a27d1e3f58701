#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "curve/command/command_line.h"
#include "curve/input/points_file.h"
#include "curve/model/curve_analysis.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/model_table.h"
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

// The analysis of those points with the command line's model: the one value
// a command reads its figures from.
CurveAnalysis analysisOf(const CommandLine& line, std::string_view name);

// The curve file `name` ("-": standard input) read back.
LookupCurve curveFileNamed(std::string_view name);

// The curve of step, freq, follow and move: the points' (--points) by the
// model, or the curve file at the operand `fileOperand`, 80loop1.txt in the
// current directory when there is none; shifted through --anchor where given.
LookupCurve curveOf(const CommandLine& line, std::size_t fileOperand);

// A frequency typed without a unit that lies outside `curve` while --unit
// names another unit for the points: a CurveError saying that it was read
// in kHz and how to type it in the other unit. Nothing otherwise: the
// look-up says what else is wrong.
void checkTypedFrequency(const LookupCurve& curve, const TypedFrequency& typed,
                         std::string_view text, const CommandLine& line);

// The same curve with what a look-up on it may be off by (--error), and
// why it is only the rounding or unknown, where it is.
struct CurveWithUncertainty {
  LookupCurve curve;
  Uncertainty uncertainty;
  std::optional<std::string> note;  // for the standard error
};
CurveWithUncertainty curveWithUncertaintyOf(const CommandLine& line, std::size_t fileOperand);

}  // namespace tunlin::curve
