#include "curve/model/smoothing_spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tunlin::curve {
namespace {

// A left-out value of 1/f^2 at or below 0 has no frequency: it counts as
// far off.
constexpr double kNoFrequencyKHz = 1e9;

// The smoothing grid, in decades of the points' mean spacing to the fourth
// power (where the spline starts to smooth): from a hundredth of it up to a
// smoothing beyond which the spline is a straight line in 1/f^2.
constexpr double kLowestDecade = -2.0;
constexpr double kHighestSmoothing = 10.0;
// The grid's step, in decades; then refined by half and a quarter of it.
constexpr double kCoarseDecades = 2.0;
// The subsample's valleys that the search of many points starts from.
constexpr std::size_t kSubsampleStarts = 3;

// The steps scaled to 0..1, 1/f^2 and the weights to the first point's (which
// a leave-one-out keeps).
struct Scaled {
  double stepScale = 1.0;
  double valueScale = 1.0;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> inverseWeights;
};

Scaled scaled(std::span<const CurvePoint> points) {
  const std::size_t n = points.size();
  Scaled s;
  s.stepScale = points.back().step - points.front().step;
  s.valueScale = 1.0 / (points.front().frequencyKHz * points.front().frequencyKHz);
  s.x.resize(n);
  s.y.resize(n);
  s.inverseWeights.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double f = points[i].frequencyKHz;
    s.x[i] = (points[i].step - points.front().step) / s.stepScale;
    s.y[i] = 1.0 / (f * f) / s.valueScale;
    const double ratio = f / points.front().frequencyKHz;
    const double cube = ratio * ratio * ratio;
    s.inverseWeights[i] = 1.0 / (cube * cube);
  }
  return s;
}

// The system of one set of points, its parts that do not depend on the
// smoothing made once: B = R + smoothing Q' W^-1 Q, pentadiagonal.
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
    const std::vector<double>& iw = s.inverseWeights;
    rDiag_.resize(m_);
    rOff_.assign(m_, 0.0);
    pDiag_.resize(m_);
    pOff1_.assign(m_, 0.0);
    pOff2_.assign(m_, 0.0);
    b_.resize(m_);
    for (std::size_t a = 0; a < m_; ++a) {
      rDiag_[a] = (h_[a] + h_[a + 1]) / 3;
      pDiag_[a] =
          q0_[a] * q0_[a] * iw[a] + q1_[a] * q1_[a] * iw[a + 1] + q2_[a] * q2_[a] * iw[a + 2];
      if (a + 1 < m_) {
        rOff_[a] = h_[a + 1] / 6;
        pOff1_[a] = q1_[a] * q0_[a + 1] * iw[a + 1] + q2_[a] * q1_[a + 1] * iw[a + 2];
      }
      if (a + 2 < m_) pOff2_[a] = q2_[a] * q0_[a + 2] * iw[a + 2];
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

  // Factors B, solves for the second derivatives and finds the band of B^-1
  // (Hutchinson and de Hoog): s0 the diagonal, s1 and s2 above it.
  void solve(double smoothing) {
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

  // (Q gamma)_i and the left-out value of 1/f^2 at inner point i: the
  // left-out residual is the residual over 1 - H_ii, where the smoothing and
  // the weight cancel, so that this holds for smoothing 0 too.
  double qGamma(std::size_t i) const {
    double sum = 0.0;
    if (i >= 2) sum += q2_[i - 2] * gamma_[i - 2];
    if (i >= 1 && i - 1 < m_) sum += q1_[i - 1] * gamma_[i - 1];
    if (i < m_) sum += q0_[i] * gamma_[i];
    return sum;
  }
  double leftOutValue(std::size_t i) const {
    const double c1 = q1_[i - 1];
    double quadratic = c1 * c1 * s0_[i - 1];
    if (i >= 2) {
      const double c2 = q2_[i - 2];
      quadratic += c2 * c2 * s0_[i - 2] + 2 * c2 * c1 * s1_[i - 2];
      if (i < m_) quadratic += 2 * c2 * q0_[i] * s2_[i - 2];
    }
    if (i < m_) quadratic += q0_[i] * q0_[i] * s0_[i] + 2 * c1 * q0_[i] * s1_[i - 1];
    return s_.y[i] - qGamma(i) / quadratic;
  }
  double leftOutKHz(std::size_t i) const {
    const double left = leftOutValue(i);
    return left > 0.0 ? 1.0 / std::sqrt(left * s_.valueScale) : kNoFrequencyKHz;
  }

  // The same, infinite where a left-out value has no frequency: the
  // smoothing has taken the figures past their precision.
  double leftOutRmsOfUsable(std::span<const CurvePoint> points) const {
    double sum = 0.0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const double left = leftOutValue(i);
      if (left <= 0.0) return std::numeric_limits<double>::infinity();
      const double error = 1.0 / std::sqrt(left * s_.valueScale) - points[i].frequencyKHz;
      sum += error * error;
    }
    return std::sqrt(sum / static_cast<double>(points.size() - 2));
  }

  double leftOutRms(std::span<const CurvePoint> points) const {
    double sum = 0.0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const double error = leftOutKHz(i) - points[i].frequencyKHz;
      sum += error * error;
    }
    return std::sqrt(sum / static_cast<double>(points.size() - 2));
  }

  // The spline of the last solve.
  SmoothingSpline spline(double smoothing) const {
    const std::size_t n = s_.x.size();
    SmoothingSpline spline;
    spline.smoothing = smoothing;
    std::vector<double> g(n);
    spline.leftOutKHz.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      g[i] = s_.y[i] - smoothing * s_.inverseWeights[i] * qGamma(i);
      if (i > 0 && i + 1 < n) spline.leftOutKHz[i] = leftOutKHz(i);
    }
    // The natural spline's slopes at the knots from its second derivatives,
    // 0 at the ends.
    const auto second = [this, n](std::size_t i) {
      return i == 0 || i + 1 == n ? 0.0 : gamma_[i - 1];
    };
    spline.inverseSquares.resize(n);
    spline.slopes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      double slope = 0.0;
      if (i + 1 < n) {
        slope = (g[i + 1] - g[i]) / h_[i] - h_[i] * (2 * second(i) + second(i + 1)) / 6;
      } else {
        slope = (g[i] - g[i - 1]) / h_[i - 1] + h_[i - 1] * (second(i - 1) + 2 * second(i)) / 6;
      }
      spline.inverseSquares[i] = g[i] * s_.valueScale;
      spline.slopes[i] = slope * s_.valueScale / s_.stepScale;
    }
    return spline;
  }

 private:
  const Scaled& s_;
  std::size_t m_ = 0;
  std::vector<double> h_, q0_, q1_, q2_;
  std::vector<double> rDiag_, rOff_, pDiag_, pOff1_, pOff2_, b_;
  std::vector<double> d_, l1_, l2_, gamma_, s0_, s1_, s2_;
};

}  // namespace

SmoothingSpline fitSmoothingSpline(std::span<const CurvePoint> points, double smoothing) {
  if (points.size() < 3) throw std::invalid_argument("a smoothing spline needs three points");
  const Scaled s = scaled(points);
  SplineSystem system(s);
  system.solve(smoothing);
  return system.spline(smoothing);
}

namespace {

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

GridSearch searchedSmoothing(std::span<const CurvePoint> points) {
  const Scaled s = scaled(points);
  SplineSystem system(s);
  const double base = smoothingUnit(points.size());
  GridSearch search;
  system.solve(0.0);
  double bestRms = system.leftOutRms(points);
  std::optional<double> bestDecade;
  const auto consider = [&](double decade) {
    const double smoothing = base * std::pow(10.0, decade);
    system.solve(smoothing);
    const double rms = system.leftOutRms(points);
    if (rms < bestRms) {
      bestRms = rms;
      search.smoothing = smoothing;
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
// grid does: about ten fits of all the points instead of about twenty. A
// smoothing whose left-out values lose their precision (above about 1e-3 for
// a million points) counts as no fit.
SmoothingSpline subsampledSmoothestFit(std::span<const CurvePoint> points) {
  const std::size_t n = points.size();
  std::vector<CurvePoint> subsample(kWholeSearchPoints);
  for (std::size_t j = 0; j < kWholeSearchPoints; ++j) {
    subsample[j] = points[j * (n - 1) / (kWholeSearchPoints - 1)];
  }
  const GridSearch sampled = searchedSmoothing(subsample);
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

  const Scaled s = scaled(points);
  SplineSystem system(s);
  const double base = smoothingUnit(n);
  const double highestDecade = std::log10(kHighestSmoothing / base);
  const auto rmsAt = [&](double decade) {
    system.solve(base * std::pow(10.0, decade));
    return system.leftOutRmsOfUsable(points);
  };
  double bestDecade = kLowestDecade;
  double bestRms = std::numeric_limits<double>::infinity();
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
  double bestSmoothing = base * std::pow(10.0, bestDecade);
  // None at all, where the subsample took none or no smoothing kept the
  // figures' precision.
  if (sampled.smoothing == 0.0 || !std::isfinite(bestRms)) {
    system.solve(0.0);
    if (!(system.leftOutRmsOfUsable(points) >= bestRms)) bestSmoothing = 0.0;
  }
  system.solve(bestSmoothing);
  return system.spline(bestSmoothing);
}

}  // namespace

SmoothingSpline smoothestFit(std::span<const CurvePoint> points) {
  if (points.size() < 3) throw std::invalid_argument("a smoothing spline needs three points");
  if (points.size() > kWholeSearchPoints) return subsampledSmoothestFit(points);
  const double smoothing = searchedSmoothing(points).smoothing;
  const Scaled s = scaled(points);
  SplineSystem system(s);
  system.solve(smoothing);
  return system.spline(smoothing);
}

}  // namespace tunlin::curve
