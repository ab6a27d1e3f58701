#pragma once

#include <complex>
#include <cstddef>
#include <optional>

#include "curve/input/touchstone.h"

namespace tunlin::curve {

// The fit takes the samples within this many widths (f_L / Q_L) of the
// resonance on each side: a little more than the method's three, so that a
// sweep of three widths a side keeps its end samples where the first fit's
// width is a little off (on 11 samples each one counts).
inline constexpr double kCircleWindowWidths = 3.5;
// The fewest samples in that window it takes: seven parameters, and a few
// samples more than they need.
inline constexpr std::size_t kFewestCircleSamples = 7;
// The largest RMS distance of the samples from the fitted circle, as a share
// of its diameter, that the fit is trusted with.
inline constexpr double kLargestCircleResidual = 0.1;

// The reflection of one resonance, as a loop seen through a cable shows it
// near its resonance:
//   Γ(f) = e^(-j2π(f − f_L)τ) · (a + b / (1 + j·Q_L·t)),  t = f/f_L − f_L/f,
// a circle of diameter |b| that the cable's delay τ turns as f goes by.
struct QCircle {
  std::complex<double> detuned;   // a, the reflection far from the resonance
  std::complex<double> diameter;  // b, from a to the reflection at the resonance
  double loadedQ = 0.0;           // Q_L
  double resonanceHz = 0.0;       // f_L
  double delaySeconds = 0.0;      // τ, the cable's there and back

  // From the circle a lossless line would show: d' = |b| / |a|,
  // β = d' / (2 − d'), Q_0 = Q_L·(1 + β).
  double coupling = 0.0;    // β: 1 critical, above 1 over-coupled
  double unloadedQ = 0.0;   // Q_0, the loop's own
  double residual = 0.0;    // RMS |Γ − the model| over the window, a share of |b|
  std::size_t samples = 0;  // in the window the fit took

  // The model's reflection at a frequency.
  std::complex<double> at(double hertz) const;
};

// Why a sweep gives no Q-circle.
enum class CircleRefusal {
  noDip,            // |Γ| has no dip, or none the fit finds a resonance in
  dipAtEdge,        // the sweep does not reach the half-power point on a side
  tooFewSamples,    // fewer than kFewestCircleSamples in the window
  secondResonance,  // |Γ| dips a second time inside the window
  notACircle,       // the residual is above kLargestCircleResidual
  noFiniteQ,        // d' of 2 or more
};

// The fit's outcome: the circle, or why there is none with what the reason's
// message names.
struct QCircleFit {
  std::optional<QCircle> circle;
  CircleRefusal refusal = CircleRefusal::noDip;
  bool lowSide = false;     // dipAtEdge: the side the sweep stops short at
  std::size_t samples = 0;  // tooFewSamples: in the window
  double atHz = 0.0;        // secondResonance: the second dip's lowest sample
  double value = 0.0;       // notACircle: the residual; noFiniteQ: d'
};

// Fits the Q-circle around the lowest |Γ| of a sweep of at least three
// samples by rising frequency: a weighted linear fractional fit for each of a
// range of delays gives the start, Levenberg-Marquardt on the complex
// residuals refines all seven parameters. A window of more than a few
// thousand samples is taken in bins of neighbours, averaged.
QCircleFit fitQCircle(const SweepSamples& samples);

}  // namespace tunlin::curve
