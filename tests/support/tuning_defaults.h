#pragma once

#include <cstdint>

#include "tuning/tuning_calculation.h"
#include "tuning/tuning_parameters.h"

namespace tunlin::testing {

// The built-in parameters with pi set, as the dialog receives them.
inline TuningParameters defaultParameters() {
  TuningParameters p;
  p.piValue = computePi();
  loadDefaults(p);
  return p;
}

// The same with the derived fields computed.
inline TuningParameters computedDefaults() {
  TuningParameters p = defaultParameters();
  computeTuning(p);
  return p;
}

// The computed defaults over any range of steps, with one capacitance for
// every step, so that no row can fail.
inline TuningParameters anyRange(std::int16_t stepsMin, std::int16_t stepsHigh,
                                 std::int16_t stepsJump) {
  TuningParameters p = computedDefaults();
  p.stepsMin = stepsMin;
  p.stepsHigh = stepsHigh;
  p.stepsJump = stepsJump;
  p.deltaCPF = 0.0;
  return p;
}

}  // namespace tunlin::testing
