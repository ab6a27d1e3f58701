#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "curve/model/curve_point.h"
#include "curve/model/smoothing_spline.h"

namespace tunlin::curve {

enum class ModelKind {
  linear,               // straight lines in f between the points, as loop controllers join them
  linearInverseSquare,  // straight lines in 1/f^2
  pchip,                // a monotone piecewise cubic in 1/f^2 through the points, no overshoot
  spline,               // a smoothing spline in 1/f^2, its smoothing chosen by leave-one-out
  lc,                   // tunlin's two-point model through the lowest and the highest step
};

// "linear", "linear-1/f2", "pchip", "spline" or "lc"; no value for any other
// name.
std::optional<ModelKind> modelNamed(std::string_view name);
std::string_view modelName(ModelKind kind);

// What a model's pieces are laid in. 1/f^2 is linear in the capacitance, so
// an ideal loop is a straight line there: exact for it (laid in f, 12 points
// of an ideal 3:1 loop miss by 155 kHz RMS). Measured loops are not ideal:
// on points in band clusters straight lines in 1/f^2 miss by 1.3 to 2 times
// what straight lines in f do.
enum class InterpolationSpace { frequency, inverseSquare };
InterpolationSpace spaceOf(ModelKind kind);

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
  // The frequency of knot `knot`, from the lowest step.
  double knotKHz(std::size_t knot) const { return knotsKHz_[knot]; }
  InterpolationSpace space() const { return space_; }

  // The step for a frequency on the piece from knot `piece` to the next, the
  // frequency within the frequencies of its ends.
  double stepOnPiece(std::size_t piece, double frequencyKHz) const;

  // Made anew as makeCurve makes it, in the storage it has.
  void assign(ModelKind kind, std::span<const CurvePoint> points);

 private:
  friend FittedCurve makeCurve(ModelKind, std::span<const CurvePoint>);
  friend FittedCurve makeSplineCurve(std::span<const CurvePoint>, const SmoothingSpline&);
  FittedCurve(ModelKind kind, InterpolationSpace space) : kind_(kind), space_(space) {}

  void assignKnots(std::span<const CurvePoint> points);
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
// (as a PointSet gives them); std::invalid_argument otherwise.
// The spline's smoothing is chosen by leave-one-out on the points.
FittedCurve makeCurve(ModelKind kind, std::span<const CurvePoint> points);

// The curve of a smoothing spline fitted to `points`, kept monotone: its
// slopes held where they would turn a piece back, and where its values turn
// back themselves, their closest monotone values joined as pchip joins
// points.
FittedCurve makeSplineCurve(std::span<const CurvePoint> points, const SmoothingSpline& spline);

// The curve at `count` (at least 2) evenly spaced steps from its lowest to
// its highest step.
std::vector<CurvePoint> curveSamples(const FittedCurve& curve, int count);

}  // namespace tunlin::curve
