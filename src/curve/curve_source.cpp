#include "curve/curve_source.h"

#include <algorithm>

#include "curve/curve_error.h"
#include "curve/input_text.h"
#include "curve/row_lookup.h"
#include "curve/svg_plot.h"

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

MeasuredCurve readMeasuredCurve(std::string_view name, std::optional<FrequencyUnit> unit) {
  MeasuredCurve curve;
  curve.name = displayName(name);
  curve.measured = readPointsFile(readInputText(name), curve.name, unit);
  curve.set = makePointSet(curve.measured, curve.name);
  return curve;
}

CurveSource::CurveSource(std::string name, std::variant<CurveRows, Curve> curve)
    : name_(std::move(name)), curve_(std::move(curve)) {
  if (const auto* rows = std::get_if<CurveRows>(&curve_)) {
    const auto [low, high] = std::minmax_element(
        rows->rows.begin(), rows->rows.end(),
        [](const CurveRow& a, const CurveRow& b) { return a.frequencyKHz < b.frequencyKHz; });
    lowestKHz_ = low->frequencyKHz;
    highestKHz_ = high->frequencyKHz;
  } else {
    const Curve& model = std::get<Curve>(curve_);
    lowestKHz_ = model.lowestFrequency();
    highestKHz_ = model.highestFrequency();
  }
}

CurveSource CurveSource::fromCurveFile(std::string_view name) {
  std::string shown = displayName(name);
  CurveRows rows = readCurveRows(readInputText(name), shown);
  return CurveSource(std::move(shown), std::move(rows));
}

CurveSource CurveSource::fromPoints(const MeasuredCurve& points, ModelKind kind) {
  return CurveSource(points.name, makeCurve(kind, curvePoints(points.set)));
}

double CurveSource::stepFor(double frequencyKHz) const {
  if (const auto* rows = std::get_if<CurveRows>(&curve_)) {
    return stepForFrequency(*rows, frequencyKHz);
  }
  return namingTheFile(name_, [&] { return std::get<Curve>(curve_).stepFor(frequencyKHz); });
}

double CurveSource::frequencyAt(double step) const {
  if (const auto* rows = std::get_if<CurveRows>(&curve_)) return frequencyAtStep(*rows, step);
  return namingTheFile(name_, [&] { return std::get<Curve>(curve_).frequencyAt(step); });
}

bool CurveSource::covers(double frequencyKHz) const {
  return frequencyKHz >= lowestKHz_ && frequencyKHz <= highestKHz_;
}

std::vector<CurvePoint> CurveSource::polyline() const {
  if (const auto* model = std::get_if<Curve>(&curve_)) return curveSamples(*model);
  std::vector<CurvePoint> line;
  for (const CurveRow& row : std::get<CurveRows>(curve_).rows) {
    line.push_back({row.step, row.frequencyKHz});
  }
  std::stable_sort(line.begin(), line.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.step < b.step; });
  return line;
}

}  // namespace tunlin::curve
