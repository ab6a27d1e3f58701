#include "curve/model/lookup_curve.h"

#include <algorithm>

#include "curve/model/curve_error.h"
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

LookupCurve LookupCurve::fromCurveFile(std::string_view text, std::string name) {
  CurveFileRows rows = readCurveFile(text, name);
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

bool LookupCurve::covers(double frequencyKHz) const {
  return frequencyKHz >= lowestKHz_ && frequencyKHz <= highestKHz_;
}

std::vector<CurvePoint> LookupCurve::polyline(int modelSamples) const {
  if (const auto* model = std::get_if<FittedCurve>(&curve_)) {
    return curveSamples(*model, modelSamples);
  }
  std::vector<CurvePoint> line;
  for (const CurveFileRow& row : std::get<CurveFileRows>(curve_).rows) {
    line.push_back({row.step, row.frequencyKHz});
  }
  std::stable_sort(line.begin(), line.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.step < b.step; });
  return line;
}

}  // namespace tunlin::curve
