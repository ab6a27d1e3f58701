#include "curve/model/lookup_curve.h"

#include <algorithm>

#include "curve/input/curve_error.h"
#include "curve/model/row_lookup.h"

namespace tunlin::curve {
namespace {

// A model's own messages do not know the file; they get its name in front.
template <typename Action>
auto namingTheFile(const std::string& name, Action&& action) {
  try {
    return action();
  } catch (const CurveError& error) {
    throw CurveError(name + ": " + error.what());
  }
}

}  // namespace

LookupCurve::LookupCurve(std::string name, std::variant<CurveFileRows, FittedCurve> curve)
    : name_(std::move(name)), curve_(std::move(curve)) {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    const auto [low, high] = std::minmax_element(rows->rows.begin(), rows->rows.end(),
                                                 [](const CurveFileRow& a, const CurveFileRow& b) {
                                                   return a.frequencyKHz < b.frequencyKHz;
                                                 });
    lowestKHz_ = low->frequencyKHz;
    highestKHz_ = high->frequencyKHz;
  } else {
    const FittedCurve& model = std::get<FittedCurve>(curve_);
    lowestKHz_ = model.lowestFrequency();
    highestKHz_ = model.highestFrequency();
  }
}

LookupCurve LookupCurve::fromCurveFile(ByteSource bytes, std::string name) {
  CurveFileRows rows = readCurveFile(std::move(bytes), name);
  return LookupCurve(std::move(name), std::move(rows));
}

LookupCurve LookupCurve::fromPoints(const MeasuredCurve& points, ModelKind kind) {
  return LookupCurve(points.name, makeCurve(kind, curvePoints(points.set)));
}

double LookupCurve::stepFor(double frequencyKHz) const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    return stepForFrequency(*rows, frequencyKHz);
  }
  return namingTheFile(name_, [&] { return std::get<FittedCurve>(curve_).stepFor(frequencyKHz); });
}

double LookupCurve::frequencyAt(double step) const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) return frequencyAtStep(*rows, step);
  return namingTheFile(name_, [&] { return std::get<FittedCurve>(curve_).frequencyAt(step); });
}

double LookupCurve::slopeAt(double step) const {
  double lowest = 0.0;
  double highest = 0.0;
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    lowest = rows->lowestStep;
    highest = rows->highestStep;
  } else {
    lowest = std::get<FittedCurve>(curve_).lowestStep();
    highest = std::get<FittedCurve>(curve_).highestStep();
  }
  // Beside the gap of a cut table, from the side that has rows.
  double low = std::max(lowest, step - 0.5);
  double high = std::min(highest, step + 0.5);
  const auto at = [this](double s) -> std::optional<double> {
    try {
      return frequencyAt(s);
    } catch (const CurveError&) {
      return std::nullopt;
    }
  };
  std::optional<double> lowKHz = at(low);
  std::optional<double> highKHz = at(high);
  if (!lowKHz) lowKHz = at(low = step);
  if (!highKHz) highKHz = at(high = step);
  if (!lowKHz || !highKHz || !(high > low)) return 0.0;
  return (*highKHz - *lowKHz) / (high - low);
}

double LookupCurve::lowestStep() const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    return std::min(rows->lowestStep, rows->highestStep);
  }
  return std::get<FittedCurve>(curve_).lowestStep();
}

double LookupCurve::highestStep() const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) {
    return std::max(rows->lowestStep, rows->highestStep);
  }
  return std::get<FittedCurve>(curve_).highestStep();
}

bool LookupCurve::covers(double frequencyKHz) const {
  return frequencyKHz >= lowestKHz_ && frequencyKHz <= highestKHz_;
}

void LookupCurve::checkStepLookups() const {
  if (const auto* rows = std::get_if<CurveFileRows>(&curve_)) checkFrequenciesRunOneWay(*rows);
}

std::vector<std::vector<CurvePoint>> LookupCurve::polylines(int modelSamples) const {
  if (const auto* model = std::get_if<FittedCurve>(&curve_)) {
    return {curveSamples(*model, modelSamples)};
  }
  const CurveFileRows& file = std::get<CurveFileRows>(curve_);
  std::vector<std::vector<CurvePoint>> lines(1);
  for (const CurveFileRow& row : file.rows) {
    if (file.gapBeforeEndRow && &row == &file.rows.back()) lines.emplace_back();
    lines.back().push_back({row.step, row.frequencyKHz});
  }
  // The rows run one way, rising or falling with the step.
  if (file.rows.back().step < file.rows.front().step) {
    std::reverse(lines.begin(), lines.end());
    for (std::vector<CurvePoint>& line : lines) std::reverse(line.begin(), line.end());
  }
  return lines;
}

}  // namespace tunlin::curve
