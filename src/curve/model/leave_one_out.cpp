#include "curve/model/leave_one_out.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include "curve/input/curve_error.h"
#include "curve/model/equal_run.h"
#include "curve/model/inverse_square.h"
#include "curve/model/local_curve.h"
#include "curve/model/monotone_fit.h"
#include "curve/model/parts_on_threads.h"

namespace tunlin::curve {
namespace {

// A pchip slope at a knot depends on the knots beside it (at the ends, on the
// next two): a curve of the changed knots and three more on each side has
// the rest's own pieces but its first and last.
constexpr std::size_t kReach = 3;

// Above this many inner points the points are left out on several threads.
constexpr std::size_t kPointsForThreads = 20000;
// Points left out a stretch of about this many at a time.
constexpr std::size_t kStretch = 4096;

// A window of more than this many values is not refitted: its points lie in
// pools of dozens (dense noise, a long stretch against the direction), which
// one point moves by a hair, and the others keep their values. Refitting
// them all would cost O(n^2) on a long stretch.
constexpr std::size_t kMostRefitValues = 64;

// The monotone points without point k: the whole fit's, but in the refitted
// window, by their index among the rest.
class RestPoints {
 public:
  RestPoints(std::span<const StepPoint> all, std::size_t k, RefitWindow window)
      : all_(all), k_(k), window_(std::move(window)) {}

  std::size_t size() const { return all_.size() - 1; }
  // The index in the whole set of the rest's point `i`.
  std::size_t wholeIndex(std::size_t i) const { return i < k_ ? i : i + 1; }
  // The rest's index of a point of the whole set other than k.
  std::size_t restIndex(std::size_t whole) const { return whole < k_ ? whole : whole - 1; }
  CurvePoint operator[](std::size_t i) const {
    const std::size_t whole = wholeIndex(i);
    const double step = all_[whole].step;
    if (whole >= window_.begin && whole < window_.end) {
      return {step, window_.values[restIndex(whole) - restIndex(window_.begin)]};
    }
    return {step, all_[whole].curveKHz};
  }
  const RefitWindow& window() const { return window_; }
  std::size_t leftOut() const { return k_; }

 private:
  std::span<const StepPoint> all_;
  std::size_t k_;
  RefitWindow window_;
};

// The curve of the rest, built anew only around the refitted window.
class RestCurve {
 public:
  // Its local curves are made in `scratch`, their knots gathered in
  // `buffer`: storage kept from one point left out to the next. `whole` is
  // the whole curve, or none where `pieces` gives it near the gap.
  RestCurve(ModelKind kind, const RestPoints& rest, const FittedCurve* whole, LocalCurve& pieces,
            std::vector<CurvePoint>& buffer, std::optional<FittedCurve>& scratch)
      : kind_(kind), rest_(rest), whole_(whole), pieces_(pieces), buffer_(buffer), local_(scratch) {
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
      lcOnly_ = true;
      const CurvePoint ends[] = {rest[0], rest[last_]};
      // The ends the whole curve has: its own line.
      if (ends[0].frequencyKHz == whole->knotKHz(0) && ends[1].frequencyKHz == whole->knotKHz(1)) {
        curve_ = whole;
        return;
      }
      make(ends);
      return;
    }
    // The piece across the gap, from the rest's k - 1 to its k, depends
    // only on the knots beside it (at an end, the next two): the curve of
    // those is the local curve there, bit for bit. The local curve of every
    // changed knot is made only for a frequency beyond the gap.
    const std::size_t n = rest.size();
    gapFirst_ = gapPiece_ == 0 ? 0 : gapPiece_ - 1;
    gapLast_ = std::min(n - 1, gapPiece_ + 2);
    if (gapFirst_ == 0) gapLast_ = std::min(n - 1, std::max<std::size_t>(gapLast_, 2));
    if (gapLast_ == n - 1) gapFirst_ = std::min(gapFirst_, n < 3 ? 0 : n - 3);
    if (gather(gapFirst_, gapLast_)) {
      make(buffer_, gapFirst_);
    } else {
      // A flat piece has no slope at its ends: its frequency is its knots'.
      gapFlat_ = true;
    }
  }

  // At a step between the rest's neighbours of the point left out.
  double frequencyAt(double step) const {
    if (gapFlat_) return rest_[gapPiece_].frequencyKHz;
    if (lcOnly_) return curve_->frequencyAt(step);
    // The step lies strictly inside the gap's piece, which every curve made
    // here holds.
    return curve_->frequencyInPiece(gapPiece_ - curveFirst_, step);
  }

  // The step for a frequency within the rest's range, none outside it. Where
  // knots of the rest share it, the middle of the first and the last of
  // them, which may lie far away.
  std::optional<double> stepFor(double f) {
    if (lcOnly_) {
      if (!(f >= curve_->lowestFrequency() && f <= curve_->highestFrequency())) {
        return std::nullopt;
      }
      return curve_->stepFor(f);
    }
    const double firstKHz = rest_[0].frequencyKHz;
    const double lastKHz = rest_[rest_.size() - 1].frequencyKHz;
    if (!(f >= std::min(firstKHz, lastKHz) && f <= std::max(firstKHz, lastKHz))) {
      return std::nullopt;
    }
    // Sought from the gap of the point left out, where its frequency mostly
    // lies.
    const EqualRun run = equalRunNear(rest_.size(), f, lastKHz > firstKHz, rest_.leftOut(),
                                      [this](std::size_t i) { return rest_[i].frequencyKHz; });
    const std::size_t at = run.first;
    if (!run.empty()) return (rest_[at].step + rest_[run.end - 1].step) / 2;
    // Strictly inside the piece from at - 1 to at: the ends are knots, and
    // the piece is not flat.
    const std::size_t piece = at - 1;
    if (piece == gapPiece_) return curve_->stepOnPiece(piece - gapFirst_, f);
    const bool firstExact = first_ == 0 ? piece >= first_ : piece >= first_ + 1;
    const bool lastExact = last_ == rest_.size() - 1 ? piece + 1 <= last_ : piece + 1 <= last_ - 1;
    if (firstExact && lastExact && gather(first_, last_)) {
      make(buffer_, first_);
      return curve_->stepOnPiece(piece - first_, f);
    }
    const std::size_t wholePiece = rest_.wholeIndex(piece);
    return whole_ ? whole_->stepOnPiece(wholePiece, f) : pieces_.stepOnPiece(wholePiece, f);
  }

 private:
  // The rest's knots from `first` to `last` into the buffer; whether their
  // frequency changes, so that they make a curve.
  bool gather(std::size_t first, std::size_t last) {
    // Set field by field: a point stored whole from the two halves just
    // built stalls on each.
    buffer_.resize(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
      const CurvePoint point = rest_[i];
      buffer_[i - first].step = point.step;
      buffer_[i - first].frequencyKHz = point.frequencyKHz;
    }
    return buffer_.front().frequencyKHz != buffer_.back().frequencyKHz;
  }

  // The curve of the rest's knots from `first`: neighbours in the monotone
  // rest, by rising step, their ends' frequencies different (gather).
  void make(std::span<const CurvePoint> points, std::size_t first = 0) {
    if (local_) {
      local_->assignKnown(kind_, points);
    } else {
      local_.emplace(makeCurve(kind_, points));
    }
    curve_ = &*local_;
    curveFirst_ = first;
  }

  ModelKind kind_;
  const RestPoints& rest_;
  const FittedCurve* whole_;
  LocalCurve& pieces_;
  std::vector<CurvePoint>& buffer_;
  std::optional<FittedCurve>& local_;
  std::size_t first_ = 0;  // the rest's knots the local curve is made of
  std::size_t last_ = 0;
  std::size_t gapPiece_ = rest_.leftOut() - 1;  // the rest's piece across the gap
  std::size_t gapFirst_ = 0;                    // the knots of the gap's curve
  std::size_t gapLast_ = 0;
  bool gapFlat_ = false;                // the gap's piece flat, of which no curve is made
  const FittedCurve* curve_ = nullptr;  // the last curve made, or the whole lc line
  std::size_t curveFirst_ = 0;          // the rest's knot that is its first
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
// the others' mean at the step in its place. `smoothing`: the spline's,
// where the model is the spline.
void repeatedStepFigures(ModelKind kind, const PointSet& set, std::span<const MeasuredPoint> lines,
                         std::size_t k, const FittedCurve* whole, std::optional<double> smoothing,
                         std::vector<LeftOutPoint>& out, std::size_t& outside) {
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
          smoothing && restPoints.size() >= 3
              ? makeSplineCurve(restPoints, fitSmoothingSpline(restPoints, *smoothing))
              : makeCurve(kind, restPoints);
      if (const std::optional<LeftOutPoint> scored = scoredAgainst(curve, left)) {
        out.push_back(*scored);
      } else {
        ++outside;
      }
    } else {
      left.curveKHz = (point.measuredKHz * point.count - line.frequencyKHz) / (point.count - 1);
      if (!(left.frequencyKHz >= whole->lowestFrequency() &&
            left.frequencyKHz <= whole->highestFrequency())) {
        ++outside;
        continue;
      }
      left.curveStep = whole->stepFor(left.frequencyKHz);
      out.push_back(left);
    }
  }
}

}  // namespace

namespace {

// The maximum and the sums of squares, point by point.
struct Accumulated {
  double maxKHz = 0.0;
  double maxSteps = 0.0;
  double sumKHz = 0.0;
  double sumSteps = 0.0;
  std::size_t count = 0;
  std::size_t outside = 0;
  void add(const LeftOutPoint& out) {
    maxKHz = std::max(maxKHz, std::fabs(out.errorKHz()));
    maxSteps = std::max(maxSteps, std::fabs(out.errorSteps()));
    sumKHz += out.errorKHz() * out.errorKHz();
    sumSteps += out.errorSteps() * out.errorSteps();
    ++count;
  }
  void merge(const Accumulated& other) {
    maxKHz = std::max(maxKHz, other.maxKHz);
    maxSteps = std::max(maxSteps, other.maxSteps);
    sumKHz += other.sumKHz;
    sumSteps += other.sumSteps;
    count += other.count;
    outside += other.outside;
  }
  void into(LeaveOneOut& errors) const {
    errors.maxKHz = maxKHz;
    errors.maxSteps = maxSteps;
    errors.count = count;
    errors.outside = outside;
    const double n = count == 0 ? 1.0 : static_cast<double>(count);
    errors.rmsKHz = std::sqrt(sumKHz / n);
    errors.rmsSteps = std::sqrt(sumSteps / n);
  }
};

}  // namespace

LeaveOneOut summaryOf(const LeaveOneOut& errors) {
  LeaveOneOut summary;
  summary.maxSteps = errors.maxSteps;
  summary.rmsSteps = errors.rmsSteps;
  summary.maxKHz = errors.maxKHz;
  summary.rmsKHz = errors.rmsKHz;
  summary.count = errors.count;
  summary.outside = errors.outside;
  summary.method = errors.method;
  summary.smoothing = errors.smoothing;
  return summary;
}

void summarise(LeaveOneOut& errors) {
  Accumulated sums;
  for (const LeftOutPoint& out : errors.points) sums.add(out);
  sums.outside = errors.outside;
  sums.into(errors);
}

std::optional<LeftOutPoint> scoredAgainst(const FittedCurve& rest, LeftOutPoint point) {
  if (!(point.frequencyKHz >= rest.lowestFrequency() &&
        point.frequencyKHz <= rest.highestFrequency())) {
    return std::nullopt;
  }
  point.curveKHz = rest.frequencyAt(point.step);
  point.curveStep = rest.stepFor(point.frequencyKHz);
  return point;
}

namespace {

// Each removal in turn, in their order.
template <typename Take>
void forEachRemoval(const PointSet& set, std::span<const MeasuredPoint> lines, Take take) {
  for (std::size_t k = 1; k + 1 < set.points.size(); ++k) {
    const StepPoint& point = set.points[k];
    if (point.count == 1 || lines.empty()) {
      take(Removal{k, nullptr});
      continue;
    }
    for (const MeasuredPoint& line : lines) {
      if (line.step == point.step) take(Removal{k, &line});
    }
  }
}

}  // namespace

std::vector<Removal> removalsOf(const PointSet& set, std::span<const MeasuredPoint> lines) {
  std::vector<Removal> removals;
  forEachRemoval(set, lines, [&removals](const Removal& removal) { removals.push_back(removal); });
  return removals;
}

std::size_t removalCountOf(const PointSet& set, std::span<const MeasuredPoint> lines) {
  std::size_t count = 0;
  forEachRemoval(set, lines, [&count](const Removal&) { ++count; });
  return count;
}

std::optional<RemovedSet> withoutRemoval(const PointSet& set, std::span<const MeasuredPoint> lines,
                                         const Removal& removal) {
  const StepPoint& point = set.points[removal.k];
  RemovedSet removed;
  removed.point.step = point.step;
  try {
    if (removal.line) {
      removed.rest = withoutLine(set, removal.k, lines, *removal.line);
      removed.point.line = removal.line->line;
      removed.point.frequencyKHz = removal.line->frequencyKHz;
    } else {
      removed.rest = withoutPoint(set, removal.k);
      removed.point.line = point.firstLine;
      removed.point.frequencyKHz = point.measuredKHz;
    }
  } catch (const CurveError&) {
    return std::nullopt;
  }
  return removed;
}

LeaveOneOutBasis::LeaveOneOutBasis(const PointSet& pointSet,
                                   std::span<const MeasuredPoint> measuredLines)
    : set(pointSet), lines(measuredLines) {
  const auto [measured, weights] = weightedFrequencies(set);
  // The set's own fit where it has one: the same as made here.
  if (set.monotone && set.monotone->values.size() == measured.size()) {
    pools = set.monotone;
  } else {
    pools = std::make_shared<const MonotonePools>(monotonePools(measured, weights, set.direction));
  }
  // Where the set's own pairs show that no one point can turn the trend,
  // they are not counted again.
  const bool known = set.pairs.rising + set.pairs.falling > 0;
  if (!known || !set.pairs.holdsWithoutAnyOne(measured.size())) {
    trends = trendsWithoutEach(measured);
  }
}

LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set, std::span<const MeasuredPoint> lines,
                        LeftOutDetail detail) {
  if (set.points.size() < 3) return {};
  return leaveOneOut(kind, LeaveOneOutBasis(set, lines), detail);
}

LeaveOneOut leaveOneOut(ModelKind kind, const LeaveOneOutBasis& basis, LeftOutDetail detail,
                        std::optional<WholeCurve> given) {
  LeaveOneOut result;
  const PointSet& set = basis.set;
  const std::size_t n = set.points.size();
  if (n < 3) return result;
  const bool byLines =
      !basis.lines.empty() && std::any_of(set.points.begin(), set.points.end(),
                                          [](const StepPoint& point) { return point.count > 1; });
  // The whole curve, where a rest needs more of it than the knots near its
  // gap: the spline's, lc's line (of the ends alone), and the answers for
  // the lines of a step measured more than once among many. A local model's
  // rest takes what it needs beyond its own knots from a LocalCurve. The
  // spline's figures come from its hat matrix, at the smoothing of the
  // curve of all the points; where no smoothing made it monotone, pchip's.
  std::optional<FittedCurve> whole;
  const FittedCurve* wholeCurve = given ? &given->curve : nullptr;
  std::vector<SplineLeftOut> madeFigures;
  std::span<const SplineLeftOut> splineFigures;
  std::optional<double> smoothing;
  if (kind == ModelKind::spline) {
    std::vector<CurvePoint> points;
    double chosen = given ? given->smoothing : 0.0;
    if (!given) {
      points = curvePoints(set);
      SplineSmoothing how;
      wholeCurve = &whole.emplace(makeSplineModel(points, 3, &how));
      chosen = how.smoothing;
    }
    if (wholeCurve->kind() == ModelKind::spline) {
      smoothing = chosen;
      result.smoothing = chosen;
      result.method = LeftOutMethod::hatMatrix;
      if (given && given->leftOut) {
        splineFigures = *given->leftOut;
      } else {
        if (points.empty()) points = curvePoints(set);
        madeFigures = splineLeftOut(points, weightedFrequencies(set).kHz, chosen);
        splineFigures = madeFigures;
      }
    }
  } else if (kind == ModelKind::lc) {
    const CurvePoint ends[] = {
        {static_cast<double>(set.points.front().step), set.points.front().curveKHz},
        {static_cast<double>(set.points.back().step), set.points.back().curveKHz}};
    if (!wholeCurve) wholeCurve = &whole.emplace(makeCurve(kind, ends));
  } else if (!wholeCurve && (!LocalCurve::covers(kind) || (byLines && n > kExactPoints))) {
    wholeCurve = &whole.emplace(makeCurve(kind, curvePoints(set)));
  }
  // The model the rests are made by: the spline's where no smoothing kept
  // it running one way, pchip's.
  const ModelKind restKind = wholeCurve ? wholeCurve->kind() : kind;
  const bool keep = detail == LeftOutDetail::everyFigure;
  // Each point's place in the figures, found before they are: one a point,
  // one a line of a step measured more than once, so that the threads fill
  // one vector. A place a point gives no figure for (its rest makes no
  // curve) is marked with line -1 and closed up at the end. Without such
  // lines point k's place is k - 1, and no table of them is kept.
  std::vector<std::uint32_t> place(byLines ? n : 0, 0);
  std::uint32_t places = 0;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (byLines) place[k] = places;
    places +=
        byLines && set.points[k].count > 1 ? static_cast<std::uint32_t>(set.points[k].count) : 1;
  }
  const auto placeOf = [&](std::size_t k) -> std::size_t {
    if (k + 1 >= n) return places;
    return byLines ? place[k] : k - 1;
  };
  std::vector<LeftOutPoint> figures(keep ? places : 0);
  struct Part {
    Accumulated sums;
  };
  const auto leaveOut = [&](std::size_t first, std::size_t last, Part& part) {
    std::vector<LeftOutPoint> repeated;
    std::vector<CurvePoint> buffer;
    std::optional<FittedCurve> scratch;
    LocalCurve pieces(restKind, set.points);
    for (std::size_t k = first; k < last; ++k) {
      std::size_t at = placeOf(k);
      const std::size_t end = placeOf(k + 1);
      const auto add = [&](const LeftOutPoint& out) {
        part.sums.add(out);
        if (keep) figures[at] = out;
        ++at;
      };
      const auto closeUp = [&] {
        for (; keep && at < end; ++at) figures[at].line = -1;
      };
      if (set.points[k].count > 1 && !basis.lines.empty()) {
        repeated.clear();
        repeatedStepFigures(restKind, set, basis.lines, k, wholeCurve, smoothing, repeated,
                            part.sums.outside);
        for (const LeftOutPoint& out : repeated) add(out);
        closeUp();
        continue;
      }
      // lc's rest is the line through its ends, which no refit reaches from
      // far inside: a refit spans at most kMostRefitValues values, and only a
      // rest that turns is fitted whole.
      LeftOutPoint out;
      out.step = set.points[k].step;
      out.line = set.points[k].firstLine;
      out.frequencyKHz = set.points[k].measuredKHz;
      if (smoothing) {
        const SplineLeftOut& left = splineFigures[k];
        if (!left.withinRest()) {
          ++part.sums.outside;
          closeUp();
          continue;
        }
        out.curveKHz = frequencyOfInverseSquare(left.inverseSquare);
        out.curveStep = out.step + left.stepsOff;
        add(out);
        closeUp();
        continue;
      }
      const bool endsOnly = restKind == ModelKind::lc && k >= kMostRefitValues &&
                            k + kMostRefitValues < n - 1 &&
                            (basis.trends.empty() || basis.trends[k] == set.direction);
      RefitWindow window = endsOnly ? RefitWindow{k, k + 1, {}}
                                    : monotoneWithout(set, *basis.pools, basis.trends, k);
      const RestPoints rest(set.points, k, std::move(window));
      if (rest[0].frequencyKHz == rest[rest.size() - 1].frequencyKHz) {
        closeUp();
        continue;
      }
      RestCurve curve(restKind, rest, wholeCurve, pieces, buffer, scratch);
      const std::optional<double> step = curve.stepFor(out.frequencyKHz);
      if (!step) {
        ++part.sums.outside;
        closeUp();
        continue;
      }
      out.curveKHz = curve.frequencyAt(out.step);
      out.curveStep = *step;
      add(out);
      closeUp();
    }
  };
  // Many points are left out on the processor's threads, a stretch of them
  // at a time, each stretch taken by the next thread that is free: stretches
  // cost unequally (a noisy one pools, its steps take more solving), and a
  // thread with a half of the points would leave the other waiting. The
  // sums are merged in the stretches' order, so that the figures do not
  // depend on how many threads ran. Few points, in this thread (as a nested
  // choice asks for them, itself spread over the threads).
  const std::size_t inner = n - 2;
  const std::size_t threads = inner < kPointsForThreads ? 1 : partsFor(inner, kStretch);
  const std::size_t stretches = inner < kPointsForThreads ? 1 : (inner + kStretch - 1) / kStretch;
  std::vector<Part> parts(stretches);
  std::atomic<std::size_t> nextStretch = 0;
  runParts(threads, [&](std::size_t) {
    for (std::size_t s = nextStretch++; s < stretches; s = nextStretch++) {
      leaveOut(1 + inner * s / stretches, 1 + inner * (s + 1) / stretches, parts[s]);
    }
  });
  Accumulated sums;
  for (const Part& part : parts) sums.merge(part.sums);
  if (keep) {
    std::erase_if(figures, [](const LeftOutPoint& out) { return out.line == -1; });
    result.points = std::move(figures);
  }
  sums.into(result);
  return result;
}

}  // namespace tunlin::curve
