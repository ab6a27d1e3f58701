#include "curve/model/local_curve.h"

#include <algorithm>

namespace tunlin::curve {

bool LocalCurve::covers(ModelKind kind) {
  return kind == ModelKind::pchip || kind == ModelKind::linear ||
         kind == ModelKind::linearInverseSquare;
}

std::optional<std::size_t> LocalCurve::curveAround(std::size_t piece) {
  const std::size_t n = points_.size();
  std::size_t first = piece == 0 ? 0 : piece - 1;
  std::size_t last = std::min(n - 1, piece + 2);
  if (first == 0) last = std::min(n - 1, std::max<std::size_t>(last, 2));
  if (last == n - 1) first = std::min(first, n < 3 ? 0 : n - 3);
  knots_.clear();
  for (std::size_t i = first; i <= last; ++i) {
    knots_.push_back({static_cast<double>(points_[i].step), points_[i].curveKHz});
  }
  if (knots_.front().frequencyKHz == knots_.back().frequencyKHz) return std::nullopt;
  if (curve_) {
    curve_->assignKnown(kind_, knots_);  // neighbours in the set, its ends' apart
  } else {
    curve_.emplace(makeCurve(kind_, knots_));
  }
  return piece - first;
}

double LocalCurve::frequencyAt(std::int64_t step) {
  const auto above = std::upper_bound(
      points_.begin(), points_.end(), step,
      [](std::int64_t value, const StepPoint& point) { return value < point.step; });
  // The piece [j, j + 1] that holds the step; the last knot closes the last.
  const std::size_t piece =
      std::min(static_cast<std::size_t>(above - points_.begin()), points_.size() - 1) - 1;
  // A flat stretch: a flat piece has no slope at its ends, and its frequency
  // is its knots'.
  if (!curveAround(piece)) return points_[piece].curveKHz;
  return curve_->frequencyAt(static_cast<double>(step));
}

double LocalCurve::stepOnPiece(std::size_t piece, double frequencyKHz) {
  // The frequency lies strictly inside the piece, which is then not flat.
  const std::optional<std::size_t> local = curveAround(piece);
  return curve_->stepOnPiece(*local, frequencyKHz);
}

}  // namespace tunlin::curve
