#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curve/input/curve_file_reader.h"
#include "curve/model/curve_model.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// The curve a look-up works on: the rows of a curve file, interpolated
// linearly between them, or a model made from measured points. Errors name
// the file.
class LookupCurve {
 public:
  static LookupCurve fromCurveFile(ByteSource bytes, std::string name);
  static LookupCurve fromPoints(const MeasuredCurve& points, ModelKind kind);

  double stepFor(double frequencyKHz) const;
  double frequencyAt(double step) const;
  bool covers(double frequencyKHz) const;
  // The error stepFor gives for any frequency because of the curve's shape,
  // raised at once: for a caller that must not start before it knows.
  void checkStepLookups() const;
  // The change of frequency a step there: over half a step each way, held
  // within the curve.
  double slopeAt(double step) const;
  // The steps the curve covers, from the lowest to the highest.
  double lowestStep() const;
  double highestStep() const;
  double lowestFrequency() const { return lowestKHz_; }
  double highestFrequency() const { return highestKHz_; }
  // The curve as polylines by rising step, for a picture: a model in
  // `modelSamples` samples, a curve file by its rows, in two where the table
  // has a gap.
  std::vector<std::vector<CurvePoint>> polylines(int modelSamples) const;
  const std::string& name() const { return name_; }

 private:
  LookupCurve(std::string name, std::variant<CurveFileRows, FittedCurve> curve);

  std::string name_;
  std::variant<CurveFileRows, FittedCurve> curve_;
  double lowestKHz_ = 0.0;
  double highestKHz_ = 0.0;
};

}  // namespace tunlin::curve
