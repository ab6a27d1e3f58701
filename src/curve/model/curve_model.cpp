#include "curve/model/curve_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/equal_run.h"
#include "curve/model/inverse_square.h"
#include "curve/model/model_table.h"

namespace tunlin::curve {
namespace {

// Enough for a step of any piece: Newton's steps converge in a handful, the
// halvings that stand in for a wild one shrink any piece of up to 2e7 steps
// below 1e-9 steps within 80.
constexpr int kSolverSteps = 100;

int signOf(double value) {
  return (value > 0.0) - (value < 0.0);
}

// The slope at an end from its two pieces, kept in the direction of the first
// and from overshooting (the shape-preserving three-point formula).
double endSlope(double h0, double h1, double d0, double d1) {
  const double slope = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
  if (signOf(slope) != signOf(d0)) return 0.0;
  if (signOf(d0) != signOf(d1) && std::fabs(slope) > 3.0 * std::fabs(d0)) return 3.0 * d0;
  return slope;
}

// Fritsch-Butland slopes: a weighted harmonic mean of the neighbouring
// secants, zero at an extremum or beside a flat piece; monotone data give a
// monotone curve.
void monotoneSlopesInto(const std::vector<double>& steps, const std::vector<double>& values,
                        std::vector<double>& slopes) {
  const std::size_t n = steps.size();
  const auto h = [&steps](std::size_t k) { return steps[k + 1] - steps[k]; };
  const auto d = [&steps, &values](std::size_t k) {
    return (values[k + 1] - values[k]) / (steps[k + 1] - steps[k]);
  };
  slopes.resize(n);
  if (n == 2) {
    slopes[0] = slopes[1] = d(0);
    return;
  }
  // Each piece's width and secant found once, for the knots on both ends.
  double widthBefore = h(0);
  double before = d(0);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double width = h(k);
    const double after = d(k);
    if (signOf(before) * signOf(after) <= 0) {
      slopes[k] = 0.0;
    } else {
      const double w1 = 2.0 * width + widthBefore;
      const double w2 = width + 2.0 * widthBefore;
      slopes[k] = (w1 + w2) / (w1 / before + w2 / after);
    }
    widthBefore = width;
    before = after;
  }
  slopes[0] = endSlope(h(0), h(1), d(0), d(1));
  slopes[n - 1] = endSlope(h(n - 2), h(n - 3), d(n - 2), d(n - 3));
}

std::vector<double> monotoneSlopes(const std::vector<double>& steps,
                                   const std::vector<double>& values) {
  std::vector<double> slopes;
  monotoneSlopesInto(steps, values, slopes);
  return slopes;
}

// Slopes that keep each Hermite piece monotone (Fritsch and Carlson): none
// against its piece, and within the circle of radius 3 in units of its
// secant.
void limitToMonotone(const std::vector<double>& steps, const std::vector<double>& values,
                     std::vector<double>& slopes) {
  for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
    const double secant = (values[k + 1] - values[k]) / (steps[k + 1] - steps[k]);
    if (secant == 0.0) {
      slopes[k] = slopes[k + 1] = 0.0;
      continue;
    }
    if (signOf(slopes[k]) != signOf(secant)) slopes[k] = 0.0;
    if (signOf(slopes[k + 1]) != signOf(secant)) slopes[k + 1] = 0.0;
    const double alpha = slopes[k] / secant;
    const double beta = slopes[k + 1] / secant;
    const double squared = alpha * alpha + beta * beta;
    if (squared > 9.0) {
      const double shrink = 3.0 / std::sqrt(squared);
      slopes[k] = shrink * alpha * secant;
      slopes[k + 1] = shrink * beta * secant;
    }
  }
}

// The closest monotone sequence in least squares (pooled adjacent means).
std::vector<double> closestMonotone(const std::vector<double>& values, bool falling) {
  std::vector<double> means;
  std::vector<std::size_t> counts;
  for (const double value : values) {
    means.push_back(falling ? -value : value);
    counts.push_back(1);
    while (means.size() >= 2 && means[means.size() - 2] > means.back()) {
      const std::size_t total = counts[counts.size() - 2] + counts.back();
      const double mean =
          (means[means.size() - 2] * static_cast<double>(counts[counts.size() - 2]) +
           means.back() * static_cast<double>(counts.back())) /
          static_cast<double>(total);
      means.pop_back();
      counts.pop_back();
      means.back() = mean;
      counts.back() = total;
    }
  }
  std::vector<double> result;
  for (std::size_t p = 0; p < means.size(); ++p) {
    for (std::size_t i = 0; i < counts[p]; ++i) result.push_back(falling ? -means[p] : means[p]);
  }
  return result;
}

void requireUsable(std::span<const CurvePoint> points) {
  if (points.size() < 2) throw std::invalid_argument("a curve needs two points at least");
  int direction = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(points[i].frequencyKHz > 0.0) || !std::isfinite(points[i].frequencyKHz) ||
        !std::isfinite(points[i].step)) {
      throw std::invalid_argument("a curve needs finite steps and positive frequencies");
    }
    if (i == 0) continue;
    if (!(points[i].step > points[i - 1].step)) {
      throw std::invalid_argument("a curve needs strictly rising steps");
    }
    const int change = signOf(points[i].frequencyKHz - points[i - 1].frequencyKHz);
    if (change != 0 && direction != 0 && change != direction) {
      throw std::invalid_argument("a curve needs monotone frequencies");
    }
    if (change != 0) direction = change;
  }
  if (direction == 0) throw std::invalid_argument("a curve needs the frequency to change");
}

// The cubic Hermite piece on [0, 1] with end values y0, y1 and end slopes
// m0, m1 scaled to the piece.
double hermite(double t, double y0, double y1, double m0, double m1) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 +
         (t3 - t2) * m1;
}

}  // namespace

std::string_view modelName(ModelKind kind) {
  return modelEntryOf(kind).name;
}

InterpolationSpace spaceOf(ModelKind kind) {
  return kind == ModelKind::linear ? InterpolationSpace::frequency
                                   : InterpolationSpace::inverseSquare;
}

FittedCurve makeCurve(ModelKind kind, std::span<const CurvePoint> points) {
  requireUsable(points);
  if (kind == ModelKind::spline && points.size() >= 3) return makeSplineModel(points, 3);
  FittedCurve curve(kind, spaceOf(kind));
  curve.assignKnots(points);
  return curve;
}

namespace {

// The spline model of a choice made: its spline's curve, else pchip's.
FittedCurve splineModelOf(std::span<const CurvePoint> points, SplineChoice& choice,
                          const SmoothingSpline* spline, SplineSmoothing* how) {
  SplineSmoothing smoothing;
  smoothing.searched = choice.searched;
  smoothing.chosen = choice.chosen;
  smoothing.pchipInstead = !spline;
  smoothing.smoothing = spline ? spline->smoothing : 0.0;
  smoothing.leastCoarse = choice.leastCoarse;
  smoothing.search = choice.search;
  if (!choice.leftOut.empty()) {
    smoothing.leftOut =
        std::make_shared<const std::vector<SplineLeftOut>>(std::move(choice.leftOut));
  }
  if (how) *how = std::move(smoothing);
  if (!spline) return makeCurve(ModelKind::pchip, points);
  return makeSplineCurve(points, *spline);
}

}  // namespace

FittedCurve makeSplineModel(std::span<const CurvePoint> points, std::size_t fewestSearched,
                            SplineSmoothing* how, std::span<const double> measuredKHz) {
  requireUsable(points);
  if (points.size() < 3) {
    // Two points: the straight line in 1/f^2 that any cubic through them is.
    FittedCurve curve(ModelKind::spline, InterpolationSpace::inverseSquare);
    curve.assignKnots(points);
    if (how) *how = SplineSmoothing{};
    return curve;
  }
  SplineChoice choice = chooseSpline(points, fewestSearched, measuredKHz);
  const SmoothingSpline* spline = choice.spline ? &*choice.spline : nullptr;
  return splineModelOf(points, choice, spline, how);
}

FittedCurve makeSplineModelNear(std::span<const CurvePoint> points, std::size_t fewestSearched,
                                std::optional<double> start, SplineWorkspace& workspace,
                                SplineSmoothing* how) {
  requireUsable(points);
  if (points.size() < 3) return makeSplineModel(points, fewestSearched, how);
  SplineChoice choice;
  const SmoothingSpline* spline = workspace.chooseNear(points, fewestSearched, start, choice);
  return splineModelOf(points, choice, spline, how);
}

void FittedCurve::assign(ModelKind kind, std::span<const CurvePoint> points) {
  requireUsable(points);
  assignKnown(kind, points);
}

void FittedCurve::assignKnown(ModelKind kind, std::span<const CurvePoint> points) {
  if (kind == ModelKind::spline && points.size() >= 3) {
    *this = makeCurve(kind, points);
    return;
  }
  kind_ = kind;
  space_ = spaceOf(kind);
  assignKnots(points);
}

void FittedCurve::assignKnots(std::span<const CurvePoint> points) {
  slopes_.clear();
  // Held to their size: a curve of a million points keeps four of these.
  const std::size_t knots = kind_ == ModelKind::lc ? 2 : points.size();
  steps_.resize(knots);
  values_.resize(knots);
  knotsKHz_.resize(knots);
  const auto setKnot = [this](std::size_t knot, const CurvePoint& point) {
    steps_[knot] = point.step;
    values_[knot] = toValue(point.frequencyKHz);
    knotsKHz_[knot] = point.frequencyKHz;
  };
  if (kind_ == ModelKind::lc) {
    setKnot(0, points.front());
    setKnot(1, points.back());
  } else {
    for (std::size_t knot = 0; knot < knots; ++knot) setKnot(knot, points[knot]);
  }
  if (kind_ == ModelKind::pchip) monotoneSlopesInto(steps_, values_, slopes_);
}

FittedCurve makeSplineCurve(std::span<const CurvePoint> points, const SmoothingSpline& spline) {
  requireUsable(points);
  const std::vector<double>& g = spline.inverseSquares;
  const bool positive = std::all_of(g.begin(), g.end(), [](double v) { return v > 0.0; });
  if (!positive || g.front() == g.back()) {
    FittedCurve curve(ModelKind::pchip, InterpolationSpace::inverseSquare);
    curve.assignKnots(points);
    return curve;
  }
  FittedCurve curve(ModelKind::spline, InterpolationSpace::inverseSquare);
  curve.steps_.reserve(points.size());
  curve.knotsKHz_.reserve(points.size());
  for (const CurvePoint& point : points) curve.steps_.push_back(point.step);
  curve.values_ = g;
  curve.slopes_ = spline.slopes;
  if (!spline.monotone) {
    const bool falling = g.back() < g.front();
    bool valuesMonotone = true;
    for (std::size_t i = 1; i < g.size(); ++i) {
      if (falling ? g[i] > g[i - 1] : g[i] < g[i - 1]) valuesMonotone = false;
    }
    if (valuesMonotone) {
      limitToMonotone(curve.steps_, curve.values_, curve.slopes_);
    } else {
      curve.values_ = closestMonotone(g, falling);
      curve.slopes_ = monotoneSlopes(curve.steps_, curve.values_);
    }
  }
  for (const double value : curve.values_) {
    curve.knotsKHz_.push_back(frequencyOfInverseSquare(value));
  }
  return curve;
}

double FittedCurve::toValue(double frequencyKHz) const {
  return space_ == InterpolationSpace::frequency ? frequencyKHz : inverseSquareOf(frequencyKHz);
}

double FittedCurve::toFrequency(double value) const {
  return space_ == InterpolationSpace::frequency ? value : frequencyOfInverseSquare(value);
}

std::size_t FittedCurve::pieceOf(double step) const {
  // The piece [k, k + 1] that holds the step; the last knot closes the last piece.
  const auto above = std::upper_bound(steps_.begin(), steps_.end(), step);
  return std::min(static_cast<std::size_t>(above - steps_.begin()), steps_.size() - 1) - 1;
}

double FittedCurve::frequencyAt(double step) const {
  if (!(step >= lowestStep() && step <= highestStep())) {
    throw CurveError("step " + numberText(step) + " lies outside the curve, which runs from step " +
                     numberText(lowestStep()) + " to " + numberText(highestStep()));
  }
  const std::size_t k = pieceOf(step);
  // At a knot its own frequency, which 1/f^2 and back might miss by a bit.
  if (step == steps_[k]) return knotsKHz_[k];
  if (step == steps_[k + 1]) return knotsKHz_[k + 1];
  return frequencyInPiece(k, step);
}

double FittedCurve::frequencyInPiece(std::size_t k, double step) const {
  const double h = steps_[k + 1] - steps_[k];
  const double t = (step - steps_[k]) / h;
  const double y0 = values_[k];
  const double y1 = values_[k + 1];
  const double value =
      slopes_.empty() ? y0 + t * (y1 - y0) : hermite(t, y0, y1, slopes_[k] * h, slopes_[k + 1] * h);
  // Rounding must not carry the frequency past the piece's ends.
  return std::clamp(toFrequency(value), std::min(knotsKHz_[k], knotsKHz_[k + 1]),
                    std::max(knotsKHz_[k], knotsKHz_[k + 1]));
}

double FittedCurve::stepInPiece(std::size_t k, double value) const {
  const double y0 = values_[k];
  const double y1 = values_[k + 1];
  const double h = steps_[k + 1] - steps_[k];
  if (slopes_.empty()) return steps_[k] + h * std::clamp((value - y0) / (y1 - y0), 0.0, 1.0);
  // The piece is monotone: Newton's steps on its cubic from the straight
  // line's guess, kept inside the bracket that holds the value, which each
  // step narrows; a step that would leave it halves the bracket instead.
  const bool risingPiece = y1 > y0;
  const double m0 = slopes_[k] * h;
  const double m1 = slopes_[k + 1] * h;
  double low = 0.0;
  double high = 1.0;
  double t = std::clamp((value - y0) / (y1 - y0), 0.0, 1.0);
  for (int i = 0; i < kSolverSteps; ++i) {
    const double y = hermite(t, y0, y1, m0, m1);
    if (y == value) return steps_[k] + h * t;
    if ((y < value) == risingPiece) {
      low = t;
    } else {
      high = t;
    }
    const double t2 = t * t;
    const double derivative = (6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * m0 +
                              (-6 * t2 + 6 * t) * y1 + (3 * t2 - 2 * t) * m1;
    double next = derivative != 0.0 ? t - (y - value) / derivative : low / 2 + high / 2;
    if (!(next > low && next < high)) next = low / 2 + high / 2;
    if (next == t || high - low <= 1e-15) break;
    t = next;
  }
  return steps_[k] + h * t;
}

double FittedCurve::stepOnPiece(std::size_t piece, double frequencyKHz) const {
  return stepInPiece(piece, toValue(frequencyKHz));
}

double FittedCurve::stepFor(double frequencyKHz) const {
  if (!(frequencyKHz >= lowestFrequency() && frequencyKHz <= highestFrequency())) {
    throw CurveError(numberText(frequencyKHz) + " kHz lies outside the curve, which runs from " +
                     numberText(lowestFrequency()) + " to " + numberText(highestFrequency()) +
                     " kHz");
  }
  const double value = toValue(frequencyKHz);
  const EqualRun run = equalRun(values_.size(), value, values_.back() > values_.front(),
                                [this](std::size_t i) { return values_[i]; });
  if (!run.empty()) return (steps_[run.first] + steps_[run.end - 1]) / 2;
  // Between two knots: the ends of the range are knots, so the value has one
  // on either side.
  return stepInPiece(std::clamp<std::size_t>(run.first, 1, values_.size() - 1) - 1, value);
}

std::vector<CurvePoint> curveSamples(const FittedCurve& curve, int count) {
  count = std::max(count, 2);
  std::vector<CurvePoint> samples;
  samples.reserve(static_cast<std::size_t>(count));
  const double first = curve.lowestStep();
  const double last = curve.highestStep();
  for (int i = 0; i < count; ++i) {
    // The last sample exactly at the end, which the sum might miss.
    const double step = i == count - 1 ? last : first + (last - first) * i / (count - 1);
    samples.push_back({step, curve.frequencyAt(step)});
  }
  return samples;
}

}  // namespace tunlin::curve
