#include "curve/follow/follow_command.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "curve/command/command_inputs.h"
#include "curve/command/output_file.h"
#include "curve/command/stop_signals.h"
#include "curve/controller/controller_follower.h"
#include "curve/controller/controller_options.h"
#include "curve/follow/follow_loop.h"
#include "curve/follow/follow_runner.h"
#include "curve/follow/hamlib_library.h"
#include "curve/follow/rig_connection.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/whole_step.h"

namespace tunlin::curve {
namespace {

RigSettings rigSettingsOf(const CommandLine& line) {
  RigSettings settings;
  settings.model = line.rigModel.value_or(kNetRigctlModel);
  settings.port = line.rigFile.value_or("");
  settings.serialSpeed = line.serialSpeed;
  settings.conf = line.configuration;
  settings.debugLevel = line.verbosity;
  return settings;
}

// Hamlib's dummy radio answers, but nothing can tune it from outside: a
// first try of follow with it would show one frequency for ever. The
// commands are quoted, so that no line break parts them.
constexpr std::string_view kDummyRadioNotes[] = {
    "rig model 1 is Hamlib's dummy radio: it sits at 145 MHz, and its frequency cannot be "
    "changed from outside",
    "to try follow, start a dummy rigctld with 'rigctld -m 1', follow it with -m 2 (the "
    "default) and tune it with 'rigctl -m 2 F 7074000'"};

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
  if (line.listConfiguration) {
    std::string keys;
    try {
      for (const std::string& key : configurationKeys(hamlib, rigSettingsOf(line).model)) {
        keys += key + '\n';
      }
    } catch (const RigSetupError& error) {
      throw CurveError(error.what());
    }
    writeStream(stdout, keys, "standard output");
    return 0;
  }
  // A controller's options are checked before anything is read.
  std::optional<ControllerOptions> controllerOptions;
  if (line.controller) controllerOptions = controllerOptionsOf(line);
  const ControllerCurve looked = controllerCurveOf(line, 0);
  const LookupCurve& curve = looked.curve;
  // The whole curve before the first reading, not where the radio first
  // tunes into a part that turns back.
  curve.checkStepLookups();
  if (controllerOptions) {
    if (const std::optional<std::string> warning = fitToCurve(*controllerOptions, line, looked)) {
      writeNote(*warning);
    }
  }
  // Before Hamlib can start a thread, so that every thread holds the stop
  // signals back for the poll that waits for them.
  StopSignals stop;
  BrokenPipeAsError brokenPipe;
  std::optional<RigConnection> rig;
  try {
    rig.emplace(hamlib, rigSettingsOf(line), &stop);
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
  if (line.rigModel == kDummyRigModel) {
    for (const std::string_view note : kDummyRadioNotes) writeNote(note);
  }
  // The steps go to the controller, and to standard output with --print.
  std::optional<ControllerFollower> controller;
  FollowStreams streams;
  if (controllerOptions) {
    controller.emplace(std::move(*controllerOptions), ControllerClock::now());
    if (!line.print) streams.steps = -1;
  }
  return runFollow(*rig, loop, stop, streams, line.format.value_or(StepFormat()),
                   controller ? &*controller : nullptr);
}

}  // namespace tunlin::curve
