// Arbitrary bytes as the arguments of tunlin-curve, split at NUL bytes as
// the kernel splits them. Only a UsageError may come out, and an accepted
// line must keep the promises the commands rely on; so must the
// controller's options made of it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/command_line.h"
#include "curve/controller/controller_options.h"
#include "support/fuzz_require.h"

namespace {

using tunlin::testing::require;

using namespace tunlin::curve;

void checkAccepted(const CommandLine& line) {
  switch (line.command) {
    case Command::fit:
    case Command::compare:
      require(line.operands.size() == 1);
      break;
    case Command::step:
    case Command::freq:
      require(!line.operands.empty() && line.operands.size() <= 2);
      require(!(line.operands.size() == 2 && line.points));
      // The operand as the command reads it: a frequency with or without
      // its unit, or a step.
      try {
        if (line.command == Command::step) {
          const TypedFrequency typed =
              frequencyArgument("step", line.operands[0], NumberRange::positive);
          require(typed.kHz > 0 && std::isfinite(typed.kHz));
        } else {
          require(std::isfinite(decimalArgument("freq", line.operands[0], NumberRange::any)));
        }
      } catch (const UsageError&) {
      }
      break;
    case Command::plot:
      require(line.operands.size() <= 1 && line.output.has_value());
      require(!line.sweep || (line.operands.empty() && !line.points));
      require(!line.swrLimit || line.sweep);
      break;
    case Command::sweep:
      require(!line.operands.empty());
      break;
    case Command::follow:
      require(line.operands.size() <= 1);
      // Split once, checked: a key of printable characters, no '='.
      for (const ConfSetting& setting : line.configuration) {
        require(!setting.key.empty());
        for (const char c : setting.key) require(c >= ' ' && c <= '~' && c != '=');
      }
      require(line.verbosity >= 0 && line.verbosity <= 99);
      break;
    case Command::move:
      require(!line.operands.empty() && line.operands.size() <= 2);
      require(!(line.operands.size() == 2 && line.points));
      require(line.controller || line.dryRun);
      break;
    case Command::help:
    case Command::version:
      break;
  }
  if (line.jump) require(*line.jump >= 1);
  if (line.cmaxPF) require(*line.cmaxPF > 0);
  if (line.intervalMilliseconds) require(*line.intervalMilliseconds >= 1);
  if (line.minimumChangeKHz) {
    require(*line.minimumChangeKHz >= 0 && std::isfinite(*line.minimumChangeKHz));
  }
  if (line.swrLimit) require(*line.swrLimit > 1);
  // Help asked for after the options answers with the help alone, whatever
  // they were.
  if (line.format && line.command != Command::help) {
    // One line of the format's own text and the figures, whatever it holds.
    const std::string shown = line.format->line({-12, 7074.5, 3.2});
    require(shown.ends_with('\n'));
    require(!line.format->shows(StepField::error) || line.error);
  }
  if (line.helpTopic) require(line.command == Command::help && *line.helpTopic != Command::help);
  if (line.command == Command::move || (line.command == Command::follow && line.controller)) {
    try {
      const ControllerOptions options = controllerOptionsOf(line);
      require(isSerialSpeed(options.baud));
      require(options.protocol.answerTimeout.count() > 0 &&
              options.protocol.moveTimeout.count() > 0);
      require(!options.protocol.home || options.protocol.protocol == ControllerProtocol::grbl);
      // The command's line is one line.
      const std::string sent = options.protocol.command.line({-12, 7074.5, {}});
      require(sent.find('\n') == sent.size() - 1);
    } catch (const UsageError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> arguments;
  std::size_t start = 0;
  while (start <= bytes.size() && !bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    arguments.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  try {
    checkAccepted(parseCommandLine(arguments));
  } catch (const UsageError&) {
  }
  return 0;
}
