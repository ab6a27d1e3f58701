#include "app/parameter_dialog.h"

namespace tunlin {

void runParameterDialog(Console&, TuningParameters& parameters) { loadDefaults(parameters); }

}  // namespace tunlin
