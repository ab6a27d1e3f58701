#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "curve/model/curve_point.h"
#include "curve/model/model_kind.h"
#include "curve/model/smoothing_spline.h"

namespace tunlin::curve {

// The model's name in the table of models.
std::string_view modelName(ModelKind kind);

// What a model's pieces are laid in. 1/f^2 is linear in the capacitance, so
// an ideal loop is a straight line there: exact for it (laid in f, 12 points
// of an ideal 3:1 loop miss by 155 kHz RMS). Measured loops are not ideal:
// on points in band clusters straight lines in 1/f^2 miss by 1.3 to 2 times
// what straight lines in f do.
enum class InterpolationSpace { frequency, inverseSquare };
InterpolationSpace spaceOf(ModelKind kind);

struct SplineSmoothing;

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
  // The same for points known to make a curve (a few neighbours of a
  // monotone set, their ends' frequencies different), unchecked: a
  // leave-one-out makes one such curve for each of a million points.
  void assignKnown(ModelKind kind, std::span<const CurvePoint> points);

  // The frequency at a step strictly inside the piece from knot `piece` to
  // the next, as frequencyAt gives it.
  double frequencyInPiece(std::size_t piece, double step) const;

 private:
  friend FittedCurve makeCurve(ModelKind, std::span<const CurvePoint>);
  friend FittedCurve makeSplineCurve(std::span<const CurvePoint>, const SmoothingSpline&);
  friend FittedCurve makeSplineModel(std::span<const CurvePoint>, std::size_t, SplineSmoothing*,
                                     std::span<const double>);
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
  std::vector<double> slopes_;  // d value / d step at the knots (the cubics only)
  std::vector<double> knotsKHz_;
};

// The curve of a model through `points`: at least two, by strictly rising
// step, frequencies positive and monotone, the first and the last different
// (as a PointSet gives them); std::invalid_argument otherwise.
// The spline is makeSplineModel's from three points on.
FittedCurve makeCurve(ModelKind kind, std::span<const CurvePoint> points);

// How the smoothing of a spline model's curve came about.
struct SplineSmoothing {
  bool searched = false;      // chosen by leave-one-out in steps; else none
  double chosen = 0.0;        // the smoothing of the least leave-one-out
  double smoothing = 0.0;     // the curve's: the least from `chosen` up that is monotone
  bool pchipInstead = false;  // no smoothing made it monotone
  // The whole grid's coarse decade of the least leave-one-out, where the
  // search of the set without one point starts (SplineChoice::leastCoarse).
  std::optional<double> leastCoarse;
  SmoothingSearch search = SmoothingSearch::wholeGrid;
  // Each inner point left out of the spline, where they were asked for and
  // the curve is the spline's (SplineChoice::leftOut).
  std::shared_ptr<const std::vector<SplineLeftOut>> leftOut;
};

// The spline model: a smoothing spline of 1/f^2 over the step whose
// smoothing, from `fewestSearched` points on, is that of the least
// leave-one-out error in steps (none allowed: the interpolating spline), and
// below them none; where that spline turns back somewhere (the step for a
// frequency must be unique), the least smoothing that does not, else pchip
// in 1/f^2. Its knots are the spline's own values and slopes, so that the
// curve between them is the spline itself. `how` is told how it came about,
// and given `measuredKHz` (the frequency measured at each point), the
// spline's figures of each point left out.
FittedCurve makeSplineModel(std::span<const CurvePoint> points, std::size_t fewestSearched,
                            SplineSmoothing* how = nullptr,
                            std::span<const double> measuredKHz = {});
// The same, its smoothing searched from `start` in `workspace`
// (SplineWorkspace::chooseNear): for the rests of a nested leave-one-out.
FittedCurve makeSplineModelNear(std::span<const CurvePoint> points, std::size_t fewestSearched,
                                std::optional<double> start, SplineWorkspace& workspace,
                                SplineSmoothing* how = nullptr);

// The curve of a smoothing spline fitted to `points`: the spline itself where
// it is monotone; else kept monotone, its slopes held where they would turn a
// piece back, and where its values turn back themselves, their closest
// monotone values joined as pchip joins points.
FittedCurve makeSplineCurve(std::span<const CurvePoint> points, const SmoothingSpline& spline);

// The curve at `count` (at least 2) evenly spaced steps from its lowest to
// its highest step.
std::vector<CurvePoint> curveSamples(const FittedCurve& curve, int count);

}  // namespace tunlin::curve
