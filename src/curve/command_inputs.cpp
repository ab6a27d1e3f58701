#include "curve/command_inputs.h"

#include <string>

#include "tuning/curve_file_text.h"

namespace tunlin::curve {

std::optional<FrequencyUnit> unitOf(const CommandLine& line) {
  if (!line.unit) return std::nullopt;
  const std::optional<FrequencyUnit> unit = frequencyUnitNamed(*line.unit);
  if (!unit) throw UsageError("--unit wants kHz, Hz or MHz, not '" + *line.unit + "'");
  return unit;
}

ModelKind modelOf(const CommandLine& line) {
  if (!line.model) return ModelKind::pchip;
  const std::optional<ModelKind> kind = modelNamed(*line.model);
  if (!kind) throw UsageError("--model wants pchip, linear or lc, not '" + *line.model + "'");
  return *kind;
}

CurveSource curveOf(const CommandLine& line, std::size_t fileOperand) {
  if (line.points) {
    return CurveSource::fromPoints(readMeasuredCurve(*line.points, unitOf(line)), modelOf(line));
  }
  const std::string name =
      line.operands.size() > fileOperand ? line.operands[fileOperand] : std::string(kCurveFileName);
  return CurveSource::fromCurveFile(name);
}

}  // namespace tunlin::curve
