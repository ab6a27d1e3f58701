#include "curve/leave_one_out.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tunlin::curve {
namespace {

// A pchip slope at a knot depends on the knots beside it (at the ends, on
// the next two), so the piece across a left-out knot k is the same in the
// curve of these few knots as in the curve of all the rest.
constexpr std::size_t kReach = 2;

std::vector<CurvePoint> neighboursWithout(std::span<const CurvePoint> points, std::size_t k) {
  const std::size_t first = k >= kReach ? k - kReach : 0;
  const std::size_t last = std::min(k + kReach, points.size() - 1);
  std::vector<CurvePoint> neighbours;
  for (std::size_t i = first; i <= last; ++i) {
    if (i != k) neighbours.push_back(points[i]);
  }
  return neighbours;
}

// The rest's step for the frequency of knot k. Where other knots share that
// frequency, the rest is flat between the first and the last of them, which
// may lie beyond the neighbourhood.
double restStepFor(std::span<const CurvePoint> points, std::size_t k,
                   const std::optional<Curve>& neighbourhood) {
  const double f = points[k].frequencyKHz;
  const bool rising = points.back().frequencyKHz > points.front().frequencyKHz;
  const auto before = [rising](const CurvePoint& a, double b) {
    return rising ? a.frequencyKHz < b : a.frequencyKHz > b;
  };
  const auto after = [rising](double a, const CurvePoint& b) {
    return rising ? a < b.frequencyKHz : a > b.frequencyKHz;
  };
  std::size_t first = static_cast<std::size_t>(
      std::lower_bound(points.begin(), points.end(), f, before) - points.begin());
  std::size_t last =
      static_cast<std::size_t>(std::upper_bound(points.begin(), points.end(), f, after) -
                               points.begin()) -
      1;
  if (first == k && last == k) return neighbourhood->stepFor(f);
  if (first == k) ++first;
  if (last == k) --last;
  return (points[first].step + points[last].step) / 2;
}

}  // namespace

LeaveOneOut leaveOneOut(ModelKind kind, std::span<const CurvePoint> points,
                        InterpolationSpace space) {
  LeaveOneOut result;
  if (points.size() < 3) return result;
  // lc passes through the ends only, which stay: one curve serves all.
  const Curve whole = makeCurve(kind, points, space);
  double sumKHz = 0.0;
  double sumSteps = 0.0;
  for (std::size_t k = 1; k + 1 < points.size(); ++k) {
    LeftOutPoint out;
    out.step = points[k].step;
    out.frequencyKHz = points[k].frequencyKHz;
    if (kind == ModelKind::lc) {
      out.curveKHz = whole.frequencyAt(out.step);
      out.curveStep = whole.stepFor(out.frequencyKHz);
    } else if (const std::vector<CurvePoint> neighbours = neighboursWithout(points, k);
               neighbours.front().frequencyKHz == neighbours.back().frequencyKHz) {
      // Within a flat stretch, where no curve is made of the neighbours alone:
      // the point shares their frequency, and the steps of it run further.
      out.curveKHz = neighbours.front().frequencyKHz;
      out.curveStep = restStepFor(points, k, std::nullopt);
    } else {
      const Curve rest = makeCurve(kind, neighbours, space);
      out.curveKHz = rest.frequencyAt(out.step);
      out.curveStep = restStepFor(points, k, rest);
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

}  // namespace tunlin::curve
