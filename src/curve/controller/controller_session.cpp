/*
 * Shared ground for both protocol sessions: it queues an outgoing line and remembers it for
 * messages, records a fault, and renders a step as a command. It also picks the session class from
 * the settings and lists, without any connection, the lines a move would send. That listing takes
 * its set-up lines from the same function as a GRBL session, so the two agree.
 */
#include "curve/controller/controller_session.h"

#include "curve/controller/grbl_session.h"
#include "curve/controller/line_session.h"

namespace tunlin::curve {

StepFormat ProtocolSettings::defaultCommand(ControllerProtocol protocol) {
  return protocol == ControllerProtocol::grbl ? StepFormat::parse("G0 X{step}") : StepFormat();
}

void ControllerSession::sendLine(std::string line) {
  // Appended before the std::move below, which leaves `line` with unspecified content.
  output_ += line;
  output_ += '\n';
  lastSent_ = std::move(line);
}

void ControllerSession::fail(ControllerFault::Kind kind, std::string text) {
  state_ = State::failed;
  fault_ = ControllerFault{kind, std::move(text)};
}

std::string ControllerSession::moveLine(std::int64_t step) const {
  std::string line = settings_.command.line({step, target_ ? target_->kHz : 0.0, std::nullopt});
  line.pop_back();  // its LF
  return line;
}

std::vector<std::string> setupLines(const ProtocolSettings& settings, bool setsPosition) {
  std::vector<std::string> lines;
  if (settings.home) lines.emplace_back(kHomeLine);
  lines.emplace_back("G21 G90");
  // An atStep of 120 gives "G92 X120"; without atStep there is no G92 even if the caller asks for
  // one.
  if (setsPosition && settings.atStep) lines.push_back("G92 X" + std::to_string(*settings.atStep));
  return lines;
}

std::unique_ptr<ControllerSession> makeSession(const ProtocolSettings& settings,
                                               const SessionStart& start) {
  if (settings.protocol == ControllerProtocol::line) {
    return std::make_unique<LineSession>(settings, start);
  }
  return std::make_unique<GrblSession>(settings, start);
}

std::vector<std::string> linesOfAMove(const ProtocolSettings& settings, MoveRequest request) {
  std::vector<std::string> lines;
  if (settings.protocol == ControllerProtocol::grbl) lines = setupLines(settings, true);
  std::optional<double> from;
  if (settings.atStep) from = static_cast<double>(*settings.atStep);
  const MovePlan plan = planMove(request.step, from, settings.approach, settings.range);
  for (const std::int64_t step : plan.steps) {
    std::string line = settings.command.line({step, request.kHz, std::nullopt});
    // The LF goes because callers want bare lines, as in moveLine().
    line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tunlin::curve
