#include "app/run_sequence.h"

#include "app/calculation_stage.h"
#include "app/call_sites.h"
#include "app/curve_file_stage.h"
#include "app/parameter_dialog.h"
#include "app/summary_screen.h"
#include "app/table_listing.h"
#include "console/console.h"

namespace tunlin {
namespace {

// The stages in their order; the run always ends by RunEnded.
[[noreturn]] void runStages(Console& console, TuningParameters& parameters, FrequencyTable& table) {
  console.setCallSite(call_site::kPi);
  parameters.piValue = computePi();
  loadDefaults(parameters);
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
  const RunEnded ended = console.finishRun(end, call_site::kRunEnd);
  return RunResult{ended, exitStatusOf(ended)};
}

}  // namespace tunlin
