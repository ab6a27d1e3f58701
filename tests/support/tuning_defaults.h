#pragma once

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

}  // namespace tunlin::testing
