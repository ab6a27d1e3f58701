#include "curve/model/smoothing_spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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

// The steps scaled to 0..1 and 1/f^2 to the first point's, which a
// leave-one-out keeps.
struct Scaled {
  double stepScale = 1.0;
  double valueScale = 1.0;
  std::vector<double> x;
  std::vector<double> y;
};

Scaled scaled(std::span<const CurvePoint> points) {
  const std::size_t n = points.size();
  Scaled s;
  s.stepScale = points.back().step - points.front().step;
  s.valueScale = inverseSquareOf(points.front().frequencyKHz);
  s.x.resize(n);
  s.y.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.x[i] = (points[i].step - points.front().step) / s.stepScale;
    s.y[i] = inverseSquareOf(points[i].frequencyKHz) / s.valueScale;
  }
  return s;
}

// The system of one set of points, its parts that do not depend on the
// smoothing made once: B = R + smoothing Q'Q, pentadiagonal, for the second
// derivatives gamma at the inner points; g = y - smoothing Q gamma.
class SplineSystem {
 public:
  explicit SplineSystem(const Scaled& s) : s_(s) {
    const std::size_t n = s.x.size();
    m_ = n - 2;
    h_.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) h_[i] = s.x[i + 1] - s.x[i];
    q0_.resize(m_);
    q1_.resize(m_);
    q2_.resize(m_);
    for (std::size_t a = 0; a < m_; ++a) {
      q0_[a] = 1.0 / h_[a];
      q2_[a] = 1.0 / h_[a + 1];
      q1_[a] = -q0_[a] - q2_[a];
    }
    rDiag_.resize(m_);
    rOff_.assign(m_, 0.0);
    pDiag_.resize(m_);
    pOff1_.assign(m_, 0.0);
    pOff2_.assign(m_, 0.0);
    b_.resize(m_);
    for (std::size_t a = 0; a < m_; ++a) {
      rDiag_[a] = (h_[a] + h_[a + 1]) / 3;
      pDiag_[a] = q0_[a] * q0_[a] + q1_[a] * q1_[a] + q2_[a] * q2_[a];
      if (a + 1 < m_) {
        rOff_[a] = h_[a + 1] / 6;
        pOff1_[a] = q1_[a] * q0_[a + 1] + q2_[a] * q1_[a + 1];
      }
      if (a + 2 < m_) pOff2_[a] = q2_[a] * q0_[a + 2];
      b_[a] = q0_[a] * s.y[a] + q1_[a] * s.y[a + 1] + q2_[a] * s.y[a + 2];
    }
    d_.resize(m_);
    l1_.assign(m_, 0.0);
    l2_.assign(m_, 0.0);
    gamma_.resize(m_);
    s0_.resize(m_);
    s1_.assign(m_, 0.0);
    s2_.assign(m_, 0.0);
  }

  // Factors B (L D L'), solves for the second derivatives and finds the band
  // of B^-1 (Hutchinson and de Hoog): s0 the diagonal, s1 and s2 above it.
  void solve(double smoothing) {
    smoothing_ = smoothing;
    const std::size_t m = m_;
    double forward1 = 0.0;  // the forward substitution at i - 1 and i - 2
    double forward2 = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      const double diag = rDiag_[i] + smoothing * pDiag_[i];
      double l1 = 0.0;
      double l2 = 0.0;
      double dPrev = 0.0;
      double dPrev2 = 0.0;
      if (i >= 2) {
        dPrev2 = d_[i - 2];
        l2 = smoothing * pOff2_[i - 2] / dPrev2;
      }
      if (i >= 1) {
        dPrev = d_[i - 1];
        const double off = rOff_[i - 1] + smoothing * pOff1_[i - 1];
        l1 = (off - (i >= 2 ? l2 * l1_[i - 1] * dPrev2 : 0.0)) / dPrev;
      }
      l1_[i] = l1;
      l2_[i] = l2;
      d_[i] = diag - l1 * l1 * dPrev - l2 * l2 * dPrev2;
      // Forward substitution in the same pass, its last two values held.
      double z = b_[i];
      if (i >= 1) z -= l1 * forward1;
      if (i >= 2) z -= l2 * forward2;
      forward2 = forward1;
      forward1 = z;
      gamma_[i] = z / d_[i];
    }
    for (std::size_t i = m; i-- > 0;) {
      const double a1 = i + 1 < m ? l1_[i + 1] : 0.0;
      const double a2 = i + 2 < m ? l2_[i + 2] : 0.0;
      if (i + 1 < m) gamma_[i] -= a1 * gamma_[i + 1];
      if (i + 2 < m) gamma_[i] -= a2 * gamma_[i + 2];
      s2_[i] = i + 2 < m ? -a1 * s1_[i + 1] - a2 * s0_[i + 2] : 0.0;
      s1_[i] = i + 1 < m ? -a1 * s0_[i + 1] - (i + 2 < m ? a2 * s1_[i + 1] : 0.0) : 0.0;
      s0_[i] = 1.0 / d_[i] - a1 * s1_[i] - a2 * s2_[i];
    }
  }

  // B^-1 times the unit vector at inner index `at`, by the factors of the
  // last solve.
  std::vector<double> inverseColumn(std::size_t at) const {
    const std::size_t m = m_;
    std::vector<double> u(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
      double z = i == at ? 1.0 : 0.0;
      if (i >= 1) z -= l1_[i] * u[i - 1];
      if (i >= 2) z -= l2_[i] * u[i - 2];
      u[i] = z;
    }
    for (std::size_t i = 0; i < m; ++i) u[i] /= d_[i];
    for (std::size_t i = m; i-- > 0;) {
      if (i + 1 < m) u[i] -= l1_[i + 1] * u[i + 1];
      if (i + 2 < m) u[i] -= l2_[i + 2] * u[i + 2];
    }
    return u;
  }

  // (Q v)_i of a vector over the inner points.
  double qTimes(const std::vector<double>& v, std::size_t i) const {
    double sum = 0.0;
    if (i >= 2) sum += q2_[i - 2] * v[i - 2];
    if (i >= 1 && i - 1 < m_) sum += q1_[i - 1] * v[i - 1];
    if (i < m_) sum += q0_[i] * v[i];
    return sum;
  }

  double value(std::size_t i) const { return s_.y[i] - smoothing_ * qTimes(gamma_, i); }
  double second(std::size_t i) const { return i == 0 || i == m_ + 1 ? 0.0 : gamma_[i - 1]; }
  // g' at knot i, from its values and second derivatives.
  double slope(std::size_t i) const {
    if (i + 1 < s_.x.size()) {
      return (value(i + 1) - value(i)) / h_[i] - h_[i] * (2 * second(i) + second(i + 1)) / 6;
    }
    return (value(i) - value(i - 1)) / h_[i - 1] + h_[i - 1] * (second(i - 1) + 2 * second(i)) / 6;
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
  // columns i - 2 to i of B^-1 near their diagonal (its band of the last
  // solve, and one element beyond it by the same recursion, Sigma = D^-1 L^-1
  // + (I - L') Sigma).
  LeftOut leftOutAt(std::size_t i) const {
    const std::size_t m = m_;
    const bool last = i == m;  // the point before the last knot
    const double c0 = last ? 0.0 : q0_[i];
    const double c1 = q1_[i - 1];
    const double c2 = i >= 2 ? q2_[i - 2] : 0.0;
    double quadratic = c1 * c1 * s0_[i - 1];
    if (i >= 2) {
      quadratic += c2 * c2 * s0_[i - 2] + 2 * c2 * c1 * s1_[i - 2];
      if (!last) quadratic += 2 * c2 * c0 * s2_[i - 2];
    }
    if (!last) quadratic += c0 * c0 * s0_[i] + 2 * c1 * c0 * s1_[i - 1];
    LeftOut out;
    out.residual = qTimes(gamma_, i) / quadratic;
    // beta at the inner indices i - 1, i and i + 1.
    double before = c1 * s0_[i - 1];
    if (!last) before += c0 * s1_[i - 1];
    if (i >= 2) before += c2 * s1_[i - 2];
    double at = 0.0;
    double after = 0.0;
    if (!last) {
      at = c0 * s0_[i] + c1 * s1_[i - 1] + (i >= 2 ? c2 * s2_[i - 2] : 0.0);
      if (i + 1 < m) {
        after = c0 * s1_[i] + c1 * s2_[i - 1];
        if (i >= 2) after += c2 * (-l1_[i - 1] * s2_[i - 1] - l2_[i] * s1_[i]);
      }
    }
    const double unitAt = 1.0 - smoothing_ * quadratic;
    double unitNext = q2_[i - 1] * before;
    if (!last) unitNext += q1_[i] * at;
    if (i + 1 < m) unitNext += q0_[i + 1] * after;
    unitNext *= -smoothing_;
    const double unitSlope = (unitNext - unitAt) / h_[i] - h_[i] * (2 * before + at) / 6;
    out.slope = slope(i) - out.residual * unitSlope;
    return out;
  }

  // The RMS in steps of the left-out residuals over the slope of the spline
  // of the others there; infinite where a left-out value has no frequency
  // (the smoothing has taken the figures past their precision) or that
  // spline is flat at a point.
  double leftOutStepsRms() const {
    const std::size_t n = s_.x.size();
    double sum = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const LeftOut out = leftOutAt(i);
      if (!(s_.y[i] - out.residual > 0.0) || out.slope == 0.0) return kInfinity;
      const double off = out.residual / out.slope;
      sum += off * off;
    }
    return std::sqrt(sum / static_cast<double>(n - 2)) * s_.stepScale;
  }

  // Whether the spline runs one way, the way the points run from the first
  // to the last, and stays positive: g' of each piece is a quadratic, checked
  // at its ends and where g'' crosses 0.
  bool monotone() const {
    const std::size_t n = s_.x.size();
    // The points' own direction, from their first to their last.
    const double sign = s_.y[n - 1] > s_.y[0] ? 1.0 : s_.y[n - 1] < s_.y[0] ? -1.0 : 0.0;
    if (sign == 0.0) return false;
    // A slope against the direction within a hair of the piece's own is
    // rounding.
    for (std::size_t k = 0; k + 1 < n; ++k) {
      if (!(value(k) > 0.0)) return false;
      const double secant = (value(k + 1) - value(k)) / h_[k];
      const double tolerance = 1e-12 * std::fabs(secant);
      const double left = slope(k);
      const double right = slope(k + 1);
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
    }
    return value(n - 1) > 0.0;
  }

  // The spline of the last solve.
  SmoothingSpline spline() const {
    const std::size_t n = s_.x.size();
    SmoothingSpline spline;
    spline.smoothing = smoothing_;
    spline.inverseSquares.resize(n);
    spline.slopes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      spline.inverseSquares[i] = value(i) * s_.valueScale;
      spline.slopes[i] = slope(i) * s_.valueScale / s_.stepScale;
    }
    spline.monotone = monotone();
    return spline;
  }

  // Each inner point of the last solve left out.
  std::vector<SplineLeftOut> leftOut(std::span<const double> measuredKHz) const {
    const std::size_t n = s_.x.size();
    std::vector<SplineLeftOut> out(n);
    // The rest's ends move by a column of the hat matrix times the residual:
    // H_0i and H_n-1,i from the first and the last row of B^-1.
    const std::vector<double> first = smoothing_ > 0.0 ? inverseColumn(0) : std::vector<double>();
    const std::vector<double> last =
        smoothing_ > 0.0 ? inverseColumn(m_ - 1) : std::vector<double>();
    const double g0 = value(0);
    const double gn = value(n - 1);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const LeftOut left = leftOutAt(i);
      const double residual = left.residual;
      const double measured = inverseSquareOf(measuredKHz[i]) / s_.valueScale;
      const double rest = s_.y[i] - residual;
      double restFirst = g0;
      double restLast = gn;
      if (smoothing_ > 0.0) {
        restFirst += smoothing_ * q0_[0] * qTimes(first, i) * residual;
        restLast += smoothing_ * q2_[m_ - 1] * qTimes(last, i) * residual;
      }
      SplineLeftOut& point = out[i];
      point.inverseSquare = rest * s_.valueScale;
      const double g = left.slope;
      const bool within = measured >= std::min(restFirst, restLast) &&
                          measured <= std::max(restFirst, restLast) && g != 0.0 && rest > 0.0;
      point.stepsOff =
          within ? (measured - rest) / g * s_.stepScale : std::numeric_limits<double>::quiet_NaN();
    }
    return out;
  }

 private:
  const Scaled& s_;
  std::size_t m_ = 0;
  double smoothing_ = 0.0;
  std::vector<double> h_, q0_, q1_, q2_;
  std::vector<double> rDiag_, rOff_, pDiag_, pOff1_, pOff2_, b_;
  std::vector<double> d_, l1_, l2_, gamma_, s0_, s1_, s2_;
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
// half and a quarter of it around the least leave-one-out RMS.
struct GridSearch {
  double smoothing = 0.0;  // of the least RMS
  // The coarse decades and their RMS, by rising decade.
  std::vector<std::pair<double, double>> coarse;
};

GridSearch gridSearch(SplineSystem& system, std::size_t points) {
  const double base = smoothingUnit(points);
  GridSearch search;
  system.solve(0.0);
  double bestRms = system.leftOutStepsRms();
  std::optional<double> bestDecade;
  const auto consider = [&](double decade) {
    system.solve(base * std::pow(10.0, decade));
    const double rms = system.leftOutStepsRms();
    if (rms < bestRms) {
      bestRms = rms;
      search.smoothing = base * std::pow(10.0, decade);
      bestDecade = decade;
    }
    return rms;
  };
  for (double decade = kLowestDecade; base * std::pow(10.0, decade) <= kHighestSmoothing;
       decade += kCoarseDecades) {
    search.coarse.emplace_back(decade, consider(decade));
  }
  // Refined around the best: halved twice.
  for (double step = kCoarseDecades / 2; bestDecade && step >= kCoarseDecades / 4; step /= 2) {
    const double centre = *bestDecade;
    consider(centre - step);
    consider(centre + step);
  }
  return search;
}

// Many points: the search of all of them starts where an even subsample of
// kWholeSearchPoints has a least of its coarse grid (in decades of each one's
// unit), at most kSubsampleStarts of them, for the RMS over decades may have
// more than one valley (points off in a repeating pattern, as a drive's
// screw may give). From the better start it walks by kCoarseDecades while
// the RMS falls, then refines by half and a quarter of that, as the whole
// grid does.
double subsampledSmoothing(std::span<const CurvePoint> points, SplineSystem& system) {
  const std::size_t n = points.size();
  GridSearch sampled;
  {
    std::vector<CurvePoint> subsample(kWholeSearchPoints);
    for (std::size_t j = 0; j < kWholeSearchPoints; ++j) {
      subsample[j] = points[j * (n - 1) / (kWholeSearchPoints - 1)];
    }
    const Scaled s = scaled(subsample);
    SplineSystem subsampled(s);
    sampled = gridSearch(subsampled, kWholeSearchPoints);
  }
  // The subsample's valleys, the deepest first.
  std::vector<std::pair<double, double>> valleys;
  const auto& coarse = sampled.coarse;
  for (std::size_t i = 0; i < coarse.size(); ++i) {
    const bool belowLeft = i == 0 || coarse[i].second < coarse[i - 1].second;
    const bool belowRight = i + 1 == coarse.size() || coarse[i].second <= coarse[i + 1].second;
    if (belowLeft && belowRight) valleys.emplace_back(coarse[i].second, coarse[i].first);
  }
  std::sort(valleys.begin(), valleys.end());
  if (valleys.size() > kSubsampleStarts) valleys.resize(kSubsampleStarts);

  const double base = smoothingUnit(n);
  const double highestDecade = std::log10(kHighestSmoothing / base);
  const auto rmsAt = [&](double decade) {
    system.solve(base * std::pow(10.0, decade));
    return system.leftOutStepsRms();
  };
  double bestDecade = kLowestDecade;
  double bestRms = kInfinity;
  for (const auto& valley : valleys) {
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
  if (sampled.smoothing == 0.0 || !std::isfinite(bestRms)) {
    system.solve(0.0);
    if (!(system.leftOutStepsRms() >= bestRms)) return 0.0;
  }
  return base * std::pow(10.0, bestDecade);
}

}  // namespace

SmoothingSpline fitSmoothingSpline(std::span<const CurvePoint> points, double smoothing) {
  requireThree(points);
  const Scaled s = scaled(points);
  SplineSystem system(s);
  system.solve(smoothing);
  return system.spline();
}

std::vector<SplineLeftOut> splineLeftOut(std::span<const CurvePoint> points,
                                         std::span<const double> measuredKHz, double smoothing) {
  requireThree(points);
  const Scaled s = scaled(points);
  SplineSystem system(s);
  system.solve(smoothing);
  return system.leftOut(measuredKHz);
}

namespace {

double searchedOn(std::span<const CurvePoint> points, SplineSystem& system,
                  std::size_t wholeSearchPoints) {
  if (points.size() > wholeSearchPoints) return subsampledSmoothing(points, system);
  return gridSearch(system, points.size()).smoothing;
}

std::optional<SmoothingSpline> leastMonotoneOn(SplineSystem& system, std::size_t points,
                                               double from) {
  system.solve(from);
  if (system.monotone()) return system.spline();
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
  if (!found) return std::nullopt;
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
  return system.spline();
}

}  // namespace

double searchedSmoothing(std::span<const CurvePoint> points, std::size_t wholeSearchPoints) {
  requireThree(points);
  const Scaled s = scaled(points);
  SplineSystem system(s);
  return searchedOn(points, system, wholeSearchPoints);
}

std::optional<SmoothingSpline> leastMonotoneSpline(std::span<const CurvePoint> points,
                                                   double from) {
  requireThree(points);
  const Scaled s = scaled(points);
  SplineSystem system(s);
  return leastMonotoneOn(system, points.size(), from);
}

SplineChoice chooseSpline(std::span<const CurvePoint> points, std::size_t fewestSearched) {
  requireThree(points);
  const Scaled s = scaled(points);
  SplineSystem system(s);
  SplineChoice choice;
  choice.searched = points.size() >= fewestSearched;
  choice.chosen = choice.searched ? searchedOn(points, system, kWholeSearchPoints) : 0.0;
  choice.spline = leastMonotoneOn(system, points.size(), choice.chosen);
  return choice;
}

}  // namespace tunlin::curve
