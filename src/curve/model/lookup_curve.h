#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curve/input/curve_file_reader.h"
#include "curve/model/anchor.h"
#include "curve/model/curve_model.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// The curve a look-up works on: the rows of a curve file, interpolated
// linearly between them, or a model made from measured points; shifted
// through an anchor where one is given. Errors name the file.
// The span of frequency a curve file's slope is taken over: its rows hold
// whole kHz.
inline constexpr double kRowsSlopeKHz = 1.0;

class LookupCurve {
 public:
  static LookupCurve fromCurveFile(ByteSource bytes, std::string name);
  static LookupCurve fromModel(std::string name, FittedCurve curve);

  double stepFor(double frequencyKHz) const;
  double frequencyAt(double step) const;
  bool covers(double frequencyKHz) const;
  // The error stepFor gives for any frequency because of the curve's shape,
  // raised at once: for a caller that must not start before it knows.
  void checkStepLookups() const;
  // The change of frequency a step there: over half a step each way, held
  // within the curve; of a curve file's rows, over the steps from half a kHz
  // below the step's frequency to half a kHz above it.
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
  // The anchor it is shifted through, if any.
  const std::optional<Anchor>& anchor() const { return anchor_; }

  // The same curve shifted through `anchor`, where the loop drifts: by an
  // offset of its capacitance, which is an offset of 1/f^2 at every step, so
  // that the shift also holds where the steps are not evenly spaced in
  // capacitance. An anchor outside the curve's steps, or one that would shift
  // a frequency past its end, is a CurveError naming it.
  friend LookupCurve anchoredCurve(const LookupCurve& curve, const Anchor& anchor);

 private:
  LookupCurve(std::string name, std::variant<CurveFileRows, FittedCurve> curve);
  double baseFrequencyAt(double step) const;
  void setRange();

  std::string name_;
  std::variant<CurveFileRows, FittedCurve> curve_;
  std::optional<Anchor> anchor_;
  double offset_ = 0.0;  // added to 1/f^2 of the curve as made
  double lowestKHz_ = 0.0;
  double highestKHz_ = 0.0;
};

LookupCurve anchoredCurve(const LookupCurve& curve, const Anchor& anchor);

}  // namespace tunlin::curve
