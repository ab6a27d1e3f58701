#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curve/curve_model.h"
#include "curve/curve_rows.h"
#include "curve/point_set.h"
#include "curve/points_file.h"

namespace tunlin::curve {

// Measured points read and combined, with the file they came from.
struct MeasuredCurve {
  std::string name;
  std::vector<MeasuredPoint> measured;
  PointSet set;
};

// Reads a points file ("-": standard input) and makes its point set.
MeasuredCurve readMeasuredCurve(std::string_view name, std::optional<FrequencyUnit> unit);

// The curve a look-up works on: the rows of a curve file, interpolated
// linearly between them, or a model made from measured points. Errors name
// the file.
class CurveSource {
 public:
  static CurveSource fromCurveFile(std::string_view name);
  static CurveSource fromPoints(const MeasuredCurve& points, ModelKind kind);

  double stepFor(double frequencyKHz) const;
  double frequencyAt(double step) const;
  bool covers(double frequencyKHz) const;
  double lowestFrequency() const { return lowestKHz_; }
  double highestFrequency() const { return highestKHz_; }
  // The curve as a polyline by rising step, for a picture.
  std::vector<CurvePoint> polyline() const;
  const std::string& name() const { return name_; }

 private:
  CurveSource(std::string name, std::variant<CurveRows, Curve> curve);

  std::string name_;
  std::variant<CurveRows, Curve> curve_;
  double lowestKHz_ = 0.0;
  double highestKHz_ = 0.0;
};

}  // namespace tunlin::curve
