#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "curve/command/command_line.h"
#include "curve/controller/controller_port.h"
#include "curve/controller/controller_session.h"
#include "curve/controller/controller_target.h"
#include "curve/model/curve_analysis.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// The controller as the command line sets it up.
struct ControllerOptions {
  std::optional<ControllerTarget> target;  // none for move --dry-run without --controller
  int baud = kDefaultControllerSpeed;
  // Its approach and range are the curve's: see controllerCurveOf and
  // approachOf.
  ProtocolSettings protocol;
};

// The options of move and follow --controller, checked before anything is
// read: UsageErrors for what does not fit (a speed termios does not know, a
// speed for a network port, --home for a line controller, a --command of
// more than one line, with {error}, or for GRBL with one of its realtime
// characters, which it would act on at once).
ControllerOptions controllerOptionsOf(const CommandLine& line);

// The curve a controller is moved by, as step looks it up (shifted through
// --anchor where given), and the analysis of the points it was made from,
// whose backlash gives the default overshoot; none for a curve file.
struct ControllerCurve {
  LookupCurve curve;
  std::unique_ptr<const CurveAnalysis> analysis;
};
ControllerCurve controllerCurveOf(const CommandLine& line, std::size_t fileOperand);

// The approach asked for: --approach, else --direction's; its overshoot
// --overshoot, else the backlash the points measure, else 0 with the
// warning that says so.
struct ApproachChoice {
  Approach approach;
  std::optional<std::string> warning;
};
ApproachChoice approachOf(const CommandLine& line, const ControllerCurve& curve);

// Sets the protocol's range and approach from the curve; a CurveError for
// an --at-step outside the range. The warning of the approach, if any.
std::optional<std::string> fitToCurve(ControllerOptions& options, const CommandLine& line,
                                      const ControllerCurve& curve);

}  // namespace tunlin::curve
