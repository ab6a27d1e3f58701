#include "curve/model/leave_one_out.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "curve/model/curve_error.h"
#include "curve/model/monotone_fit.h"

namespace tunlin::curve {
namespace {

// A pchip slope at a knot depends on the knots beside it (at the ends, on the
// next two): a curve of the changed knots and three more on each side has
// the rest's own pieces but its first and last.
constexpr std::size_t kReach = 3;

// A window of more than this many values is not refitted: its points lie in
// pools of dozens (dense noise, a long stretch against the direction), which
// one point moves by a hair, and the others keep their values. Refitting
// them all would cost O(n^2) on a long stretch.
constexpr std::size_t kMostRefitValues = 64;

// The monotone points without point k: the whole fit's, but in the refitted
// window, by their index among the rest.
class RestPoints {
 public:
  RestPoints(std::span<const CurvePoint> all, std::size_t k, RefitWindow window)
      : all_(all), k_(k), window_(std::move(window)) {}

  std::size_t size() const { return all_.size() - 1; }
  // The index in the whole set of the rest's point `i`.
  std::size_t wholeIndex(std::size_t i) const { return i < k_ ? i : i + 1; }
  // The rest's index of a point of the whole set other than k.
  std::size_t restIndex(std::size_t whole) const { return whole < k_ ? whole : whole - 1; }
  CurvePoint operator[](std::size_t i) const {
    const std::size_t whole = wholeIndex(i);
    if (whole >= window_.begin && whole < window_.end) {
      return {all_[whole].step, window_.values[restIndex(whole) - restIndex(window_.begin)]};
    }
    return all_[whole];
  }
  const RefitWindow& window() const { return window_; }
  std::size_t leftOut() const { return k_; }

 private:
  std::span<const CurvePoint> all_;
  std::size_t k_;
  RefitWindow window_;
};

// The curve of the rest, built anew only around the refitted window.
class RestCurve {
 public:
  RestCurve(ModelKind kind, const RestPoints& rest, const FittedCurve& whole)
      : rest_(rest), whole_(whole) {
    // The rest's knots whose values or neighbours changed: the refitted
    // window and the two beside the gap of the point left out.
    const RefitWindow& window = rest.window();
    const std::size_t k = rest.leftOut();
    const std::size_t firstChanged = std::min(window.begin, k - 1);
    const std::size_t lastChanged = std::min(std::max(window.end - 2, k), rest.size() - 1);
    first_ = firstChanged >= kReach ? firstChanged - kReach : 0;
    last_ = std::min(lastChanged + kReach, rest.size() - 1);
    if (kind == ModelKind::lc) {
      first_ = 0;
      last_ = rest.size() - 1;
      const CurvePoint ends[] = {rest[0], rest[last_]};
      local_.emplace(makeCurve(kind, ends));
      lcOnly_ = true;
      return;
    }
    std::vector<CurvePoint> points;
    points.reserve(last_ - first_ + 1);
    for (std::size_t i = first_; i <= last_; ++i) points.push_back(rest[i]);
    if (points.front().frequencyKHz != points.back().frequencyKHz) {
      local_.emplace(makeCurve(kind, points));
    } else {
      flatKHz_ = points.front().frequencyKHz;
    }
  }

  // At a step between the rest's neighbours of the point left out.
  double frequencyAt(double step) const { return local_ ? local_->frequencyAt(step) : flatKHz_; }

  // The step for a frequency held to the rest's range. Where knots of the
  // rest share it, the middle of the first and the last of them, which may
  // lie far away.
  double stepFor(double f) const {
    if (lcOnly_) {
      return local_->stepFor(std::clamp(f, local_->lowestFrequency(), local_->highestFrequency()));
    }
    const double firstKHz = rest_[0].frequencyKHz;
    const double lastKHz = rest_[rest_.size() - 1].frequencyKHz;
    const bool rising = lastKHz > firstKHz;
    f = std::clamp(f, std::min(firstKHz, lastKHz), std::max(firstKHz, lastKHz));
    const auto before = [rising](double a, double b) { return rising ? a < b : a > b; };
    // The first of the rest at or past f, and the first past it.
    std::size_t low = 0;
    std::size_t high = rest_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (before(rest_[middle].frequencyKHz, f)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    const std::size_t at = low;
    high = rest_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (!before(f, rest_[middle].frequencyKHz)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    const std::size_t end = low;
    if (at < end) return (rest_[at].step + rest_[end - 1].step) / 2;
    // Strictly inside the piece from at - 1 to at: the ends are knots.
    const std::size_t piece = at - 1;
    const bool firstExact = first_ == 0 ? piece >= first_ : piece >= first_ + 1;
    const bool lastExact = last_ == rest_.size() - 1 ? piece + 1 <= last_ : piece + 1 <= last_ - 1;
    if (firstExact && lastExact && local_) return local_->stepOnPiece(piece - first_, f);
    return whole_.stepOnPiece(rest_.wholeIndex(piece), f);
  }

 private:
  const RestPoints& rest_;
  const FittedCurve& whole_;
  std::size_t first_ = 0;  // the rest's knots the local curve is made of
  std::size_t last_ = 0;
  std::optional<FittedCurve> local_;
  double flatKHz_ = 0.0;  // within a flat stretch, of which no curve is made
  bool lcOnly_ = false;
};

// The monotone fit of the set without point k, as the set of the file
// without it would have it.
RefitWindow monotoneWithout(const PointSet& set, const MonotonePools& pools,
                            const std::vector<std::optional<Direction>>& trends, std::size_t k) {
  const std::size_t n = set.points.size();
  const bool turns = !trends.empty() && trends[k] != set.direction;
  if (turns && trends[k]) {
    // The rest runs the other way: fitted whole.
    std::vector<double> values;
    std::vector<int> weights;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      values.push_back(set.points[i].measuredKHz);
      weights.push_back(set.points[i].count);
    }
    RefitWindow window{0, n, monotoneFit(values, weights, *trends[k]).values};
    return window;
  }
  if (!turns) {
    if (std::optional<RefitWindow> window = refitWithout(pools, k, kMostRefitValues)) {
      return *window;
    }
  }
  // A very long pool, or a rest with no direction of its own: the others keep
  // their values.
  return RefitWindow{k, k + 1, {}};
}

// The figures of each line at step k, measured more than once: the set with
// the others' mean at the step in its place.
void repeatedStepFigures(ModelKind kind, const PointSet& set, std::span<const MeasuredPoint> lines,
                         std::size_t k, const FittedCurve& whole, double smoothing,
                         std::vector<LeftOutPoint>& out) {
  const StepPoint& point = set.points[k];
  for (const MeasuredPoint& line : lines) {
    if (line.step != point.step) continue;
    LeftOutPoint left;
    left.step = point.step;
    left.line = line.line;
    left.frequencyKHz = line.frequencyKHz;
    if (set.points.size() <= kExactPoints) {
      PointSet rest;
      try {
        rest = withoutLine(set, k, lines, line);
      } catch (const CurveError&) {
        continue;  // the rest makes no curve
      }
      const std::vector<CurvePoint> restPoints = curvePoints(rest);
      const FittedCurve curve =
          kind == ModelKind::spline && restPoints.size() >= 3
              ? makeSplineCurve(restPoints, fitSmoothingSpline(restPoints, smoothing))
              : makeCurve(kind, restPoints);
      left.curveKHz = curve.frequencyAt(left.step);
      left.curveStep = curve.stepFor(
          std::clamp(left.frequencyKHz, curve.lowestFrequency(), curve.highestFrequency()));
    } else {
      left.curveKHz = (point.measuredKHz * point.count - line.frequencyKHz) / (point.count - 1);
      left.curveStep = whole.stepFor(
          std::clamp(left.frequencyKHz, whole.lowestFrequency(), whole.highestFrequency()));
    }
    left.errorKHz = left.curveKHz - left.frequencyKHz;
    left.errorSteps = left.curveStep - left.step;
    out.push_back(left);
  }
}

}  // namespace

void summarise(LeaveOneOut& errors) {
  errors.maxKHz = errors.maxSteps = errors.rmsKHz = errors.rmsSteps = 0.0;
  if (errors.points.empty()) return;
  double sumKHz = 0.0;
  double sumSteps = 0.0;
  for (const LeftOutPoint& out : errors.points) {
    errors.maxKHz = std::max(errors.maxKHz, std::fabs(out.errorKHz));
    errors.maxSteps = std::max(errors.maxSteps, std::fabs(out.errorSteps));
    sumKHz += out.errorKHz * out.errorKHz;
    sumSteps += out.errorSteps * out.errorSteps;
  }
  const auto count = static_cast<double>(errors.points.size());
  errors.rmsKHz = std::sqrt(sumKHz / count);
  errors.rmsSteps = std::sqrt(sumSteps / count);
}

LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set, std::span<const MeasuredPoint> lines,
                        bool stepsToo) {
  LeaveOneOut result;
  const std::size_t n = set.points.size();
  if (n < 3) return result;
  const std::vector<CurvePoint> points = curvePoints(set);
  std::vector<double> measured;
  std::vector<int> weights;
  measured.reserve(n);
  weights.reserve(n);
  for (const StepPoint& point : set.points) {
    measured.push_back(point.measuredKHz);
    weights.push_back(point.count);
  }
  const MonotonePools pools = monotonePools(measured, weights, set.direction);
  const std::vector<std::optional<Direction>> trends = trendsWithoutEach(measured);
  const bool spline = kind == ModelKind::spline;
  std::optional<SmoothingSpline> smoothed;
  if (spline) {
    smoothed = smoothestFit(points);
    result.smoothing = smoothed->smoothing;
  }
  const FittedCurve whole = spline ? makeSplineCurve(points, *smoothed) : makeCurve(kind, points);
  result.points.reserve(n - 2);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    RefitWindow window = monotoneWithout(set, pools, trends, k);
    const RestPoints rest(points, k, std::move(window));
    if (rest[0].frequencyKHz == rest[rest.size() - 1].frequencyKHz) continue;
    LeftOutPoint out;
    out.step = points[k].step;
    out.line = set.points[k].firstLine;
    out.frequencyKHz = measured[k];
    if (set.points[k].count > 1 && !lines.empty()) {
      repeatedStepFigures(kind, set, lines, k, whole, result.smoothing, result.points);
      continue;
    }
    if (spline) {
      // The hat matrix's figure, and the step it is off by the curve's slope.
      out.curveKHz = smoothed->leftOutKHz[k];
      const double f = whole.frequencyAt(out.step);
      const double slope = -f * f * f / 2 * smoothed->slopes[k];
      const double off = slope != 0.0 ? (out.frequencyKHz - out.curveKHz) / slope : 0.0;
      out.curveStep = std::clamp(out.step + off, whole.lowestStep(), whole.highestStep());
    } else {
      const RestCurve curve(kind, rest, whole);
      out.curveKHz = curve.frequencyAt(out.step);
      out.curveStep = stepsToo ? curve.stepFor(out.frequencyKHz) : out.step;
    }
    out.errorKHz = out.curveKHz - out.frequencyKHz;
    out.errorSteps = out.curveStep - out.step;
    result.points.push_back(out);
  }
  summarise(result);
  return result;
}

}  // namespace tunlin::curve
