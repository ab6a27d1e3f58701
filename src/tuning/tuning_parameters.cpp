#include "tuning/tuning_parameters.h"

#include <cmath>

#include "numbers/checked_arithmetic.h"

namespace tunlin {

void loadDefaults(TuningParameters& parameters) {
  parameters.stepsMin = 0;
  parameters.stepsHigh = 545;
  parameters.stepsJump = 50;
  parameters.freqLowKHz = 3304;
  parameters.freqHighKHz = 6083;
  parameters.cmaxPF = 120.0;
}

double computePi() {
  return storeDouble(Extended(4.0L) * Extended(std::atan(1.0L)));
}

}  // namespace tunlin
