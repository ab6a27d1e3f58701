#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "curve/model/curve_model.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// The curve of a set's points under a model whose curve at a step depends
// only on the knots near it: pchip's slope at a knot on the knots beside it
// (at an end, on the next two), a straight line on its ends. Each answer
// comes from the curve of the knots from one before its piece to one after
// (at an end, the first or the last three): bit for bit the whole curve's
// there, without making the whole curve of a million points for a few
// answers. `points` must outlive it.
class LocalCurve {
 public:
  static bool covers(ModelKind kind);
  LocalCurve(ModelKind kind, std::span<const StepPoint> points) : kind_(kind), points_(points) {}

  // The frequency at a step within the points'.
  double frequencyAt(std::int64_t step);
  // The step for a frequency strictly between the frequencies of the ends of
  // the piece from point `piece` to the next, as FittedCurve::stepOnPiece.
  double stepOnPiece(std::size_t piece, double frequencyKHz);

 private:
  // The curve of the knots around the piece, made in the storage kept; its
  // index of the piece's first knot. None where the knots are all of one
  // frequency.
  std::optional<std::size_t> curveAround(std::size_t piece);

  ModelKind kind_;
  std::span<const StepPoint> points_;
  std::vector<CurvePoint> knots_;
  std::optional<FittedCurve> curve_;
};

}  // namespace tunlin::curve
