#include "curve/model/leave_one_out.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tunlin::curve {
namespace {

// A pchip slope at a knot depends on the knots beside it (at the ends, on
// the next two). Without knot k, the slopes at k - 1 and k + 1 change, so the
// pieces from k - 2 to k + 2 are the same in the curve of the knots k - 3 to
// k + 3 as in the curve of all the rest; further pieces are the whole curve's.
constexpr std::size_t kReach = 3;
constexpr std::size_t kExactReach = 2;

std::vector<CurvePoint> neighboursWithout(std::span<const CurvePoint> points, std::size_t k) {
  const std::size_t first = k >= kReach ? k - kReach : 0;
  const std::size_t last = std::min(k + kReach, points.size() - 1);
  std::vector<CurvePoint> neighbours;
  for (std::size_t i = first; i <= last; ++i) {
    if (i != k) neighbours.push_back(points[i]);
  }
  return neighbours;
}

// What the rest of the points, without knot k, gives.
class Rest {
 public:
  Rest(std::span<const CurvePoint> points, std::size_t k, const FittedCurve& whole,
       const std::optional<FittedCurve>& neighbourhood)
      : points_(points), k_(k), whole_(whole), neighbourhood_(neighbourhood) {}

  // The step for a frequency, held to the rest's range. Where knots of the
  // rest share it, the rest is flat between the first and the last of them,
  // which may lie far away.
  double stepFor(double f) const {
    const bool rising = points_.back().frequencyKHz > points_.front().frequencyKHz;
    f = std::clamp(f, std::min(points_.front().frequencyKHz, points_.back().frequencyKHz),
                   std::max(points_.front().frequencyKHz, points_.back().frequencyKHz));
    const auto before = [rising](const CurvePoint& a, double b) {
      return rising ? a.frequencyKHz < b : a.frequencyKHz > b;
    };
    const auto after = [rising](double a, const CurvePoint& b) {
      return rising ? a < b.frequencyKHz : a > b.frequencyKHz;
    };
    const std::size_t at = index(std::lower_bound(points_.begin(), points_.end(), f, before));
    std::size_t first = at;
    std::size_t end = index(std::upper_bound(points_.begin(), points_.end(), f, after));
    if (first == k_) ++first;
    if (end == k_ + 1) --end;
    if (first < end) return (points_[first].step + points_[end - 1].step) / 2;

    // Strictly inside the rest's piece that ends at `at` (the ends of the
    // range are knots, so 0 < at < size), or across k.
    const std::size_t low = at - 1 == k_ ? k_ - 1 : at - 1;
    const std::size_t high = at == k_ ? k_ + 1 : at;
    const bool nearby = low + kExactReach >= k_ && high <= k_ + kExactReach;
    return nearby && neighbourhood_ ? neighbourhood_->stepFor(f) : whole_.stepFor(f);
  }

 private:
  std::size_t index(std::span<const CurvePoint>::iterator at) const {
    return static_cast<std::size_t>(at - points_.begin());
  }

  std::span<const CurvePoint> points_;
  std::size_t k_;
  const FittedCurve& whole_;
  const std::optional<FittedCurve>& neighbourhood_;
};

LeaveOneOut leaveOneOutOf(ModelKind kind, std::span<const CurvePoint> points,
                          std::span<const double> measuredKHz, InterpolationSpace space) {
  LeaveOneOut result;
  if (points.size() < 3) return result;
  const FittedCurve whole = makeCurve(kind, points, space);
  double sumKHz = 0.0;
  double sumSteps = 0.0;
  for (std::size_t k = 1; k + 1 < points.size(); ++k) {
    LeftOutPoint out;
    out.step = points[k].step;
    out.frequencyKHz = measuredKHz[k];
    // lc passes through the ends only, which stay: the whole curve is the rest.
    std::optional<FittedCurve> neighbourhood;
    if (kind == ModelKind::lc) {
      out.curveKHz = whole.frequencyAt(out.step);
      out.curveStep = whole.stepFor(
          std::clamp(out.frequencyKHz, whole.lowestFrequency(), whole.highestFrequency()));
    } else {
      const std::vector<CurvePoint> neighbours = neighboursWithout(points, k);
      if (neighbours.front().frequencyKHz != neighbours.back().frequencyKHz) {
        neighbourhood = makeCurve(kind, neighbours, space);
        out.curveKHz = neighbourhood->frequencyAt(out.step);
      } else {
        // Within a flat stretch, of which no curve is made alone.
        out.curveKHz = neighbours.front().frequencyKHz;
      }
      out.curveStep = Rest(points, k, whole, neighbourhood).stepFor(out.frequencyKHz);
    }
    out.errorKHz = out.curveKHz - out.frequencyKHz;
    out.errorSteps = out.curveStep - out.step;
    result.maxKHz = std::max(result.maxKHz, std::fabs(out.errorKHz));
    result.maxSteps = std::max(result.maxSteps, std::fabs(out.errorSteps));
    sumKHz += out.errorKHz * out.errorKHz;
    sumSteps += out.errorSteps * out.errorSteps;
    result.points.push_back(out);
  }
  const auto count = static_cast<double>(result.points.size());
  result.rmsKHz = std::sqrt(sumKHz / count);
  result.rmsSteps = std::sqrt(sumSteps / count);
  return result;
}

}  // namespace

LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set, InterpolationSpace space) {
  const std::vector<CurvePoint> points = curvePoints(set);
  std::vector<double> measured;
  measured.reserve(set.points.size());
  for (const StepPoint& point : set.points) measured.push_back(point.measuredKHz);
  return leaveOneOutOf(kind, points, measured, space);
}

LeaveOneOut leaveOneOut(ModelKind kind, std::span<const CurvePoint> points,
                        InterpolationSpace space) {
  std::vector<double> own;
  own.reserve(points.size());
  for (const CurvePoint& point : points) own.push_back(point.frequencyKHz);
  return leaveOneOutOf(kind, points, own, space);
}

}  // namespace tunlin::curve
