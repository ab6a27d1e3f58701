#include "curve/model/fit_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/local_curve.h"
#include "faults/run_end.h"
#include "tuning/tuning_calculation.h"

namespace tunlin::curve {
namespace {

constexpr std::int64_t kInt16Lowest = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Highest = std::numeric_limits<std::int16_t>::max();

bool fits16(std::int64_t value) {
  return value >= kInt16Lowest && value <= kInt16Highest;
}

// tunlin's loop rows for a jump: the lowest step and every jump after it
// within the range.
std::int64_t loopRows(std::int32_t lowestStep, std::int32_t highestStep, std::int64_t jump) {
  return (static_cast<std::int64_t>(highestStep) - lowestStep) / jump + 1;
}

bool wholeKiloHertz(double kHz) {
  return std::floor(kHz) == kHz && kHz * 1000.0 <= std::numeric_limits<std::int32_t>::max();
}

// The English words for the faults tunlin's calculation can raise.
std::string faultText(std::uint16_t faultNumber) {
  switch (static_cast<Fault>(faultNumber)) {
    case Fault::overflow:
      return "a value overflows";
    case Fault::divisionByZero:
      return "a division by zero";
    case Fault::illegalFunctionCall:
      return "a square root of a negative value";
    default:
      return "fault " + std::to_string(faultNumber);
  }
}

// tunlin's calculation, and its table when one is asked for.
void runProgram(TuningParameters& parameters, FrequencyTable* table) {
  try {
    computeTuning(parameters);
    if (table != nullptr) fillFrequencyTable(parameters, *table);
  } catch (const RunEnded& end) {
    throw CurveError("the LC model cannot be computed for these end points: " +
                     faultText(end.faultNumber));
  }
}

float wholeKiloHertzOf(double kHz) {
  return static_cast<float>(std::floor(kHz + 0.5));
}

// A table as tunlin lays it out, from the frequency of each row's step.
template <typename FrequencyAt>
FrequencyTable modelTable(FrequencyAt frequencyAt, std::int32_t lowestStep,
                          std::int32_t highestStep, std::int32_t jump) {
  FrequencyTable table;
  const auto addRow = [&table, &frequencyAt](std::int64_t step) {
    const auto row = static_cast<std::size_t>(++table.rowCount);
    table.stepColumn[row] = static_cast<float>(step);
    table.freqColumn[row] = wholeKiloHertzOf(frequencyAt(step));
  };
  for (std::int64_t step = lowestStep; step <= highestStep; step += jump) addRow(step);
  addRow(highestStep);
  return table;
}

}  // namespace

std::int32_t defaultJump(std::int32_t lowestStep, std::int32_t highestStep) {
  for (std::int64_t decade = 1;; decade *= 10) {
    for (const std::int64_t factor : {1, 2, 5}) {
      const std::int64_t jump = decade * factor;
      if (loopRows(lowestStep, highestStep, jump) <= kMaxLoopRows) {
        return static_cast<std::int32_t>(jump);
      }
    }
  }
}

void checkJump(std::int32_t lowestStep, std::int32_t highestStep, std::int32_t jump) {
  if (loopRows(lowestStep, highestStep, jump) <= kMaxLoopRows) return;
  const std::int64_t range = static_cast<std::int64_t>(highestStep) - lowestStep;
  const std::int64_t smallest = range / kMaxLoopRows + 1;
  throw CurveError("a jump of " + countText(jump, "step", "steps") + " gives more than " +
                   std::to_string(kMaxLoopRows) + " rows from step " + std::to_string(lowestStep) +
                   " to " + std::to_string(highestStep) + "; the smallest jump that fits is " +
                   std::to_string(smallest));
}

std::optional<TuningParameters> tunlinParameters(const PointSet& set, double cmaxPF,
                                                 std::int32_t jump) {
  const StepPoint& low = set.points.front();
  const StepPoint& high = set.points.back();
  // tunlin's counter runs down from the highest step past the lowest by one
  // jump, which must not wrap either.
  if (!fits16(low.step) || !fits16(high.step) || !fits16(std::int64_t{high.step} - low.step) ||
      !fits16(jump) || !fits16(std::int64_t{low.step} - jump) || !wholeKiloHertz(low.curveKHz) ||
      !wholeKiloHertz(high.curveKHz)) {
    return std::nullopt;
  }
  TuningParameters parameters;
  parameters.piValue = computePi();
  parameters.stepsMin = static_cast<std::int16_t>(low.step);
  parameters.stepsHigh = static_cast<std::int16_t>(high.step);
  parameters.stepsJump = static_cast<std::int16_t>(jump);
  parameters.freqLowKHz = static_cast<std::int32_t>(low.curveKHz);
  parameters.freqHighKHz = static_cast<std::int32_t>(high.curveKHz);
  parameters.cmaxPF = cmaxPF;
  return parameters;
}

LcValues lcValues(const PointSet& set, double cmaxPF) {
  if (std::optional<TuningParameters> parameters = tunlinParameters(set, cmaxPF, 1)) {
    runProgram(*parameters, nullptr);
    return {parameters->inductance, parameters->cminPF, parameters->deltaCPF};
  }
  const StepPoint& low = set.points.front();
  const StepPoint& high = set.points.back();
  const double twoPi = 2.0 * std::numbers::pi;
  const auto omegaSquared = [twoPi](double kHz) { return std::pow(twoPi * kHz * 1000.0, 2); };
  LcValues values;
  values.inductanceHenry = 1.0 / (omegaSquared(low.curveKHz) * cmaxPF * 1e-12);
  values.cminPF = 1.0 / (omegaSquared(high.curveKHz) * values.inductanceHenry) * 1e12;
  values.deltaCPF = (cmaxPF - values.cminPF) / (static_cast<double>(high.step) - low.step);
  return values;
}

FittedTable fitTable(ModelKind kind, const PointSet& set, double cmaxPF, std::int32_t jump,
                     const FittedCurve* curve) {
  FittedTable fitted;
  fitted.lowestStep = set.points.front().step;
  fitted.highestStep = set.points.back().step;
  fitted.jump = jump;
  checkJump(fitted.lowestStep, fitted.highestStep, jump);
  if (kind == ModelKind::lc) {
    if (std::optional<TuningParameters> parameters = tunlinParameters(set, cmaxPF, jump)) {
      runProgram(*parameters, &fitted.table);
      fitted.lc = {parameters->inductance, parameters->cminPF, parameters->deltaCPF};
      fitted.byTunlin = true;
      return fitted;
    }
  }
  fitted.lc = lcValues(set, cmaxPF);
  if (curve) {
    fitted.table = modelTable(
        [curve](std::int64_t step) { return curve->frequencyAt(static_cast<double>(step)); },
        fitted.lowestStep, fitted.highestStep, jump);
    return fitted;
  }
  if (LocalCurve::covers(kind)) {
    LocalCurve local(kind, set.points);
    fitted.table = modelTable([&local](std::int64_t step) { return local.frequencyAt(step); },
                              fitted.lowestStep, fitted.highestStep, jump);
    return fitted;
  }
  const FittedCurve made = makeCurve(kind, curvePoints(set));
  fitted.table =
      modelTable([&made](std::int64_t step) { return made.frequencyAt(static_cast<double>(step)); },
                 fitted.lowestStep, fitted.highestStep, jump);
  return fitted;
}

}  // namespace tunlin::curve
