#include "curve/model/leave_one_out.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include "curve/input/curve_error.h"
#include "curve/model/local_curve.h"
#include "curve/model/monotone_fit.h"
#include "curve/model/parts_on_threads.h"

namespace tunlin::curve {
namespace {

// A pchip slope at a knot depends on the knots beside it (at the ends, on the
// next two): a curve of the changed knots and three more on each side has
// the rest's own pieces but its first and last.
constexpr std::size_t kReach = 3;

// Above this many inner points the points are left out on several threads,
// at most this many.
constexpr std::size_t kPointsForThreads = 20000;
constexpr std::size_t kMostThreads = 16;
// Points left out a stretch of about this many at a time.
constexpr std::size_t kStretch = 4096;

// A window of more than this many values is not refitted: its points lie in
// pools of dozens (dense noise, a long stretch against the direction), which
// one point moves by a hair, and the others keep their values. Refitting
// them all would cost O(n^2) on a long stretch.
constexpr std::size_t kMostRefitValues = 64;

// The first index in [0, size) where `below` is false (size where none is),
// `below` true up to some index and false from there: sought outwards from
// `hint`, so that an index near it takes a few looks instead of a search of
// all.
template <typename Below>
std::size_t partitionNear(std::size_t size, std::size_t hint, Below below) {
  std::size_t low = 0;      // below is true before low
  std::size_t high = size;  // and false from high on
  hint = std::min(hint, size);
  if (hint < size && below(hint)) {
    low = hint + 1;
    for (std::size_t reach = 1; low < size; reach *= 2) {
      const std::size_t probe = std::min(size - 1, low + reach - 1);
      if (!below(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  } else {
    high = hint;
    for (std::size_t reach = 1; high > 0; reach *= 2) {
      const std::size_t probe = high - std::min(high, reach);
      if (below(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (below(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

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
      make(buffer_);
    } else {
      // A flat piece has no slope at its ends: its frequency is its knots'.
      gapFlat_ = true;
    }
  }

  // At a step between the rest's neighbours of the point left out.
  double frequencyAt(double step) const {
    return gapFlat_ ? rest_[gapPiece_].frequencyKHz : curve_->frequencyAt(step);
  }

  // The step for a frequency held to the rest's range. Where knots of the
  // rest share it, the middle of the first and the last of them, which may
  // lie far away.
  double stepFor(double f) {
    if (lcOnly_) {
      return curve_->stepFor(std::clamp(f, curve_->lowestFrequency(), curve_->highestFrequency()));
    }
    const double firstKHz = rest_[0].frequencyKHz;
    const double lastKHz = rest_[rest_.size() - 1].frequencyKHz;
    const bool rising = lastKHz > firstKHz;
    f = std::clamp(f, std::min(firstKHz, lastKHz), std::max(firstKHz, lastKHz));
    const auto before = [rising](double a, double b) { return rising ? a < b : a > b; };
    // The first of the rest at or past f, and the first past it: sought from
    // the gap of the point left out, where its frequency mostly lies.
    const std::size_t at = partitionNear(rest_.size(), rest_.leftOut(), [&](std::size_t i) {
      return before(rest_[i].frequencyKHz, f);
    });
    const std::size_t end = partitionNear(
        rest_.size(), at, [&](std::size_t i) { return !before(f, rest_[i].frequencyKHz); });
    if (at < end) return (rest_[at].step + rest_[end - 1].step) / 2;
    // Strictly inside the piece from at - 1 to at: the ends are knots, and
    // the piece is not flat.
    const std::size_t piece = at - 1;
    if (piece == gapPiece_) return curve_->stepOnPiece(piece - gapFirst_, f);
    const bool firstExact = first_ == 0 ? piece >= first_ : piece >= first_ + 1;
    const bool lastExact = last_ == rest_.size() - 1 ? piece + 1 <= last_ : piece + 1 <= last_ - 1;
    if (firstExact && lastExact && gather(first_, last_)) {
      make(buffer_);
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

  void make(std::span<const CurvePoint> points) {
    if (local_) {
      local_->assign(kind_, points);
    } else {
      local_.emplace(makeCurve(kind_, points));
    }
    curve_ = &*local_;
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
                         std::size_t k, const FittedCurve* whole, double smoothing,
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
      left.curveStep = whole->stepFor(
          std::clamp(left.frequencyKHz, whole->lowestFrequency(), whole->highestFrequency()));
    }
    out.push_back(left);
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
  }
  void into(LeaveOneOut& errors) const {
    errors.maxKHz = maxKHz;
    errors.maxSteps = maxSteps;
    errors.count = count;
    const double n = count == 0 ? 1.0 : static_cast<double>(count);
    errors.rmsKHz = std::sqrt(sumKHz / n);
    errors.rmsSteps = std::sqrt(sumSteps / n);
  }
};

// The RMS of `count` squared errors, square(i) the i-th, but the worst
// kWorstShareAside of them: the least of the worst found in a heap of those
// alone, then what lies below it summed with the equal ones not set aside.
template <typename Square>
double typicalRms(std::size_t count, Square square) {
  if (count == 0) return 0.0;
  const auto aside = static_cast<std::size_t>(kWorstShareAside * static_cast<double>(count));
  double sum = 0.0;
  if (aside == 0) {
    for (std::size_t i = 0; i < count; ++i) sum += square(i);
    return std::sqrt(sum / static_cast<double>(count));
  }
  std::vector<double> worst;
  worst.reserve(aside);
  const std::greater<double> heapOrder;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = square(i);
    if (worst.size() < aside) {
      worst.push_back(value);
      std::push_heap(worst.begin(), worst.end(), heapOrder);
    } else if (value > worst.front()) {
      std::pop_heap(worst.begin(), worst.end(), heapOrder);
      worst.back() = value;
      std::push_heap(worst.begin(), worst.end(), heapOrder);
    }
  }
  const double least = worst.front();
  const auto above = static_cast<std::size_t>(
      std::count_if(worst.begin(), worst.end(), [least](double value) { return value > least; }));
  std::size_t equal = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = square(i);
    if (value < least) {
      sum += value;
    } else if (value == least) {
      ++equal;
    }
  }
  sum += static_cast<double>(equal - (aside - above)) * least;
  return std::sqrt(sum / static_cast<double>(count - aside));
}

// The same of squares that may be reordered: selected in place.
double typicalRmsOf(std::vector<double> squares) {
  if (squares.empty()) return 0.0;
  const auto aside =
      static_cast<std::size_t>(kWorstShareAside * static_cast<double>(squares.size()));
  const auto kept = static_cast<std::ptrdiff_t>(squares.size() - aside);
  if (aside > 0) std::nth_element(squares.begin(), squares.begin() + kept - 1, squares.end());
  double sum = 0.0;
  for (auto square = squares.begin(); square != squares.begin() + kept; ++square) sum += *square;
  return std::sqrt(sum / static_cast<double>(kept));
}

double typicalRmsOf(std::span<const LeftOutPoint> points) {
  return typicalRms(points.size(), [points](std::size_t i) {
    const double error = points[i].errorKHz();
    return error * error;
  });
}

}  // namespace

void summarise(LeaveOneOut& errors) {
  Accumulated sums;
  for (const LeftOutPoint& out : errors.points) sums.add(out);
  sums.into(errors);
}

double typicalKHzOf(const LeaveOneOut& errors) {
  return errors.typicalKHz ? *errors.typicalKHz : typicalRmsOf(errors.points);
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
                        std::shared_ptr<const SmoothingSpline> knownSpline) {
  LeaveOneOut result;
  const PointSet& set = basis.set;
  const std::size_t n = set.points.size();
  if (n < 3) return result;
  const bool spline = kind == ModelKind::spline;
  std::shared_ptr<const SmoothingSpline> smoothed;
  const bool byLines =
      !basis.lines.empty() && std::any_of(set.points.begin(), set.points.end(),
                                          [](const StepPoint& point) { return point.count > 1; });
  // The whole curve, where a rest needs more of it than the knots near its
  // gap: the spline's, lc's line (of the ends alone), and the answers for
  // the lines of a step measured more than once among many. A local model's
  // rest takes what it needs beyond its own knots from a LocalCurve.
  std::optional<FittedCurve> whole;
  if (spline) {
    const std::vector<CurvePoint> points = curvePoints(set);
    smoothed = knownSpline ? std::move(knownSpline)
                           : std::make_shared<const SmoothingSpline>(smoothestFit(points));
    result.smoothing = smoothed->smoothing;
    result.spline = smoothed;
    whole.emplace(makeSplineCurve(points, *smoothed));
  } else if (kind == ModelKind::lc) {
    const CurvePoint ends[] = {
        {static_cast<double>(set.points.front().step), set.points.front().curveKHz},
        {static_cast<double>(set.points.back().step), set.points.back().curveKHz}};
    whole.emplace(makeCurve(kind, ends));
  } else if (!LocalCurve::covers(kind) || (byLines && n > kExactPoints)) {
    whole.emplace(makeCurve(kind, curvePoints(set)));
  }
  const FittedCurve* wholeCurve = whole ? &*whole : nullptr;
  const bool keep = detail == LeftOutDetail::everyFigure || detail == LeftOutDetail::kiloHertzOnly;
  const bool steps = detail == LeftOutDetail::everyFigure || detail == LeftOutDetail::summaryOnly;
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
  // Every figure's squared error in kHz, for the typical figure, where the
  // figures are not kept; -1 where a place gives none.
  std::vector<double> squares(keep ? 0 : places, -1.0);
  struct Part {
    Accumulated sums;
  };
  const auto leaveOut = [&](std::size_t first, std::size_t last, Part& part) {
    std::vector<LeftOutPoint> repeated;
    std::vector<CurvePoint> buffer;
    std::optional<FittedCurve> scratch;
    LocalCurve pieces(kind, set.points);
    for (std::size_t k = first; k < last; ++k) {
      std::size_t at = placeOf(k);
      const std::size_t end = placeOf(k + 1);
      const auto add = [&](const LeftOutPoint& out) {
        part.sums.add(out);
        if (keep) {
          figures[at] = out;
        } else {
          squares[at] = out.errorKHz() * out.errorKHz();
        }
        ++at;
      };
      const auto closeUp = [&] {
        for (; keep && at < end; ++at) figures[at].line = -1;
      };
      if (set.points[k].count > 1 && !basis.lines.empty()) {
        repeated.clear();
        repeatedStepFigures(kind, set, basis.lines, k, wholeCurve, result.smoothing, repeated);
        for (const LeftOutPoint& out : repeated) add(out);
        closeUp();
        continue;
      }
      // lc's rest is the line through its ends, which no refit reaches from
      // far inside: a refit spans at most kMostRefitValues values, and only a
      // rest that turns is fitted whole.
      const bool endsOnly = kind == ModelKind::lc && k >= kMostRefitValues &&
                            k + kMostRefitValues < n - 1 &&
                            (basis.trends.empty() || basis.trends[k] == set.direction);
      RefitWindow window = endsOnly ? RefitWindow{k, k + 1, {}}
                                    : monotoneWithout(set, *basis.pools, basis.trends, k);
      const RestPoints rest(set.points, k, std::move(window));
      if (rest[0].frequencyKHz == rest[rest.size() - 1].frequencyKHz) {
        closeUp();
        continue;
      }
      LeftOutPoint out;
      out.step = set.points[k].step;
      out.line = set.points[k].firstLine;
      out.frequencyKHz = set.points[k].measuredKHz;
      if (spline) {
        // The hat matrix's figure, and the step it is off by the curve's slope.
        out.curveKHz = smoothed->leftOutKHz[k];
        const double f = whole->frequencyAt(out.step);
        const double slope = -f * f * f / 2 * smoothed->slopes[k];
        const double off = slope != 0.0 ? (out.frequencyKHz - out.curveKHz) / slope : 0.0;
        out.curveStep = std::clamp(out.step + off, whole->lowestStep(), whole->highestStep());
      } else {
        RestCurve curve(kind, rest, wholeCurve, pieces, buffer, scratch);
        out.curveKHz = curve.frequencyAt(out.step);
        out.curveStep = steps ? curve.stepFor(out.frequencyKHz) : out.step;
      }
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
  const std::size_t threads =
      inner < kPointsForThreads ? 1 : std::min(processorsToRunOn(), kMostThreads);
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
  } else {
    std::erase_if(squares, [](double square) { return square < 0.0; });
    result.typicalKHz = typicalRmsOf(std::move(squares));
  }
  sums.into(result);
  return result;
}

}  // namespace tunlin::curve
