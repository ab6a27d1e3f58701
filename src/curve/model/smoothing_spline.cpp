#include "curve/model/smoothing_spline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "curve/model/inverse_square.h"

namespace tunlin::curve {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The smoothing grid, in decades of the points' mean spacing to the fourth
// power (where the spline starts to smooth): from a hundredth of it up to a
// smoothing beyond which the spline barely changes.
constexpr double kLowestDecade = -2.0;
constexpr double kHighestSmoothing = 10.0;
// The grid's step, in decades; then refined by half and a quarter of it.
constexpr double kCoarseDecades = 1.0;
// The subsample's valleys that the search of many points starts from.
constexpr std::size_t kSubsampleStarts = 3;
// The monotone search: half decades up from the smoothing chosen, then
// halved three times; up to a smoothing of this many times the points, where
// the spline is a straight line in 1/f^2 to the figures' precision.
constexpr double kMonotoneDecades = 0.5;
constexpr int kMonotoneHalvings = 3;
constexpr double kStraightSmoothingPerPoint = 1e4;
constexpr double kBelowGridDecades = 6.0;

// The system of one set of points: B = R + smoothing Q'Q, pentadiagonal,
// for the second derivatives gamma at the inner points; g = y - smoothing Q
// gamma. The steps are scaled to 0..1 and 1/f^2 to the first point's, which
// a leave-one-out keeps. Of the parts that do not depend on the smoothing
// only the gaps, their inverses and y are kept, R, Q'Q and Q'y made from
// them where they are used: a million points' system is eight arrays, not
// nineteen, and the search's passes read less. Its storage is kept from one
// set of points to the next (`reset`).
class SplineSystem {
 public:
  SplineSystem() = default;
  explicit SplineSystem(std::span<const CurvePoint> points) { reset(points); }

  void reset(std::span<const CurvePoint> points) {
    const std::size_t n = points.size();
    m_ = n - 2;
    stepScale_ = points.back().step - points.front().step;
    valueScale_ = inverseSquareOf(points.front().frequencyKHz);
    allocate(n);
    const double first = points.front().step;
    double x = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      y_[i] = inverseSquareOf(points[i].frequencyKHz) / valueScale_;
      const double next = i + 1 < n ? (points[i + 1].step - first) / stepScale_ : 0.0;
      if (i + 1 < n) {
        h_[i] = next - x;
        invH_[i] = 1.0 / h_[i];
      }
      x = next;
    }
    solvedAt_.reset();
  }

  std::size_t points() const { return y_.size(); }

 private:
  // The eight arrays in one block, kept from one set to the next: a million
  // points' block is mapped on its own and given back whole once the
  // system is done with, not left a hole in the heap that the next large
  // array cannot fill.
  void allocate(std::size_t n) {
    const std::size_t m = n - 2;
    const std::size_t size = 2 * n + 2 * (n - 1) + 4 * m;
    if (size > capacity_) {
      // A page more, never touched: once the block is freed, the curve's
      // four arrays and then the figures of each point left out (half the
      // block) fit in its place, where they would miss it by a few bytes and
      // fault in fresh memory.
      constexpr std::size_t kSpare = 4096 / sizeof(double);
      storage_ = std::make_unique_for_overwrite<double[]>(size + kSpare);
      capacity_ = size + kSpare;
    }
    double* at = storage_.get();
    const auto take = [&](std::size_t count) {
      const std::span<double> part(at, count);
      at += count;
      return part;
    };
    y_ = take(n);
    h_ = take(n - 1);
    invH_ = take(n - 1);
    d_ = take(m);
    l1_ = take(m);
    l2_ = take(m);
    gamma_ = take(m);
    terms_ = take(n);
  }

 public:
  double stepScale() const { return stepScale_; }

  // Factors B (L D L') and solves for the second derivatives.
  void solve(double smoothing) {
    smoothing_ = smoothing;
    factor();
    for (std::size_t i = m_; i-- > 0;) backStep(i);
    solvedAt_ = smoothing;
  }
  // Whether the last solve was at `smoothing`, its factors and second
  // derivatives still those of it.
  bool solvedAt(double smoothing) const { return solvedAt_ == smoothing; }

  // Solves, and the RMS in steps of the left-out residuals over the slope of
  // the spline of the others there (leftOutAt), each point's figure made as
  // the back substitution passes it, from the band of B^-1 it has just
  // found; infinite where a left-out value has no frequency (the smoothing
  // has taken the figures past their precision) or that spline is flat at a
  // point.
  // `parts`: where each inner point's residual and the rest's slope there
  // are kept (leftOutOfParts makes its figures of them), if anywhere.
  double solvedLeftOutStepsRms(double smoothing, std::vector<SplineLeftOut>* parts = nullptr) {
    smoothing_ = smoothing;
    factor();
    const std::size_t n = points();
    if (parts) parts->assign(n, SplineLeftOut{});
    bool finite = true;
    Band band;
    // Inner point i's figure once the band reaches inner index i - 2.
    const auto figure = [&](std::size_t i) {
      const LeftOut out = leftOutAt(i, band);
      if (!(y_[i] - out.residual > 0.0) || out.slope == 0.0) finite = false;
      const double off = out.residual / out.slope;
      terms_[i] = off * off;
      if (parts) (*parts)[i] = {out.residual, out.slope};
    };
    for (std::size_t i = m_; i-- > 0;) {
      band.push(backStep(i, band));
      if (i + 2 <= m_) figure(i + 2);
    }
    band.push({});
    figure(1);
    solvedAt_ = smoothing;
    if (!finite) return kInfinity;
    double sum = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i) sum += terms_[i];
    return std::sqrt(sum / static_cast<double>(n - 2)) * stepScale_;
  }

  double value(std::size_t i) const { return y_[i] - smoothing_ * qTimes(gamma_, i); }
  double second(std::size_t i) const { return i == 0 || i == m_ + 1 ? 0.0 : gamma_[i - 1]; }
  // g' at knot i, from its values and second derivatives.
  double slope(std::size_t i) const {
    return slopeOf(i, value(i), value(i + 1 < points() ? i + 1 : i - 1));
  }

  // Whether the spline of the last solve runs one way, the way the points
  // run from the first to the last, and stays positive: g' of each piece is
  // a quadratic, checked at its ends and where g'' crosses 0.
  bool monotone() {
    valuesOfSolve();
    return monotoneValues();
  }

  // The spline of the last solve, into `spline` (its storage kept).
  void splineInto(SmoothingSpline& spline) {
    valuesOfSolve();
    splineOfValues(spline);
    spline.monotone = monotoneValues();
  }
  SmoothingSpline spline() {
    SmoothingSpline spline;
    splineInto(spline);
    return spline;
  }
  // The least smoothing's last solve, found monotone: its spline.
  void monotoneSplineInto(SmoothingSpline& spline) {
    splineOfValues(spline);
    spline.monotone = true;
  }

  // Each inner point left out, at `smoothing`.
  std::vector<SplineLeftOut> leftOut(double smoothing, std::span<const double> measuredKHz) {
    std::vector<SplineLeftOut> out;
    // Each inner point's residual and the rest's slope, held in its figure's
    // place until the ends of the rest are known.
    solvedLeftOutStepsRms(smoothing, &out);
    leftOutOfParts(out, measuredKHz);
    return out;
  }

  // The figures of each inner point left out from its residual and the
  // rest's slope there (solvedLeftOutStepsRms's parts), in their place, by
  // the last solve.
  // The columns take the storage of the factors, so that the system solves
  // again before any other use.
  void leftOutOfParts(std::vector<SplineLeftOut>& out, std::span<const double> measuredKHz) {
    const std::size_t n = points();
    // The rest's ends move by a column of the hat matrix times the residual:
    // H_0i and H_n-1,i from the first and the last row of B^-1.
    const EndColumns columns = smoothing_ > 0.0 ? endColumns() : EndColumns();
    const double* firstColumn = columns.first;
    const double* lastColumn = columns.last;
    const double g0 = value(0);
    const double gn = value(n - 1);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      SplineLeftOut& point = out[i];
      const double residual = point.inverseSquare;
      const double g = point.stepsOff;
      const double measured = inverseSquareOf(measuredKHz[i]) / valueScale_;
      const double rest = y_[i] - residual;
      double restFirst = g0;
      double restLast = gn;
      if (smoothing_ > 0.0) {
        restFirst += smoothing_ * q0(0) * qTimes(firstColumn, i) * residual;
        restLast += smoothing_ * q2(m_ - 1) * qTimes(lastColumn, i) * residual;
      }
      point.inverseSquare = rest * valueScale_;
      const bool within = measured >= std::min(restFirst, restLast) &&
                          measured <= std::max(restFirst, restLast) && g != 0.0 && rest > 0.0;
      point.stepsOff =
          within ? (measured - rest) / g * stepScale_ : std::numeric_limits<double>::quiet_NaN();
    }
  }

 private:
  // B^-1's band at the three inner indices from the one the back
  // substitution last reached up: s0 the diagonal, s1 and s2 above it
  // (Hutchinson and de Hoog); rows[r] at that index + r.
  struct BandRow {
    double s0 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
  };
  struct Band {
    std::array<BandRow, 3> rows{};
    void push(const BandRow& row) {
      rows[2] = rows[1];
      rows[1] = rows[0];
      rows[0] = row;
    }
  };

  // g' at knot i from g there and at its neighbour on the piece the slope is
  // taken from (the next knot, the one before at the last).
  double slopeOf(std::size_t i, double at, double beside) const {
    if (i + 1 < points()) {
      return (beside - at) / h_[i] - h_[i] * (2 * second(i) + second(i + 1)) / 6;
    }
    return (at - beside) / h_[i - 1] + h_[i - 1] * (second(i - 1) + 2 * second(i)) / 6;
  }

  // g at every knot of the last solve, into terms_.
  void valuesOfSolve() {
    for (std::size_t i = 0; i < points(); ++i) terms_[i] = value(i);
  }

  bool monotoneValues() const {
    const std::span<const double> g = terms_;
    const std::size_t n = points();
    // The points' own direction, from their first to their last.
    const double sign = y_[n - 1] > y_[0] ? 1.0 : y_[n - 1] < y_[0] ? -1.0 : 0.0;
    if (sign == 0.0) return false;
    // A slope against the direction within a hair of the piece's own is
    // rounding.
    double left = n > 1 ? slopeOf(0, g[0], g[1]) : 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      if (!(g[k] > 0.0)) return false;
      const double secant = (g[k + 1] - g[k]) / h_[k];
      const double tolerance = 1e-12 * std::fabs(secant);
      const double right = slopeOf(k + 1, g[k + 1], k + 2 < n ? g[k + 2] : g[k]);
      if (sign * left < -tolerance || sign * right < -tolerance || sign * secant <= 0.0) {
        return false;
      }
      const double m0 = second(k);
      const double m1 = second(k + 1);
      if ((m0 > 0.0) != (m1 > 0.0) && m0 != m1) {
        const double t = m0 / (m0 - m1);
        const double inside = left + h_[k] * (m0 * t + (m1 - m0) * t * t / 2);
        if (sign * inside < -tolerance) return false;
      }
      left = right;
    }
    return g[n - 1] > 0.0;
  }

  void splineOfValues(SmoothingSpline& spline) const {
    const std::span<const double> g = terms_;
    const std::size_t n = points();
    spline.smoothing = smoothing_;
    spline.inverseSquares.resize(n);
    spline.slopes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      spline.inverseSquares[i] = g[i] * valueScale_;
      const double beside = i + 1 < n ? g[i + 1] : g[i - 1];
      spline.slopes[i] = slopeOf(i, g[i], beside) * valueScale_ / stepScale_;
    }
  }

  // Q's three entries of inner column a, R's and Q'Q's band and Q'y, made
  // from the gaps as they were once stored.
  double q0(std::size_t a) const { return invH_[a]; }
  double q2(std::size_t a) const { return invH_[a + 1]; }
  double q1(std::size_t a) const { return -q0(a) - q2(a); }
  double rDiag(std::size_t a) const { return (h_[a] + h_[a + 1]) / 3; }
  double rOff(std::size_t a) const { return h_[a + 1] / 6; }
  double pDiag(std::size_t a) const {
    const double a0 = q0(a);
    const double a1 = q1(a);
    const double a2 = q2(a);
    return a0 * a0 + a1 * a1 + a2 * a2;
  }
  double pOff1(std::size_t a) const { return q1(a) * q0(a + 1) + q2(a) * q1(a + 1); }
  double pOff2(std::size_t a) const { return q2(a) * q0(a + 2); }
  double b(std::size_t a) const { return q0(a) * y_[a] + q1(a) * y_[a + 1] + q2(a) * y_[a + 2]; }

  // B = L D L' at the smoothing set, and the forward substitution of Q'y in
  // the same pass, into gamma.
  void factor() {
    const std::size_t m = m_;
    const double smoothing = smoothing_;
    double forward1 = 0.0;  // the forward substitution at i - 1 and i - 2
    double forward2 = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      const double diag = rDiag(i) + smoothing * pDiag(i);
      double l1 = 0.0;
      double l2 = 0.0;
      double dPrev = 0.0;
      double dPrev2 = 0.0;
      if (i >= 2) {
        dPrev2 = d_[i - 2];
        l2 = smoothing * pOff2(i - 2) / dPrev2;
      }
      if (i >= 1) {
        dPrev = d_[i - 1];
        const double off = rOff(i - 1) + smoothing * pOff1(i - 1);
        l1 = (off - (i >= 2 ? l2 * l1_[i - 1] * dPrev2 : 0.0)) / dPrev;
      }
      l1_[i] = l1;
      l2_[i] = l2;
      d_[i] = diag - l1 * l1 * dPrev - l2 * l2 * dPrev2;
      double z = b(i);
      if (i >= 1) z -= l1 * forward1;
      if (i >= 2) z -= l2 * forward2;
      forward2 = forward1;
      forward1 = z;
      gamma_[i] = z / d_[i];
    }
  }

  // The back substitution at inner index i.
  void backStep(std::size_t i) {
    const std::size_t m = m_;
    if (i + 1 < m) gamma_[i] -= l1_[i + 1] * gamma_[i + 1];
    if (i + 2 < m) gamma_[i] -= l2_[i + 2] * gamma_[i + 2];
  }
  // The same, and B^-1's band at i from the band above it
  // (Sigma = D^-1 L^-1 + (I - L') Sigma).
  BandRow backStep(std::size_t i, const Band& above) {
    backStep(i);
    const std::size_t m = m_;
    const double a1 = i + 1 < m ? l1_[i + 1] : 0.0;
    const double a2 = i + 2 < m ? l2_[i + 2] : 0.0;
    const BandRow& next = above.rows[0];   // at i + 1
    const BandRow& next2 = above.rows[1];  // at i + 2
    BandRow row;
    row.s2 = i + 2 < m ? -a1 * next.s1 - a2 * next2.s0 : 0.0;
    row.s1 = i + 1 < m ? -a1 * next.s0 - (i + 2 < m ? a2 * next.s1 : 0.0) : 0.0;
    row.s0 = 1.0 / d_[i] - a1 * row.s1 - a2 * row.s2;
    return row;
  }

  // B^-1 times the unit vectors at the first and the last inner index, by
  // the factors of the last solve: L z = e, then D^-1 z, then L' u = that.
  // The forward substitution of the first is divided as it goes (the
  // recursion takes the values before), that of the last is zeros up to it
  // (and 1 there), and the two back substitutions share one pass: two
  // passes of the arrays, not six.
  // The first column in terms_, which the figures do not read; the last in
  // d_, each entry written once the passes have read D there: no two more
  // arrays of a million points. The factors are spent.
  struct EndColumns {
    const double* first = nullptr;
    const double* last = nullptr;
  };
  EndColumns endColumns() {
    const std::size_t m = m_;
    double* first = terms_.data();
    double* last = d_.data();
    solvedAt_.reset();
    double before1 = 0.0;  // the forward values at i - 1 and i - 2
    double before2 = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      double z = i == 0 ? 1.0 : 0.0;
      if (i >= 1) z -= l1_[i] * before1;
      if (i >= 2) z -= l2_[i] * before2;
      before2 = before1;
      before1 = z;
      first[i] = z / d_[i];
    }
    for (std::size_t i = m; i-- > 0;) {
      double z = i + 1 == m ? 1.0 : 0.0;
      if (i + 1 == m && i >= 1) z -= l1_[i] * 0.0;
      if (i + 1 == m && i >= 2) z -= l2_[i] * 0.0;
      double u = z / d_[i];
      if (i + 1 < m) {
        first[i] -= l1_[i + 1] * first[i + 1];
        u -= l1_[i + 1] * last[i + 1];
      }
      if (i + 2 < m) {
        first[i] -= l2_[i + 2] * first[i + 2];
        u -= l2_[i + 2] * last[i + 2];
      }
      last[i] = u;
    }
    return {first, last};
  }

  // (Q v)_i of a vector over the inner points.
  template <typename Values>
  double qTimes(const Values& v, std::size_t i) const {
    double sum = 0.0;
    if (i >= 2) sum += q2(i - 2) * v[i - 2];
    if (i >= 1 && i - 1 < m_) sum += q1(i - 1) * v[i - 1];
    if (i < m_) sum += q0(i) * v[i];
    return sum;
  }

  // Inner point i left out: its residual, y_i less the spline of the others
  // there, and the slope there of the spline of the others.
  struct LeftOut {
    double residual = 0.0;
    double slope = 0.0;
  };

  // The residual is the whole spline's over 1 - H_ii, where the smoothing
  // cancels, so that this holds for smoothing 0 too. The spline of the
  // others is the whole spline of the points with y_i less that residual:
  // the whole spline less the residual times the spline of a unit at i, whose
  // values and second derivatives near i come from beta = B^-1 Q' u_i, the
  // columns i - 2 to i of B^-1 near their diagonal (`band`: its rows at the
  // inner indices i - 2 to i, those above m - 1 zero), and one element beyond
  // it by the same recursion.
  LeftOut leftOutAt(std::size_t i, const Band& band) const {
    const std::size_t m = m_;
    const bool last = i == m;  // the point before the last knot
    // B^-1's band at inner index i - 2 + r.
    const BandRow& at2 = band.rows[0];  // i - 2
    const BandRow& at1 = band.rows[1];  // i - 1
    const BandRow& at0 = band.rows[2];  // i
    const double c0 = last ? 0.0 : q0(i);
    const double c1 = q1(i - 1);
    const double c2 = i >= 2 ? q2(i - 2) : 0.0;
    double quadratic = c1 * c1 * at1.s0;
    if (i >= 2) {
      quadratic += c2 * c2 * at2.s0 + 2 * c2 * c1 * at2.s1;
      if (!last) quadratic += 2 * c2 * c0 * at2.s2;
    }
    if (!last) quadratic += c0 * c0 * at0.s0 + 2 * c1 * c0 * at1.s1;
    LeftOut out;
    out.residual = qTimes(gamma_, i) / quadratic;
    // beta at the inner indices i - 1, i and i + 1.
    double before = c1 * at1.s0;
    if (!last) before += c0 * at1.s1;
    if (i >= 2) before += c2 * at2.s1;
    double at = 0.0;
    double after = 0.0;
    if (!last) {
      at = c0 * at0.s0 + c1 * at1.s1 + (i >= 2 ? c2 * at2.s2 : 0.0);
      if (i + 1 < m) {
        after = c0 * at0.s1 + c1 * at1.s2;
        if (i >= 2) after += c2 * (-l1_[i - 1] * at1.s2 - l2_[i] * at0.s1);
      }
    }
    const double unitAt = 1.0 - smoothing_ * quadratic;
    double unitNext = q2(i - 1) * before;
    if (!last) unitNext += q1(i) * at;
    if (i + 1 < m) unitNext += q0(i + 1) * after;
    unitNext *= -smoothing_;
    const double unitSlope = (unitNext - unitAt) / h_[i] - h_[i] * (2 * before + at) / 6;
    out.slope = slope(i) - out.residual * unitSlope;
    return out;
  }

  std::size_t m_ = 0;
  double smoothing_ = 0.0;
  double stepScale_ = 1.0;
  double valueScale_ = 1.0;
  std::unique_ptr<double[]> storage_;
  std::size_t capacity_ = 0;
  std::span<double> y_, h_, invH_;
  std::span<double> d_, l1_, l2_, gamma_;
  // Each inner point's square in steps, summed in order; or g at each knot.
  std::span<double> terms_;
  std::optional<double> solvedAt_;  // the smoothing of the last solve
};

void requireThree(std::span<const CurvePoint> points) {
  if (points.size() < 3) throw std::invalid_argument("a smoothing spline needs three points");
}

// The points' mean spacing (of 0..1) to the fourth power: where the spline
// starts to smooth, the grid's unit.
double smoothingUnit(std::size_t points) {
  const double spacing = 1.0 / static_cast<double>(points - 1);
  return spacing * spacing * spacing * spacing;
}

// The whole grid's search: 0, then decades by kCoarseDecades, refined by
// half and a quarter of it around the least leave-one-out RMS. From a
// `start`, the coarse decades only from there down and up while the RMS
// falls: a search bounded to the valley the start lies in.
struct GridSearch {
  double smoothing = 0.0;  // of the least RMS
  // The coarse decades and their RMS, by rising decade.
  std::vector<std::pair<double, double>> coarse;
  // The coarse decade of the least RMS, the lowest of equal ones, whether or
  // not it is less than that of no smoothing.
  std::optional<double> leastCoarse;
};

void gridSearchInto(SplineSystem& system, std::optional<double> start, GridSearch& search) {
  const double base = smoothingUnit(system.points());
  search.smoothing = 0.0;
  search.coarse.clear();
  search.leastCoarse.reset();
  double bestRms = system.solvedLeftOutStepsRms(0.0);
  std::optional<double> bestDecade;
  const auto consider = [&](double decade, double rms) {
    if (rms < bestRms) {
      bestRms = rms;
      search.smoothing = base * std::pow(10.0, decade);
      bestDecade = decade;
    }
  };
  const auto rmsAt = [&](double decade) {
    return system.solvedLeftOutStepsRms(base * std::pow(10.0, decade));
  };
  double highest = kLowestDecade;
  for (double decade = kLowestDecade; base * std::pow(10.0, decade) <= kHighestSmoothing;
       decade += kCoarseDecades) {
    highest = decade;
    if (!start) search.coarse.emplace_back(decade, rmsAt(decade));
  }
  if (start) {
    const double from = std::clamp(*start, kLowestDecade, highest);
    const double rms = rmsAt(from);
    std::vector<std::pair<double, double>>& coarse = search.coarse;
    coarse.emplace_back(from, rms);
    for (double decade = from - kCoarseDecades; decade >= kLowestDecade; decade -= kCoarseDecades) {
      const double lower = rmsAt(decade);
      const bool falls = lower < coarse.front().second;
      coarse.insert(coarse.begin(), {decade, lower});
      if (!falls) break;
    }
    for (double decade = from + kCoarseDecades; decade <= highest; decade += kCoarseDecades) {
      const double higher = rmsAt(decade);
      const bool falls = higher < coarse.back().second;
      coarse.emplace_back(decade, higher);
      if (!falls) break;
    }
  }
  double leastRms = kInfinity;
  for (const auto& [decade, rms] : search.coarse) {
    consider(decade, rms);
    if (!search.leastCoarse || rms < leastRms) {
      leastRms = rms;
      search.leastCoarse = decade;
    }
  }
  // Refined around the best: halved twice.
  for (double step = kCoarseDecades / 2; bestDecade && step >= kCoarseDecades / 4; step /= 2) {
    const double centre = *bestDecade;
    consider(centre - step, rmsAt(centre - step));
    consider(centre + step, rmsAt(centre + step));
  }
}

GridSearch gridSearch(SplineSystem& system) {
  GridSearch search;
  gridSearchInto(system, std::nullopt, search);
  return search;
}

// An even subsample of `count` of the points, both ends among them.
std::vector<CurvePoint> evenSubsample(std::span<const CurvePoint> points, std::size_t count) {
  const std::size_t n = points.size();
  std::vector<CurvePoint> subsample(count);
  for (std::size_t j = 0; j < count; ++j) subsample[j] = points[j * (n - 1) / (count - 1)];
  return subsample;
}

// Where the search of many points starts: the least decades of the coarse
// grid of an even subsample of kWholeSearchPoints (in decades of its unit),
// at most kSubsampleStarts of them, the deepest first, for the RMS over
// decades may have more than one valley (points off in a repeating pattern,
// as a drive's screw may give). Whether the subsample took no smoothing.
struct Valleys {
  std::vector<std::pair<double, double>> deepestFirst;  // (RMS, decade)
  bool noneTaken = false;
};

Valleys subsampleValleys(std::span<const CurvePoint> points) {
  SplineSystem subsampled(evenSubsample(points, kWholeSearchPoints));
  const GridSearch sampled = gridSearch(subsampled);
  Valleys valleys;
  valleys.noneTaken = sampled.smoothing == 0.0;
  const auto& coarse = sampled.coarse;
  for (std::size_t i = 0; i < coarse.size(); ++i) {
    const bool belowLeft = i == 0 || coarse[i].second < coarse[i - 1].second;
    const bool belowRight = i + 1 == coarse.size() || coarse[i].second <= coarse[i + 1].second;
    if (belowLeft && belowRight)
      valleys.deepestFirst.emplace_back(coarse[i].second, coarse[i].first);
  }
  std::sort(valleys.deepestFirst.begin(), valleys.deepestFirst.end());
  if (valleys.deepestFirst.size() > kSubsampleStarts) valleys.deepestFirst.resize(kSubsampleStarts);
  return valleys;
}

// The walk on the points of `system` from the valleys: from the better start
// it goes by kCoarseDecades while the RMS falls, then refines by half and a
// quarter of that, as the whole grid does. The decade it ends at (of the
// system's unit), or none where no smoothing does better than none.
std::optional<double> walkedDecade(const Valleys& valleys, SplineSystem& system) {
  const double base = smoothingUnit(system.points());
  const double highestDecade = std::log10(kHighestSmoothing / base);
  const auto rmsAt = [&](double decade) {
    return system.solvedLeftOutStepsRms(base * std::pow(10.0, decade));
  };
  double bestDecade = kLowestDecade;
  double bestRms = kInfinity;
  for (const auto& valley : valleys.deepestFirst) {
    // Past the precision of the figures, down until they have it.
    for (double decade = std::min(valley.second, highestDecade); decade >= kLowestDecade;
         decade -= kCoarseDecades) {
      const double rms = rmsAt(decade);
      if (!std::isfinite(rms)) continue;
      if (rms < bestRms) {
        bestRms = rms;
        bestDecade = decade;
      }
      break;
    }
  }
  const auto tryDecade = [&](double decade) {
    if (decade < kLowestDecade || decade > highestDecade) return false;
    const double rms = rmsAt(decade);
    if (!(rms < bestRms)) return false;
    bestRms = rms;
    bestDecade = decade;
    return true;
  };
  for (const double side : {-kCoarseDecades, kCoarseDecades}) {
    if (!tryDecade(bestDecade + side)) continue;
    while (tryDecade(bestDecade + side)) {
    }
    break;
  }
  for (double step = kCoarseDecades / 2; step >= kCoarseDecades / 4; step /= 2) {
    const double centre = bestDecade;
    if (!tryDecade(centre - step)) tryDecade(centre + step);
  }
  // None at all, where the subsample took none or no smoothing kept the
  // figures' precision.
  if (valleys.noneTaken || !std::isfinite(bestRms)) {
    if (!(system.solvedLeftOutStepsRms(0.0) >= bestRms)) return std::nullopt;
  }
  return bestDecade;
}

// Many points: up to kWalkPoints the walk runs on all of them; above, on an
// even subsample of kWalkPoints, and all the points take its decade (of
// their own unit) in one fit, a quarter decade less at a time where the
// figures of all of them lose their precision there.
// `parts`: where the fit of all the points keeps its figures' parts
// (solvedLeftOutStepsRms), if anywhere.
double subsampledSmoothing(std::span<const CurvePoint> points, SplineSystem& system,
                           std::vector<SplineLeftOut>* parts = nullptr) {
  const std::size_t n = points.size();
  const Valleys valleys = subsampleValleys(points);
  const double base = smoothingUnit(n);
  if (n <= kWalkPoints) {
    const std::optional<double> decade = walkedDecade(valleys, system);
    return decade ? base * std::pow(10.0, *decade) : 0.0;
  }
  std::optional<double> decade;
  {
    SplineSystem walked(evenSubsample(points, kWalkPoints));
    decade = walkedDecade(valleys, walked);
  }
  if (!decade) return 0.0;
  for (double at = *decade; at >= kLowestDecade; at -= kCoarseDecades / 4) {
    if (std::isfinite(system.solvedLeftOutStepsRms(base * std::pow(10.0, at), parts))) {
      return base * std::pow(10.0, at);
    }
  }
  return 0.0;
}

}  // namespace

SmoothingSearch smoothingSearchOf(std::size_t points) {
  if (points <= kWholeSearchPoints) return SmoothingSearch::wholeGrid;
  return points <= kWalkPoints ? SmoothingSearch::walkedOnAll : SmoothingSearch::walkedOnSubsample;
}

SmoothingSpline fitSmoothingSpline(std::span<const CurvePoint> points, double smoothing) {
  requireThree(points);
  SplineSystem system(points);
  system.solve(smoothing);
  return system.spline();
}

std::vector<SplineLeftOut> splineLeftOut(std::span<const CurvePoint> points,
                                         std::span<const double> measuredKHz, double smoothing) {
  requireThree(points);
  SplineSystem system(points);
  return system.leftOut(smoothing, measuredKHz);
}

namespace {

// The least monotone spline from `from` up, into `spline`; whether there is
// one.
bool leastMonotoneInto(SplineSystem& system, double from, SmoothingSpline& spline) {
  const std::size_t points = system.points();
  if (!system.solvedAt(from)) system.solve(from);
  if (system.monotone()) {
    system.monotoneSplineInto(spline);
    return true;
  }
  const double base = smoothingUnit(points);
  const double highest =
      std::log10(kStraightSmoothingPerPoint * static_cast<double>(points) / base);
  // Half decades up; where none was chosen, from so little that the spline
  // is the interpolating one to many digits, and turns back as it does.
  double below = from > 0.0 ? std::log10(from / base) : kLowestDecade - kBelowGridDecades;
  double above = below;
  bool found = false;
  while (above < highest) {
    above = std::min(above + kMonotoneDecades, highest);
    system.solve(base * std::pow(10.0, above));
    if (system.monotone()) {
      found = true;
      break;
    }
    below = above;
  }
  if (!found) return false;
  for (int i = 0; i < kMonotoneHalvings; ++i) {
    const double middle = (below + above) / 2;
    system.solve(base * std::pow(10.0, middle));
    if (system.monotone()) {
      above = middle;
    } else {
      below = middle;
    }
  }
  system.solve(base * std::pow(10.0, above));
  system.splineInto(spline);
  return true;
}

std::optional<SmoothingSpline> leastMonotoneOn(SplineSystem& system, double from) {
  SmoothingSpline spline;
  if (!leastMonotoneInto(system, from, spline)) return std::nullopt;
  return spline;
}

}  // namespace

double searchedSmoothing(std::span<const CurvePoint> points, std::size_t wholeSearchPoints) {
  requireThree(points);
  SplineSystem system(points);
  if (points.size() > wholeSearchPoints) return subsampledSmoothing(points, system);
  return gridSearch(system).smoothing;
}

std::optional<SmoothingSpline> leastMonotoneSpline(std::span<const CurvePoint> points,
                                                   double from) {
  requireThree(points);
  SplineSystem system(points);
  return leastMonotoneOn(system, from);
}

SplineChoice chooseSpline(std::span<const CurvePoint> points, std::size_t fewestSearched,
                          std::span<const double> measuredKHz) {
  requireThree(points);
  SplineSystem system(points);
  SplineChoice choice;
  choice.searched = points.size() >= fewestSearched;
  choice.search = smoothingSearchOf(points.size());
  const bool figures = !measuredKHz.empty();
  if (choice.searched && points.size() > kWholeSearchPoints) {
    choice.chosen = subsampledSmoothing(points, system, figures ? &choice.leftOut : nullptr);
  } else if (choice.searched) {
    const GridSearch search = gridSearch(system);
    choice.chosen = search.smoothing;
    choice.leastCoarse = search.leastCoarse;
  }
  // The parts kept are the last fit's, whose smoothing is the choice's.
  const bool partsKept = !choice.leftOut.empty() && system.solvedAt(choice.chosen);
  choice.spline = leastMonotoneOn(system, choice.chosen);
  if (figures && choice.spline) {
    // Of the spline's own smoothing, from that fit of all the points where
    // it is the last one still.
    if (partsKept && system.solvedAt(choice.spline->smoothing) &&
        choice.spline->smoothing == choice.chosen) {
      system.leftOutOfParts(choice.leftOut, measuredKHz);
    } else {
      choice.leftOut = system.leftOut(choice.spline->smoothing, measuredKHz);
    }
  } else {
    choice.leftOut.clear();
  }
  return choice;
}

struct SplineWorkspace::Storage {
  SplineSystem system;
  GridSearch search;
  SmoothingSpline spline;
};

SplineWorkspace::SplineWorkspace() : storage_(std::make_unique<Storage>()) {}
SplineWorkspace::~SplineWorkspace() = default;

const SmoothingSpline* SplineWorkspace::chooseNear(std::span<const CurvePoint> points,
                                                   std::size_t fewestSearched,
                                                   std::optional<double> start,
                                                   SplineChoice& choice) {
  requireThree(points);
  Storage& storage = *storage_;
  storage.system.reset(points);
  choice.searched = points.size() >= fewestSearched;
  choice.chosen = 0.0;
  choice.leastCoarse.reset();
  choice.spline.reset();
  if (choice.searched) {
    gridSearchInto(storage.system, start, storage.search);
    choice.chosen = storage.search.smoothing;
    choice.leastCoarse = storage.search.leastCoarse;
  }
  if (!leastMonotoneInto(storage.system, choice.chosen, storage.spline)) return nullptr;
  return &storage.spline;
}

}  // namespace tunlin::curve
