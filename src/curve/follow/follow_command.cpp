#include "curve/follow/follow_command.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "curve/command/command_inputs.h"
#include "curve/command/output_file.h"
#include "curve/follow/follow_loop.h"
#include "curve/follow/follow_runner.h"
#include "curve/follow/hamlib_library.h"
#include "curve/follow/rig_connection.h"
#include "curve/follow/stop_signals.h"
#include "curve/input/curve_error.h"
#include "curve/model/whole_step.h"

namespace tunlin::curve {
namespace {

RigSettings rigSettingsOf(const CommandLine& line) {
  RigSettings settings;
  settings.model = line.rigModel.value_or(kNetRigctlModel);
  settings.port = line.rigFile.value_or("");
  settings.serialSpeed = line.serialSpeed;
  for (const std::string& text : line.configuration) {
    // The command line has checked the form already.
    settings.conf.push_back(*parseConfSetting(text));
  }
  return settings;
}

FollowSettings followSettingsOf(const CommandLine& line) {
  FollowSettings settings;
  if (line.intervalMilliseconds) {
    settings.interval = std::chrono::milliseconds(*line.intervalMilliseconds);
  }
  if (line.minimumChangeKHz) settings.minChangeKHz = *line.minimumChangeKHz;
  return settings;
}

const Hamlib& hamlibOrError() {
  try {
    return loadHamlib();
  } catch (const HamlibMissing& error) {
    throw CurveError(error.what());
  }
}

}  // namespace

int runFollowCommand(const CommandLine& line) {
  const Hamlib& hamlib = hamlibOrError();
  if (line.listRigs) {
    writeStream(stdout, rigModelList(rigModels(hamlib)), "standard output");
    return 0;
  }
  const LookupCurve curve = curveOf(line, 0);
  // The whole curve before the first reading, not where the radio first
  // tunes into a part that turns back.
  curve.checkStepLookups();
  // Before Hamlib can start a thread, so that every thread holds the stop
  // signals back for the poll that waits for them.
  StopSignals stop;
  BrokenPipeAsError brokenPipe;
  std::optional<RigConnection> rig;
  try {
    rig.emplace(hamlib, rigSettingsOf(line));
  } catch (const RigDeviceMissing& error) {
    throw UsageError(error.what());
  } catch (const RigSetupError& error) {
    throw CurveError(error.what());
  }
  const CurveLookup lookup{[&curve](double kHz) -> std::optional<std::int64_t> {
                             if (!curve.covers(kHz)) return std::nullopt;
                             return nearestWholeStep(curve.stepFor(kHz));
                           },
                           curve.lowestFrequency(), curve.highestFrequency()};
  FollowLoop loop(lookup, followSettingsOf(line));
  return runFollow(*rig, loop, stop, {}, line.format.value_or(StepFormat()));
}

}  // namespace tunlin::curve
