#include "curve/sweep/q_circle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tunlin::curve {
namespace {

using Complex = std::complex<double>;
constexpr Complex kJ{0.0, 1.0};
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Below this change of |Γ| over the whole sweep there is nothing an
// analyser's noise would not make.
constexpr double kLeastDipDepth = 0.002;
// More samples in the window than this are averaged in bins of neighbours:
// a bin spans a tiny share of the width, and a fit of so many is as good.
constexpr std::size_t kMostFitPoints = 4096;
// The start tries delays that turn the window's ends against each other by
// up to one turn either way, in steps of a twentieth of a turn.
constexpr int kDelaySteps = 20;
// A dip of |Γ| over the window that is not this many times the noise is
// the noise's: noise alone spans some 7 times itself over 4,096 points.
constexpr double kLeastDipNoises = 12.0;
// A second dip of |Γ| in the window must rise by more than the larger of
// these on both sides to be a second resonance.
constexpr double kSecondDipNoises = 8.0;
constexpr double kSecondDipShare = 0.05;

struct FitPoint {
  double hertz;
  Complex gamma;
};

double detuning(double hertz, double resonanceHz) {
  return hertz / resonanceHz - resonanceHz / hertz;
}

// The cable's turn of the reflection at a frequency, against the
// resonance's.
Complex turnOf(double hertz, double resonanceHz, double delaySeconds) {
  return std::polar(1.0, -kTwoPi * (hertz - resonanceHz) * delaySeconds);
}

Complex circleAt(double hertz, Complex a, Complex b, double q, double resonanceHz,
                 double delaySeconds) {
  return turnOf(hertz, resonanceHz, delaySeconds) *
         (a + b / (1.0 + kJ * q * detuning(hertz, resonanceHz)));
}

// The seven real parameters the refinement moves. The resonance and the
// delay are scaled by a reference frequency, so that all are of a size.
struct Parameters {
  Complex a;
  Complex b;
  double q = 0.0;
  double shift = 0.0;  // f_L = reference · (1 + shift)
  double delay = 0.0;  // τ · reference

  static constexpr std::size_t kCount = 7;
};

class Model {
 public:
  Model(const Parameters& p, double referenceHz)
      : p_(p),
        resonanceHz_(referenceHz * (1.0 + p.shift)),
        delaySeconds_(p.delay / referenceHz),
        referenceHz_(referenceHz) {}

  double resonanceHz() const { return resonanceHz_; }
  double delaySeconds() const { return delaySeconds_; }

  Complex at(double hertz) const {
    return circleAt(hertz, p_.a, p_.b, p_.q, resonanceHz_, delaySeconds_);
  }

  // The model's value and its derivatives by each parameter in their order.
  Complex withDerivatives(double hertz, std::array<Complex, Parameters::kCount>& d) const {
    const double t = detuning(hertz, resonanceHz_);
    const Complex turn = turnOf(hertz, resonanceHz_, delaySeconds_);
    const Complex u = 1.0 / (1.0 + kJ * p_.q * t);
    const Complex value = turn * (p_.a + p_.b * u);
    d[0] = turn;
    d[1] = kJ * turn;
    d[2] = turn * u;
    d[3] = kJ * turn * u;
    d[4] = turn * p_.b * (-kJ * t * u * u);
    const double dtByResonance = -hertz / (resonanceHz_ * resonanceHz_) - 1.0 / hertz;
    const Complex duByResonance = -u * u * kJ * p_.q * dtByResonance;
    d[5] = referenceHz_ * (turn * p_.b * duByResonance + kJ * kTwoPi * delaySeconds_ * value);
    d[6] = -kJ * kTwoPi * (hertz - resonanceHz_) * value / referenceHz_;
    return value;
  }

 private:
  Parameters p_;
  double resonanceHz_;
  double delaySeconds_;
  double referenceHz_;
};

double sumOfSquares(const Model& model, const std::vector<FitPoint>& points) {
  double sum = 0.0;
  for (const FitPoint& point : points) sum += std::norm(model.at(point.hertz) - point.gamma);
  return sum;
}

// Solves a x = y for a symmetric positive definite a by Cholesky; false where
// it is not.
template <std::size_t N>
bool solveSymmetric(std::array<std::array<double, N>, N> a, std::array<double, N>& x) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < i; ++k) a[i][i] -= a[i][k] * a[i][k];
    if (!(a[i][i] > 0.0)) return false;
    a[i][i] = std::sqrt(a[i][i]);
    for (std::size_t j = i + 1; j < N; ++j) {
      for (std::size_t k = 0; k < i; ++k) a[j][i] -= a[j][k] * a[i][k];
      a[j][i] /= a[i][i];
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < i; ++k) x[i] -= a[i][k] * x[k];
    x[i] /= a[i][i];
  }
  for (std::size_t i = N; i-- > 0;) {
    for (std::size_t k = i + 1; k < N; ++k) x[i] -= a[k][i] * x[k];
    x[i] /= a[i][i];
  }
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

// Solves the complex 3 x 3 system m c = v by elimination with pivoting.
bool solveComplex(std::array<std::array<Complex, 3>, 3> m, std::array<Complex, 3>& c) {
  for (std::size_t col = 0; col < 3; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < 3; ++row) {
      if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
    }
    if (!(std::abs(m[pivot][col]) > 0.0)) return false;
    std::swap(m[pivot], m[col]);
    std::swap(c[pivot], c[col]);
    for (std::size_t row = col + 1; row < 3; ++row) {
      const Complex factor = m[row][col] / m[col][col];
      for (std::size_t k = col; k < 3; ++k) m[row][k] -= factor * m[col][k];
      c[row] -= factor * c[col];
    }
  }
  for (std::size_t row = 3; row-- > 0;) {
    for (std::size_t k = row + 1; k < 3; ++k) c[row] -= m[row][k] * c[k];
    c[row] /= m[row][row];
  }
  return std::all_of(c.begin(), c.end(),
                     [](Complex v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); });
}

struct Start {
  Complex a;
  Complex b;
  double q = 0.0;
  double resonanceHz = 0.0;
};

// Γ (1 + c3 t) = c1 + c2 t is linear in the complex c1, c2, c3; each point
// weighted by 1 / |1 + j Q t|² of the last estimate, so that the equation's
// error, which that factor scales, counts as the point's own. c3 complex
// takes up where the resonance is off the estimate's: then
// 1/c3 = −δ − j/Q_L with the resonance where t = δ.
std::optional<Start> linearFractionalFit(const std::vector<FitPoint>& points, double delaySeconds,
                                         Start estimate, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    std::array<std::array<Complex, 3>, 3> m{};
    std::array<Complex, 3> v{};
    for (const FitPoint& point : points) {
      const double t = detuning(point.hertz, estimate.resonanceHz);
      const Complex gamma = point.gamma / turnOf(point.hertz, estimate.resonanceHz, delaySeconds);
      const double weight = pass == 0 ? 1.0 : 1.0 / std::norm(1.0 + kJ * estimate.q * t);
      const std::array<Complex, 3> row = {1.0, t, -t * gamma};
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 3; ++k) m[i][k] += weight * std::conj(row[i]) * row[k];
        v[i] += weight * std::conj(row[i]) * gamma;
      }
    }
    if (!solveComplex(m, v)) return std::nullopt;
    const Complex inverse = 1.0 / v[2];
    if (!(inverse.imag() < 0.0) || !std::isfinite(inverse.real())) return std::nullopt;
    const double q = -1.0 / inverse.imag();
    const double delta = -inverse.real();
    const double resonanceHz =
        estimate.resonanceHz * (delta + std::sqrt(delta * delta + 4.0)) / 2.0;
    if (!std::isfinite(q) || !std::isfinite(resonanceHz) || !(resonanceHz > 0.0)) {
      return std::nullopt;
    }
    // The reflection was turned back about the estimate's resonance; the
    // model turns it about the new one.
    const Complex turn = turnOf(resonanceHz, estimate.resonanceHz, delaySeconds);
    const Complex a = v[1] / v[2];
    const Complex b = (v[0] - a) * kJ * q / v[2];
    estimate = {turn * a, turn * b, q, resonanceHz};
  }
  return estimate;
}

// The samples within the window's widths of a resonance: the first and one
// past the last.
struct Window {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - first; }
  bool operator==(const Window&) const = default;
};

std::size_t firstAtOrAbove(const SweepSamples& samples, double hertz) {
  std::size_t low = 0;
  std::size_t high = samples.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (samples[middle].frequencyHz < hertz) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

Window windowAround(const SweepSamples& samples, double resonanceHz, double q) {
  const double half = kCircleWindowWidths * resonanceHz / q;
  const std::size_t first = firstAtOrAbove(samples, resonanceHz - half);
  std::size_t end = firstAtOrAbove(samples, resonanceHz + half);
  while (end < samples.size() && samples[end].frequencyHz <= resonanceHz + half) ++end;
  return {first, end};
}

// The window's samples, or the means of bins of neighbours where there are
// more than kMostFitPoints.
std::vector<FitPoint> fitPointsOf(const SweepSamples& samples, Window window) {
  const std::size_t bin = (window.size() + kMostFitPoints - 1) / kMostFitPoints;
  std::vector<FitPoint> points;
  points.reserve(window.size() / std::max<std::size_t>(bin, 1) + 1);
  for (std::size_t from = window.first; from < window.end; from += bin) {
    const std::size_t to = std::min(window.end, from + bin);
    double hertz = 0.0;
    Complex gamma;
    for (std::size_t i = from; i < to; ++i) {
      hertz += samples[i].frequencyHz;
      gamma += samples[i].reflection;
    }
    const auto count = static_cast<double>(to - from);
    points.push_back({hertz / count, gamma / count});
  }
  return points;
}

// The best start over a range of delays: for each, the linear fractional fit
// of the reflection turned back by it, and the one whose model lies closest.
std::optional<std::pair<Start, double>> startOverDelays(const std::vector<FitPoint>& points,
                                                        Start estimate) {
  const double span = points.back().hertz - points.front().hertz;
  std::optional<std::pair<Start, double>> best;
  double bestSum = std::numeric_limits<double>::infinity();
  for (int step = -kDelaySteps; step <= kDelaySteps; ++step) {
    const double delaySeconds = step / (kDelaySteps * span);
    const std::optional<Start> start = linearFractionalFit(points, delaySeconds, estimate, 3);
    if (!start) continue;
    Parameters p{start->a, start->b, start->q, 0.0, 0.0};
    p.delay = delaySeconds * start->resonanceHz;
    const double sum = sumOfSquares(Model(p, start->resonanceHz), points);
    if (sum < bestSum) {
      bestSum = sum;
      best = {*start, delaySeconds};
    }
  }
  return best;
}

// Levenberg-Marquardt on the real and imaginary residuals, Marquardt's
// scaling by the diagonal.
Parameters refine(Parameters p, double referenceHz, const std::vector<FitPoint>& points) {
  constexpr std::size_t n = Parameters::kCount;
  double lambda = 1e-3;
  double sum = sumOfSquares(Model(p, referenceHz), points);
  for (int iteration = 0; iteration < 200; ++iteration) {
    std::array<std::array<double, n>, n> normal{};
    std::array<double, n> gradient{};
    std::array<Complex, n> d{};
    const Model model(p, referenceHz);
    for (const FitPoint& point : points) {
      const Complex residual = model.withDerivatives(point.hertz, d) - point.gamma;
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k <= i; ++k) normal[i][k] += (d[i] * std::conj(d[k])).real();
        gradient[i] += (d[i] * std::conj(residual)).real();
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < i; ++k) normal[k][i] = normal[i][k];
    }
    bool improved = false;
    double change = 0.0;
    while (lambda < 1e12) {
      std::array<std::array<double, n>, n> damped = normal;
      for (std::size_t i = 0; i < n; ++i) damped[i][i] *= 1.0 + lambda;
      std::array<double, n> step{};
      for (std::size_t i = 0; i < n; ++i) step[i] = -gradient[i];
      if (solveSymmetric(damped, step)) {
        const Parameters next{p.a + Complex(step[0], step[1]), p.b + Complex(step[2], step[3]),
                              p.q + step[4], p.shift + step[5], p.delay + step[6]};
        const double nextSum = next.q > 0.0 && next.shift > -0.5
                                   ? sumOfSquares(Model(next, referenceHz), points)
                                   : std::numeric_limits<double>::infinity();
        if (nextSum < sum) {
          change = (sum - nextSum) / sum;
          p = next;
          sum = nextSum;
          lambda = std::max(lambda / 4.0, 1e-12);
          improved = true;
          break;
        }
      }
      lambda *= 8.0;
    }
    if (!improved || change < 1e-13) break;
  }
  return p;
}

Parameters parametersOf(const Start& start, double delaySeconds) {
  return {start.a, start.b, start.q, 0.0, delaySeconds * start.resonanceHz};
}

// The width the dip shows at the first look: where |Γ| has risen halfway
// from its lowest to the larger of the sweep's ends, walking out on each side.
double firstWidth(const SweepSamples& samples, std::size_t lowest) {
  const double bottom = std::abs(samples[lowest].reflection);
  const double top =
      std::max(std::abs(samples.front().reflection), std::abs(samples.back().reflection));
  const double halfway = (bottom + top) / 2.0;
  std::size_t low = lowest;
  while (low > 0 && std::abs(samples[low].reflection) < halfway) --low;
  std::size_t high = lowest;
  while (high + 1 < samples.size() && std::abs(samples[high].reflection) < halfway) ++high;
  const double centre = samples[lowest].frequencyHz;
  const double below = centre - samples[low].frequencyHz;
  const double above = samples[high].frequencyHz - centre;
  const double width = std::max(below, above) * 2.0;
  return width > 0.0 ? width : samples.back().frequencyHz - samples.front().frequencyHz;
}

// Where |t| Q_L = 1 on a side: the half-power point.
double halfPowerHz(double resonanceHz, double q, double side) {
  const double half = 1.0 / (2.0 * q);
  return resonanceHz * (side * half + std::sqrt(1.0 + half * half));
}

// The noise of the samples: from the differences of neighbours' residuals,
// which a smooth misfit (a second resonance among it) hardly moves. For
// noise of σ in each part, |r_i+1 − r_i|² is 4 σ² on the mean. At least two
// points.
double noiseOf(const std::vector<FitPoint>& points, const Model& model) {
  double sum = 0.0;
  Complex last = model.at(points.front().hertz) - points.front().gamma;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Complex residual = model.at(points[i].hertz) - points[i].gamma;
    sum += std::norm(residual - last);
    last = residual;
  }
  return std::sqrt(sum / (4.0 * static_cast<double>(points.size() - 1)));
}

// A dip of |Γ| in the window beside the deepest, standing out of the noise
// and by a share of the circle: where its lowest point is, or none. A dip's
// prominence is its rise to the lower of the highest points on each side
// before |Γ| falls below its bottom (or the window ends).
std::optional<double> secondDipAt(const std::vector<FitPoint>& points, double noise,
                                  double diameter) {
  const double least = std::max(kSecondDipNoises * noise, kSecondDipShare * diameter);
  std::vector<double> magnitudes;
  magnitudes.reserve(points.size());
  for (const FitPoint& point : points) magnitudes.push_back(std::abs(point.gamma));
  const auto deepest = static_cast<std::size_t>(
      std::min_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin());
  std::optional<double> at;
  double prominent = least;
  for (std::size_t i = 1; i + 1 < magnitudes.size(); ++i) {
    const double bottom = magnitudes[i];
    if (i == deepest || !(bottom < magnitudes[i - 1] && bottom <= magnitudes[i + 1])) continue;
    // The highest |Γ| on each side before it falls below the bottom; a side
    // that reaches the window's end first is open, and a dip open on a side
    // counts by the other alone (it may lie on the main dip's flank).
    double left = bottom;
    bool leftOpen = true;
    for (std::size_t k = i; k-- > 0;) {
      if (magnitudes[k] < bottom) {
        leftOpen = false;
        break;
      }
      left = std::max(left, magnitudes[k]);
    }
    double right = bottom;
    bool rightOpen = true;
    for (std::size_t k = i + 1; k < magnitudes.size(); ++k) {
      if (magnitudes[k] < bottom) {
        rightOpen = false;
        break;
      }
      right = std::max(right, magnitudes[k]);
    }
    const double prominence = (leftOpen    ? right
                               : rightOpen ? left
                                           : std::min(left, right)) -
                              bottom;
    if (prominence > prominent) {
      prominent = prominence;
      at = points[i].hertz;
    }
  }
  return at;
}

QCircleFit refused(CircleRefusal why) {
  QCircleFit fit;
  fit.refusal = why;
  return fit;
}

}  // namespace

std::complex<double> QCircle::at(double hertz) const {
  return circleAt(hertz, detuned, diameter, loadedQ, resonanceHz, delaySeconds);
}

QCircleFit fitQCircle(const SweepSamples& samples) {
  std::size_t lowest = 0;
  double bottom = std::numeric_limits<double>::infinity();
  double top = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double magnitude = std::abs(samples[i].reflection);
    if (magnitude < bottom) {
      bottom = magnitude;
      lowest = i;
    }
    top = std::max(top, magnitude);
  }
  if (!(top - bottom >= kLeastDipDepth)) return refused(CircleRefusal::noDip);
  if (lowest == 0 || lowest + 1 == samples.size()) {
    QCircleFit fit = refused(CircleRefusal::dipAtEdge);
    fit.lowSide = lowest == 0;
    return fit;
  }

  Start estimate{{}, {}, 0.0, samples[lowest].frequencyHz};
  estimate.q = estimate.resonanceHz / firstWidth(samples, lowest);
  double delaySeconds = 0.0;
  Window window = windowAround(samples, estimate.resonanceHz, estimate.q);
  // The first width is only a guess, the window's second look is from the
  // start it gave.
  for (int look = 0; look < 2; ++look) {
    if (window.size() < 3) break;
    const std::optional<std::pair<Start, double>> start =
        startOverDelays(fitPointsOf(samples, window), estimate);
    if (!start) return refused(CircleRefusal::noDip);
    std::tie(estimate, delaySeconds) = *start;
    window = windowAround(samples, estimate.resonanceHz, estimate.q);
  }
  if (window.size() < kFewestCircleSamples) {
    QCircleFit fit = refused(CircleRefusal::tooFewSamples);
    fit.samples = window.size();
    return fit;
  }

  const double referenceHz = estimate.resonanceHz;
  Parameters p = parametersOf(estimate, delaySeconds);
  std::vector<FitPoint> points;
  for (int round = 0; round < 5; ++round) {
    points = fitPointsOf(samples, window);
    if (points.size() < Parameters::kCount / 2 + 1) break;
    p = refine(p, referenceHz, points);
    const Model model(p, referenceHz);
    if (!(p.q > 0.0) || !std::isfinite(model.resonanceHz())) break;
    const Window next = windowAround(samples, model.resonanceHz(), p.q);
    if (next == window) break;
    window = next;
  }

  const Model model(p, referenceHz);
  QCircle circle;
  circle.detuned = p.a;
  circle.diameter = p.b;
  circle.loadedQ = p.q;
  circle.resonanceHz = model.resonanceHz();
  circle.delaySeconds = model.delaySeconds();
  circle.samples = window.size();
  const bool found = std::isfinite(circle.loadedQ) && circle.loadedQ > 0.0 &&
                     circle.resonanceHz >= samples.front().frequencyHz &&
                     circle.resonanceHz <= samples.back().frequencyHz &&
                     std::abs(circle.diameter) > 0.0 && std::abs(circle.detuned) > 0.0;
  if (!found) return refused(CircleRefusal::noDip);
  if (window.size() < kFewestCircleSamples || points.size() < kFewestCircleSamples) {
    QCircleFit fit = refused(CircleRefusal::tooFewSamples);
    fit.samples = window.size();
    return fit;
  }
  const double noise = noiseOf(points, model);
  const auto [least, most] = std::minmax_element(
      points.begin(), points.end(),
      [](const FitPoint& x, const FitPoint& y) { return std::abs(x.gamma) < std::abs(y.gamma); });
  if (!(std::abs(most->gamma) - std::abs(least->gamma) >= kLeastDipNoises * noise)) {
    return refused(CircleRefusal::noDip);
  }
  for (const double side : {-1.0, 1.0}) {
    const double edgeHz = halfPowerHz(circle.resonanceHz, circle.loadedQ, side);
    if (side < 0 ? samples.front().frequencyHz > edgeHz : samples.back().frequencyHz < edgeHz) {
      QCircleFit fit = refused(CircleRefusal::dipAtEdge);
      fit.lowSide = side < 0;
      return fit;
    }
  }

  double sum = 0.0;
  for (std::size_t i = window.first; i < window.end; ++i) {
    sum += std::norm(circle.at(samples[i].frequencyHz) - samples[i].reflection);
  }
  circle.residual = std::sqrt(sum / static_cast<double>(window.size())) / std::abs(circle.diameter);
  if (const std::optional<double> at = secondDipAt(points, noise, std::abs(circle.diameter))) {
    QCircleFit fit = refused(CircleRefusal::secondResonance);
    fit.atHz = *at;
    return fit;
  }
  if (!(circle.residual <= kLargestCircleResidual)) {
    QCircleFit fit = refused(CircleRefusal::notACircle);
    fit.value = circle.residual;
    return fit;
  }
  const double scaled = std::abs(circle.diameter) / std::abs(circle.detuned);
  if (!(scaled < 2.0)) {
    QCircleFit fit = refused(CircleRefusal::noFiniteQ);
    fit.value = scaled;
    return fit;
  }
  circle.coupling = scaled / (2.0 - scaled);
  circle.unloadedQ = circle.loadedQ * (1.0 + circle.coupling);
  QCircleFit fit;
  fit.circle = circle;
  return fit;
}

}  // namespace tunlin::curve
