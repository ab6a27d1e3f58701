#include "curve/controller/move_command.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "curve/command/command_inputs.h"
#include "curve/command/output_file.h"
#include "curve/controller/controller_options.h"
#include "curve/controller/move_runner.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/whole_step.h"
#include "text/character_set.h"

namespace tunlin::curve {
namespace {

// The move's step: the whole step for the frequency, which the curve holds.
MoveRequest requestOf(const CommandLine& line, const ControllerCurve& looked,
                      const StepRange& range) {
  // In kHz unless it carries its unit, as step reads it.
  const TypedFrequency typed = frequencyArgument("move", line.operands[0], NumberRange::positive);
  checkTypedFrequency(looked.curve, typed, line.operands[0], line);
  const double kHz = typed.kHz;
  const std::int64_t step = nearestWholeStep(looked.curve.stepFor(kHz));
  if (!range.holds(step)) {
    throw CurveError("the step " + std::to_string(step) + " for " + quantityText(kHz, "kHz") +
                     " lies outside the curve's steps (" + std::to_string(range.lowest) + " to " +
                     std::to_string(range.highest) + ")");
  }
  return {step, kHz};
}

int dryRun(const ProtocolSettings& settings, MoveRequest request) {
  std::optional<double> from;
  if (settings.atStep) from = static_cast<double>(*settings.atStep);
  const MovePlan plan = planMove(request.step, from, settings.approach, settings.range);
  if (plan.shortfall > 0) writeNote(cutOvershootText(plan));
  std::string lines;
  for (const std::string& sent : linesOfAMove(settings, request)) lines += sent + "\n";
  writeStream(stdout, lines, "standard output");
  return 0;
}

}  // namespace

int runMoveCommand(const CommandLine& line) {
  ControllerOptions options = controllerOptionsOf(line);
  const ControllerCurve looked = controllerCurveOf(line, 1);
  const std::optional<std::string> warning = fitToCurve(options, line, looked);
  const MoveRequest request = requestOf(line, looked, options.protocol.range);
  if (warning) writeNote(*warning);
  if (line.dryRun) return dryRun(options.protocol, request);

  MoveEnd end;
  {
    StopSignals stop;
    BrokenPipeAsError brokenPipe;
    MoveStreams streams;
    streams.statusLine = ::isatty(STDERR_FILENO) == 1;
    if (CharacterSet::ofLocale().isUtf8()) streams.ellipsis = "\u2026";
    std::fflush(stdout);
    std::fflush(stderr);
    end = runMove({*options.target, options.baud, options.protocol, request}, stop, streams);
  }
  if (end.signal != 0) {
    // Ended by the signal, as a shell waiting for it wants to see.
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
    return 128 + end.signal;
  }
  return end.status;
}

}  // namespace tunlin::curve
