#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "curve/input/touchstone.h"

namespace tunlin::curve::testing {

// A series R, L, C against a 50 ohm reference: resonant at 1/(2 pi sqrt(LC)),
// its own Q omega0 L / R. Computed in long double, so that it is the truth to
// a double.
struct SeriesResonator {
  double ohms = 50.0;
  double henry = 0.0;
  double farad = 0.0;

  // The one of a resonance and a Q at 50 ohms.
  static SeriesResonator at(double resonanceHz, double q, double ohms = 50.0) {
    const long double omega = 2.0L * std::numbers::pi_v<long double> * resonanceHz;
    const long double henry = q * 50.0L / omega;
    return {ohms, static_cast<double>(henry), static_cast<double>(1.0L / (omega * omega * henry))};
  }

  double resonanceHz() const {
    return static_cast<double>(1.0L / (2.0L * std::numbers::pi_v<long double> *
                                       std::sqrt(static_cast<long double>(henry) * farad)));
  }

  std::complex<double> reflectionAt(double hertz) const {
    const long double omega = 2.0L * std::numbers::pi_v<long double> * hertz;
    const std::complex<long double> z(ohms, omega * henry - 1.0L / (omega * farad));
    const std::complex<long double> gamma = (z - 50.0L) / (z + 50.0L);
    return {static_cast<double>(gamma.real()), static_cast<double>(gamma.imag())};
  }

  // Samples at the given frequencies, rising.
  SweepSamples sweep(const std::vector<double>& hertz) const {
    SweepSamples samples;
    for (const double f : hertz) samples.push_back({f, reflectionAt(f)});
    return samples;
  }
};

// `count` frequencies from `low` to `high`, evenly or (with `wobble` of a
// step) unevenly spaced.
inline std::vector<double> frequenciesFrom(double low, double high, int count,
                                           double wobble = 0.0) {
  std::vector<double> hertz;
  const double step = (high - low) / (count - 1);
  for (int i = 0; i < count; ++i) {
    const double shift = i == 0 || i == count - 1 ? 0.0 : wobble * std::sin(i * 1.7);
    hertz.push_back(low + (i + shift) * step);
  }
  return hertz;
}

}  // namespace tunlin::curve::testing
