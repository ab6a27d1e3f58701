#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "curve/input/touchstone.h"

namespace tunlin::curve::testing {

// A loop as a resonator at a port of 50 ohms: a series R L C (the loop's
// coupling in series) or a parallel one, with its own Q and its coupling
// β = Q0 / Qext, seen through a cable. Its reflection is worked out from the
// circuit's impedance, not from the Q-circle's formula: the truth the fit is
// measured against.
struct LoopSweep {
  enum class Kind { series, parallel };
  Kind kind = Kind::series;
  double resonanceHz = 14.1e6;
  double unloadedQ = 200;
  double coupling = 1;           // β
  double cableMetres = 0;        // of a lossless 50 ohm coaxial cable
  double velocityFactor = 0.66;  // of that cable
  double noise = 0;              // σ in each of Re Γ and Im Γ
  std::uint64_t seed = 1;

  static constexpr double kOhms = 50;

  // The β of a lowest SWR, under-coupled (β below 1) or over-coupled.
  static double couplingOf(double lowestSwr, bool over) { return over ? lowestSwr : 1 / lowestSwr; }

  // Q_L = Q0 / (1 + β).
  double loadedQ() const { return unloadedQ / (1 + coupling); }

  std::complex<double> loopReflection(double hertz) const {
    const long double omega0 = 2.0L * std::numbers::pi_v<long double> * resonanceHz;
    const long double omega = 2.0L * std::numbers::pi_v<long double> * hertz;
    std::complex<long double> z;
    if (kind == Kind::series) {
      // β = Z0 / R, Q0 = ω0 L / R.
      const long double r = kOhms / coupling;
      const long double henry = unloadedQ * r / omega0;
      const long double farad = 1.0L / (omega0 * omega0 * henry);
      z = {r, omega * henry - 1.0L / (omega * farad)};
    } else {
      // β = R / Z0, Q0 = ω0 C R.
      const long double r = coupling * kOhms;
      const long double farad = unloadedQ / (omega0 * r);
      const long double henry = 1.0L / (omega0 * omega0 * farad);
      const std::complex<long double> y(1.0L / r, omega * farad - 1.0L / (omega * henry));
      z = 1.0L / y;
    }
    const std::complex<long double> gamma =
        (z - static_cast<long double>(kOhms)) / (z + static_cast<long double>(kOhms));
    return {static_cast<double>(gamma.real()), static_cast<double>(gamma.imag())};
  }

  // The analyser's reflection: the loop's, delayed there and back by the
  // cable.
  std::complex<double> reflectionAt(double hertz) const {
    constexpr double kLight = 299'792'458.0;
    const double delay = 2 * cableMetres / (velocityFactor * kLight);
    return loopReflection(hertz) * std::polar(1.0, -2 * std::numbers::pi * hertz * delay);
  }

  // `count` samples evenly from `low` to `high` Hz, with the noise.
  SweepSamples sweep(double low, double high, int count) const {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    SweepSamples samples;
    for (int i = 0; i < count; ++i) {
      const double hertz = low + (high - low) * i / (count - 1);
      std::complex<double> gamma = reflectionAt(hertz);
      if (noise > 0) gamma += std::complex<double>(noise * gauss(random), noise * gauss(random));
      samples.push_back({hertz, gamma});
    }
    return samples;
  }

  // `count` samples across f_L (1 ± widths / Q_L).
  SweepSamples sweepAcross(int count, double widths = 3) const {
    const double half = widths * resonanceHz / loadedQ();
    return sweep(resonanceHz - half, resonanceHz + half, count);
  }
};

}  // namespace tunlin::curve::testing
