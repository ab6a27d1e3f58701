#include "app/tuning_parameters.h"

namespace tunlin {

void loadDefaults(TuningParameters& parameters) {
  parameters.stepsMin = 0;
  parameters.stepsHigh = 545;
  parameters.stepsJump = 50;
  parameters.freqLowKHz = 3304;
  parameters.freqHighKHz = 6083;
  parameters.cmaxPF = 120.0;
}

}  // namespace tunlin
