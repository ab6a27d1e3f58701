#include "app/run_sequence.h"

#include <cmath>

#include "app/call_sites.h"
#include "app/curve_file.h"
#include "app/frequency_table.h"
#include "app/parameter_dialog.h"
#include "app/summary_screen.h"
#include "app/tuning_calculation.h"
#include "console/checked_arithmetic.h"
#include "console/console.h"

namespace tunlin {
namespace {

// The stages in their order; the run always ends by RunEnded.
[[noreturn]] void runStages(Console& console, TuningParameters& parameters, FrequencyTable& table) {
  console.setCallSite(call_site::kPi);
  parameters.piValue = storeDouble(Extended(4.0L) * Extended(std::atan(1.0L)));
  runParameterDialog(console, parameters);
  computeTuning(console, parameters);
  showSummary(console, parameters);
  buildFrequencyTable(console, parameters, table);
  writeCurveFile(console, parameters, table);
  endRun();
}

}  // namespace

RunResult runSequence(Console& console) {
  TuningParameters parameters;
  FrequencyTable table;
  RunEnded end;
  try {
    runStages(console, parameters, table);
  } catch (const RunEnded& ended) {
    end = ended;
  }
  const int exitStatus = console.finishRun(end, call_site::kRunEnd);
  return RunResult{end, exitStatus};
}

}  // namespace tunlin
