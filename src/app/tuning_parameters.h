#pragma once

#include <array>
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

inline constexpr int kTableSlots = 1500;
// Rows count from 1; slot 0 is never used.
inline constexpr int kMaxTableRows = kTableSlots - 1;

struct FrequencyTable {
  std::int16_t rowCount = 0;
  std::array<float, kTableSlots> freqColumn{};  // whole kHz
  std::array<float, kTableSlots> stepColumn{};  // step positions
};

// The scale factors as the program holds them: single-precision values of
// the powers of ten, widened to double.
inline constexpr double kPico = static_cast<double>(1e-12F);
inline constexpr double kTera = static_cast<double>(1e12F);
inline constexpr double kMicro = static_cast<double>(1e-6F);
inline constexpr double kPicoMicro = kMicro * kPico;

}  // namespace tunlin
