/*
 * Turns the command line into the controller's settings in two stages. controllerOptionsOf checks
 * the switches against each other and needs no curve. controllerCurveOf then makes the curve, and
 * fitToCurve takes the range and the approach from it, so the protocol settings are complete only
 * after fitToCurve. A null analysis in the curve tells approachOf that there are no measured
 * points to take an overshoot from.
 */
#include "curve/controller/controller_options.h"

#include <cmath>

#include "curve/command/command_inputs.h"
#include "curve/command/usage_error.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/backlash.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

// Rounds up, so that a tiny positive time does not become 0: 0.0004 s gives 1 ms, and 1.2345 s
// gives 1235 ms.
std::chrono::milliseconds millisecondsOf(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
}

// GRBL acts on these wherever they come, outside any line.
bool isRealtimeForGrbl(char c) {
  // Through unsigned char, as a plain char may be signed and bytes from 0x80 up would then compare
  // as negative. Control characters count too, so a tab is refused, and so is non-ASCII text in
  // UTF-8.
  const auto byte = static_cast<unsigned char>(c);
  return c == '?' || c == '!' || c == '~' || byte >= 0x80 || byte < 0x20;
}

StepFormat commandOf(const CommandLine& line, ControllerProtocol protocol) {
  if (!line.controllerCommand) return ProtocolSettings::defaultCommand(protocol);
  const std::string& text = *line.controllerCommand;
  // Holds for both protocols: a line end inside the text would split one move into several lines.
  if (text.find_first_of("\r\n") != std::string::npos) {
    throw UsageError("--command is one line: it holds no line end");
  }
  if (protocol == ControllerProtocol::grbl) {
    for (const char c : text) {
      if (isRealtimeForGrbl(c)) {
        throw UsageError("--command holds " + quotedText(std::string(1, c)) +
                         ", which GRBL takes as a command of its own, not as part of the line");
      }
    }
  }
  StepFormat format = StepFormat::parse(text, "--command");
  if (format.shows(StepField::error)) {
    throw UsageError("--command's fields are {step} and {khz}: a controller gets no {error}");
  }
  return format;
}

}  // namespace

ControllerOptions controllerOptionsOf(const CommandLine& line) {
  ControllerOptions options;
  // Every value but "line" selects GRBL here.
  const ControllerProtocol protocol =
      line.protocol == "line" ? ControllerProtocol::line : ControllerProtocol::grbl;
  if (line.controller) options.target = controllerTargetOf(*line.controller);
  if (line.controllerSpeed) {
    // Without a target the speed is still checked against the table below, as its kind is not
    // known.
    if (options.target && options.target->kind == ControllerTarget::Kind::network) {
      throw UsageError("--controller-speed is for a serial port, not HOST:PORT");
    }
    if (!isSerialSpeed(*line.controllerSpeed)) {
      throw UsageError(
          "--controller-speed wants a speed a serial port runs at (9600, 19200, "
          "38400, 57600, 115200, 230400, ...), not '" +
          std::to_string(*line.controllerSpeed) + "'");
    }
    options.baud = *line.controllerSpeed;
  }
  if (line.home && protocol == ControllerProtocol::line) {
    throw UsageError("--home needs --protocol grbl: a line controller has no homing to ask for");
  }
  ProtocolSettings& settings = options.protocol;
  settings.protocol = protocol;
  settings.command = commandOf(line, protocol);
  // A timeout that is not given leaves the default of ProtocolSettings in place.
  if (line.controllerTimeoutSeconds) {
    settings.answerTimeout = millisecondsOf(*line.controllerTimeoutSeconds);
  }
  if (line.moveTimeoutSeconds) settings.moveTimeout = millisecondsOf(*line.moveTimeoutSeconds);
  settings.home = line.home;
  settings.atStep = line.atStep;
  if (line.approach && !travelNamed(*line.approach)) {
    throw UsageError("--approach wants up or down, not '" + *line.approach + "'");
  }
  // --direction is enough because approachOf falls back to it when --approach is missing.
  if (line.overshoot && !line.approach && !line.direction) {
    throw UsageError("--overshoot needs --approach up|down (or --direction)");
  }
  return options;
}

ControllerCurve controllerCurveOf(const CommandLine& line, std::size_t fileOperand) {
  if (!line.points) return {curveOf(line, fileOperand), nullptr};
  auto analysis =
      std::make_unique<const CurveAnalysis>(measuredPointsOf(line, *line.points), modelOf(line));
  LookupCurve curve = analysis->lookupCurve();
  // Only the curve is shifted; the analysis, and with it the backlash, stays as measured.
  if (line.anchor) curve = anchoredCurve(curve, *line.anchor);
  return {std::move(curve), std::move(analysis)};
}

ApproachChoice approachOf(const CommandLine& line, const ControllerCurve& curve) {
  const std::optional<Travel> travel =
      line.approach ? travelNamed(*line.approach) : directionOf(line);
  // Without a travel there is nothing to overshoot for, so no warning is given either.
  if (!travel) return {};
  // An overshoot given by the user wins over the measured backlash.
  if (line.overshoot) return {{travel, *line.overshoot}, std::nullopt};
  if (curve.analysis) {
    if (const std::optional<Backlash>& backlash = curve.analysis->backlash()) {
      return {{travel, overshootFor(*backlash)}, std::nullopt};
    }
    return {{travel, 0},
            "the points measure no backlash (that needs points taken both ways): the "
            "overshoot is 0; --overshoot N sets it"};
  }
  return {{travel, 0},
          "a curve file measures no backlash: the overshoot is 0; --overshoot N sets it"};
}

std::optional<std::string> fitToCurve(ControllerOptions& options, const CommandLine& line,
                                      const ControllerCurve& curve) {
  ProtocolSettings& settings = options.protocol;
  // Rounded inward, so that each whole step in the range lies on the curve: 100.4 to 200.6 gives
  // 101 to 200. A curve with no whole step, such as 5.2 to 5.8, gives 6 to 5, a range that holds
  // nothing.
  settings.range = {static_cast<std::int64_t>(std::ceil(curve.curve.lowestStep())),
                    static_cast<std::int64_t>(std::floor(curve.curve.highestStep()))};
  // Can be checked only now, after the range has been set from the curve.
  if (settings.atStep && !settings.range.holds(*settings.atStep)) {
    throw CurveError("--at-step " + std::to_string(*settings.atStep) +
                     " lies outside the curve's steps (" + std::to_string(settings.range.lowest) +
                     " to " + std::to_string(settings.range.highest) + ")");
  }
  ApproachChoice approach = approachOf(line, curve);
  settings.approach = approach.approach;
  return approach.warning;
}

}  // namespace tunlin::curve
