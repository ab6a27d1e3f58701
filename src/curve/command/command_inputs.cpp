#include "curve/command/command_inputs.h"

#include <string>

#include "curve/command/input_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/model_choice.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

LookupCurve anchoredIfAsked(const CommandLine& line, LookupCurve curve) {
  return line.anchor ? anchoredCurve(curve, *line.anchor) : curve;
}

std::string curveFileOperand(const CommandLine& line, std::size_t fileOperand) {
  return line.operands.size() > fileOperand ? line.operands[fileOperand]
                                            : std::string(kCurveFileName);
}

}  // namespace

std::optional<FrequencyUnit> unitOf(const CommandLine& line) {
  if (!line.unit) return std::nullopt;
  const std::optional<FrequencyUnit> unit = frequencyUnitNamed(*line.unit);
  if (!unit) throw UsageError("--unit wants kHz, Hz or MHz, not '" + *line.unit + "'");
  return unit;
}

ModelRequest modelOf(const CommandLine& line) {
  if (!line.model) return ModelRequest{};
  const std::optional<ModelRequest> request = modelRequestNamed(*line.model);
  if (!request) {
    throw UsageError("--model wants " + modelNamesText() + ", not '" + *line.model + "'");
  }
  return *request;
}

std::optional<Travel> directionOf(const CommandLine& line) {
  if (!line.direction) return std::nullopt;
  const std::optional<Travel> travel = travelNamed(*line.direction);
  if (!travel) throw UsageError("--direction wants up or down, not '" + *line.direction + "'");
  return travel;
}

MeasuredCurve measuredPointsOf(const CommandLine& line, std::string_view name) {
  const std::optional<FrequencyUnit> unit = unitOf(line);
  const std::optional<Travel> travel = directionOf(line);
  InputFile file(name);
  MeasuredCurve curve = readMeasuredCurve(file.bytes(), file.name(), unit);
  // Returned as it is, not copied as a conditional's operand would be: a
  // million points are 60 MB.
  if (travel) return oneDirection(std::move(curve), *travel);
  return curve;
}

CurveAnalysis analysisOf(const CommandLine& line, std::string_view name) {
  const ModelRequest request = modelOf(line);
  return CurveAnalysis(measuredPointsOf(line, name), request);
}

LookupCurve curveFileNamed(std::string_view name) {
  InputFile file(name);
  return LookupCurve::fromCurveFile(file.bytes(), file.name());
}

LookupCurve curveOf(const CommandLine& line, std::size_t fileOperand) {
  if (line.points) return anchoredIfAsked(line, analysisOf(line, *line.points).lookupCurve());
  return anchoredIfAsked(line, curveFileNamed(curveFileOperand(line, fileOperand)));
}

void checkTypedFrequency(const LookupCurve& curve, const TypedFrequency& typed,
                         std::string_view text, const CommandLine& line) {
  const std::optional<FrequencyUnit> pointsUnit = unitOf(line);
  if (typed.unit || !pointsUnit || *pointsUnit == FrequencyUnit::kiloHertz ||
      curve.covers(typed.kHz)) {
    return;
  }
  const std::string unit(frequencyUnitName(*pointsUnit));
  throw CurveError(curve.name() + ": " + quantityText(typed.kHz, "kHz") +
                   " lies outside the curve, which runs from " +
                   numberText(curve.lowestFrequency()) + " to " +
                   quantityText(curve.highestFrequency(), "kHz") +
                   "; a frequency typed without a unit is in kHz, whatever --unit " + unit +
                   " says of the points: type " + std::string(text) + unit + " for " + unit);
}

CurveWithUncertainty curveWithUncertaintyOf(const CommandLine& line, std::size_t fileOperand) {
  if (!line.points) {
    return {anchoredIfAsked(line, curveFileNamed(curveFileOperand(line, fileOperand))),
            curveFileUncertainty(),
            "from a curve file alone the uncertainty is its rounding to whole kHz; --points "
            "POINTS gives the rest"};
  }
  CurveAnalysis analysis = analysisOf(line, *line.points);
  Uncertainty uncertainty = analysis.uncertainty();
  const bool twoSteps = analysis.points().set.points.size() < 3;
  const std::string name = analysis.points().name;
  CurveWithUncertainty looked{anchoredIfAsked(line, std::move(analysis).lookupCurve()),
                              std::move(uncertainty), std::nullopt};
  if (looked.uncertainty.unknown) {
    looked.note = name + ": the uncertainty is unknown: " +
                  (twoSteps ? "points at two steps leave no inner point to leave out"
                            : "no inner point left out lies within the curve of the rest");
  }
  return looked;
}

}  // namespace tunlin::curve
