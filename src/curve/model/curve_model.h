#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "curve/model/curve_point.h"

namespace tunlin::curve {

enum class ModelKind {
  pchip,   // a monotone piecewise cubic through the points, no overshoot
  linear,  // straight pieces between the points
  lc,      // tunlin's two-point model through the lowest and the highest step
};

// "pchip", "linear" or "lc"; no value for any other name.
std::optional<ModelKind> modelNamed(std::string_view name);
std::string_view modelName(ModelKind kind);

// What the pieces of pchip and linear are laid in. 1/f^2 is linear in the
// capacitance, so an ideal loop is a straight line there; lc is always laid
// in it.
enum class InterpolationSpace { frequency, inverseSquare };

// Chosen by leaving each point out. On the shared real loops the two spaces
// are about even (pchip RMS: 1.45 and 10.2 kHz both ways on the HB9IIU sets,
// 138 against 170 kHz on SH123 in favour of 1/f^2; linear: 149 against
// 193 kHz on SH123 in favour of f). On ideal loops 1/f^2 is exact and f is
// not (pchip on 12 points of a 3:1 loop: 155 kHz RMS), and with noise added
// 1/f^2 stays at the noise while f stays far off.
inline constexpr InterpolationSpace kDefaultSpace = InterpolationSpace::inverseSquare;

// A monotone step-to-frequency curve over a closed step range.
class FittedCurve {
 public:
  // The frequency in kHz at a step within the range; a CurveError outside.
  double frequencyAt(double step) const;
  // The step for a frequency within the range; on a flat piece, the middle
  // of the steps of that frequency. A CurveError outside.
  double stepFor(double frequencyKHz) const;

  double lowestStep() const { return steps_.front(); }
  double highestStep() const { return steps_.back(); }
  double lowestFrequency() const { return std::min(knotsKHz_.front(), knotsKHz_.back()); }
  double highestFrequency() const { return std::max(knotsKHz_.front(), knotsKHz_.back()); }
  Direction direction() const {
    return knotsKHz_.back() > knotsKHz_.front() ? Direction::rising : Direction::falling;
  }
  ModelKind kind() const { return kind_; }
  InterpolationSpace space() const { return space_; }

 private:
  friend FittedCurve makeCurve(ModelKind, std::span<const CurvePoint>, InterpolationSpace);
  FittedCurve(ModelKind kind, InterpolationSpace space) : kind_(kind), space_(space) {}

  std::size_t pieceOf(double step) const;
  double stepInPiece(std::size_t piece, double value) const;
  double toValue(double frequencyKHz) const;
  double toFrequency(double value) const;

  ModelKind kind_;
  InterpolationSpace space_;
  std::vector<double> steps_;   // knots, strictly rising
  std::vector<double> values_;  // f or 1/f^2 at the knots, monotone
  std::vector<double> slopes_;  // d value / d step at the knots (pchip only)
  std::vector<double> knotsKHz_;
};

// The curve of a model through `points`: at least two, by strictly rising
// step, frequencies positive and monotone, the first and the last different
// (as a PointSet gives them); std::invalid_argument otherwise. `space` is
// ignored by lc.
FittedCurve makeCurve(ModelKind kind, std::span<const CurvePoint> points,
                      InterpolationSpace space = kDefaultSpace);

// The curve at `count` (at least 2) evenly spaced steps from its lowest to
// its highest step.
std::vector<CurvePoint> curveSamples(const FittedCurve& curve, int count);

}  // namespace tunlin::curve
