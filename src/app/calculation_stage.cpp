#include "app/calculation_stage.h"

#include "app/call_sites.h"
#include "console/console.h"
#include "tuning/tuning_calculation.h"

namespace tunlin {

void computeTuning(Console& console, TuningParameters& parameters) {
  computeTuning(parameters, [&console](TuningStep step) {
    switch (step) {
      case TuningStep::inductance:
        console.setCallSite(call_site::kInductance);
        break;
      case TuningStep::minimumCapacitance:
        console.setCallSite(call_site::kMinimumCapacitance);
        break;
      case TuningStep::capacitancePerStep:
        console.setCallSite(call_site::kCapacitancePerStep);
        break;
    }
  });
}

}  // namespace tunlin
