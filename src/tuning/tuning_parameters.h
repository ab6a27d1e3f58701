#pragma once

#include <cstdint>

namespace tunlin {

// The parameters of the run: six the user sets, three the calculation
// derives (0 until it has run).
struct TuningParameters {
  double piValue = 0.0;
  std::int16_t stepsMin = 0;
  std::int16_t stepsHigh = 0;
  std::int16_t stepsJump = 0;
  std::int32_t freqLowKHz = 0;
  std::int32_t freqHighKHz = 0;
  double cmaxPF = 0.0;
  double cminPF = 0.0;
  double deltaCPF = 0.0;
  double inductance = 0.0;  // henry
};

// Sets the six input fields to the built-in values; pi, the derived fields
// and the table stay as they are.
void loadDefaults(TuningParameters& parameters);

// Pi as every formula uses it: 4 arctan(1) in extended precision, stored as a
// double (3.141592653589793).
double computePi();

// The scale factors as the program holds them: single-precision values of
// the powers of ten, widened to double.
inline constexpr double kPico = static_cast<double>(1e-12F);
inline constexpr double kTera = static_cast<double>(1e12F);
inline constexpr double kMicro = static_cast<double>(1e-6F);
inline constexpr double kPicoMicro = kMicro * kPico;

}  // namespace tunlin
