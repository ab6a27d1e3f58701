#include "curve/command/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "curve/command/nearest_name.h"
#include "curve/model/model_table.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

struct CommandName {
  std::string_view name;
  Command command;
  std::size_t fewestOperands;
  std::size_t mostOperands;
  std::string_view firstOperand;  // what it is, for the message that it is missing
};

constexpr std::array<CommandName, 9> kCommands{{
    {"fit", Command::fit, 1, 1, "points file"},
    {"compare", Command::compare, 1, 1, "points file"},
    {"step", Command::step, 1, 2, "frequency"},
    {"freq", Command::freq, 1, 2, "step"},
    {"plot", Command::plot, 0, 1, ""},
    {"follow", Command::follow, 0, 1, ""},
    {"move", Command::move, 1, 2, "frequency"},
    // None with --steps MAP.csv: checked below.
    {"sweep", Command::sweep, 0, std::numeric_limits<std::size_t>::max(), "sweep file"},
    {"help", Command::help, 0, 1, ""},
}};

enum class Option {
  model,
  points,
  output,
  unit,
  cmax,
  jump,
  all,
  direction,
  error,
  swr,
  sweep,
  steps,
  listRigs,
  rigModel,
  rigFile,
  serialSpeed,
  setConf,
  listConfiguration,
  verbose,
  interval,
  minChange,
  format,
  controller,
  protocol,
  controllerSpeed,
  command,
  home,
  atStep,
  controllerTimeout,
  moveTimeout,
  approach,
  overshoot,
  dryRun,
  print,
  anchor,
};

struct OptionName {
  std::string_view name;
  Option option;
  bool takesValue;
  // The commands that take it.
  std::initializer_list<Command> commands;
};

using enum Command;

// follow's radio options are rigctl's, short and long, but for rigctl's
// --model, which here is the curve's model.
const std::array<OptionName, 44> kOptions{{
    {"--model", Option::model, true, {fit, step, freq, plot, follow, move}},
    {"--points", Option::points, true, {step, freq, plot, follow, move}},
    {"-o", Option::output, true, {fit, plot, sweep}},
    {"--output", Option::output, true, {fit, plot, sweep}},
    {"--unit", Option::unit, true, {fit, compare, step, freq, plot, follow, move}},
    {"--cmax", Option::cmax, true, {fit}},
    {"--jump", Option::jump, true, {fit}},
    {"--all", Option::all, false, {fit, compare}},
    {"--direction", Option::direction, true, {fit, compare, step, freq, plot, follow, move}},
    {"--error", Option::error, false, {step, freq}},
    {"--swr", Option::swr, true, {sweep, plot}},
    {"--sweep", Option::sweep, true, {plot}},
    {"--steps", Option::steps, true, {sweep}},
    {"-l", Option::listRigs, false, {follow}},
    {"--list-rigs", Option::listRigs, false, {follow}},
    {"--list", Option::listRigs, false, {follow}},
    {"-m", Option::rigModel, true, {follow}},
    {"--rig-model", Option::rigModel, true, {follow}},
    {"-r", Option::rigFile, true, {follow}},
    {"--rig-file", Option::rigFile, true, {follow}},
    {"-s", Option::serialSpeed, true, {follow}},
    {"--serial-speed", Option::serialSpeed, true, {follow}},
    {"-C", Option::setConf, true, {follow}},
    {"--set-conf", Option::setConf, true, {follow}},
    {"-L", Option::listConfiguration, false, {follow}},
    {"--show-conf", Option::listConfiguration, false, {follow}},
    {"-v", Option::verbose, false, {follow}},
    {"--verbose", Option::verbose, false, {follow}},
    {"--interval", Option::interval, true, {follow}},
    {"--min-change", Option::minChange, true, {follow}},
    {"--format", Option::format, true, {step, follow}},
    // The controller's, of move and of follow.
    {"--controller", Option::controller, true, {move, follow}},
    {"--protocol", Option::protocol, true, {move, follow}},
    {"--controller-speed", Option::controllerSpeed, true, {move, follow}},
    {"--command", Option::command, true, {move, follow}},
    {"--home", Option::home, false, {move, follow}},
    {"--at-step", Option::atStep, true, {move, follow}},
    {"--controller-timeout", Option::controllerTimeout, true, {move, follow}},
    {"--move-timeout", Option::moveTimeout, true, {move, follow}},
    {"--approach", Option::approach, true, {move, follow}},
    {"--overshoot", Option::overshoot, true, {move, follow}},
    {"--dry-run", Option::dryRun, false, {move}},
    {"--print", Option::print, false, {follow}},
    {"--anchor", Option::anchor, true, {step, freq, plot, follow, move}},
}};

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

template <typename Number>
Number wholeNumber(std::string_view name, std::string_view text, Number lowest, Number highest) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    throw UsageError(std::string(name) + " wants a whole number from " + std::to_string(lowest) +
                     " to " + std::to_string(highest) + ", not " + quoted(text));
  }
  return static_cast<Number>(value);
}

bool withinRange(double value, NumberRange range) {
  return std::isfinite(value) && (range != NumberRange::positive || value > 0.0) &&
         (range != NumberRange::nonNegative || value >= 0.0);
}

bool isWholeNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A number of seconds, within a day; in whole milliseconds later.
double seconds(std::string_view name, std::string_view text) {
  const double value = decimalArgument(name, text, NumberRange::positive);
  if (value > 86'400 || value < 0.001) {
    throw UsageError(std::string(name) + " wants seconds from 0.001 to 86400, not " + quoted(text));
  }
  return value;
}

// An option as given: its name and the value joined to it, if any
// ("--jump=20"; "-m3073" or "-m=3073" for a short one, as getopt and
// rigctl take them).
struct SpelledOption {
  std::string_view name;
  std::optional<std::string_view> value;
};

SpelledOption spelledOption(std::string_view argument) {
  if (!argument.starts_with("--") && argument.size() > 2) {
    std::string_view value = argument.substr(2);
    if (value.starts_with('=')) value.remove_prefix(1);
    return {argument.substr(0, 2), value};
  }
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

bool takes(const OptionName& option, Command command) {
  return std::find(option.commands.begin(), option.commands.end(), command) !=
         option.commands.end();
}

// KEY=VALUE, split at the first '='.
ConfSetting confSettingOf(std::string_view text) {
  const std::size_t equals = text.find('=');
  const std::string_view key = text.substr(0, std::min(equals, text.size()));
  // Printable ASCII, as Hamlib names its keys (some with blanks); Hamlib
  // knows which it has.
  const bool keyOfName =
      std::all_of(key.begin(), key.end(), [](char c) { return c >= ' ' && c <= '~'; });
  if (equals == std::string_view::npos || key.empty() || !keyOfName) {
    throw UsageError("--set-conf wants KEY=VALUE, a key of printable characters, not " +
                     quoted(text));
  }
  return {std::string(key), std::string(text.substr(equals + 1))};
}

void setOption(CommandLine& line, const OptionName& option, std::string_view value) {
  const std::string_view name = option.name;
  switch (option.option) {
    case Option::model:
      if (line.command == Command::follow && isWholeNumber(value)) {
        throw UsageError("--model is the curve's model (" + modelNamesText() +
                         "); the rig model is -m " + std::string(value) + " (--rig-model)");
      }
      line.model = std::string(value);
      break;
    case Option::points:
      line.points = std::string(value);
      break;
    case Option::output:
      line.output = std::string(value);
      break;
    case Option::unit:
      line.unit = std::string(value);
      break;
    case Option::cmax:
      line.cmaxPF = decimalArgument(name, value, NumberRange::positive);
      break;
    case Option::jump:
      line.jump = wholeNumber<std::int32_t>(name, value, 1, 2 * kCurveFileLargestStep);
      break;
    case Option::all:
      line.all = true;
      break;
    case Option::direction:
      line.direction = std::string(value);
      break;
    case Option::error:
      line.error = true;
      break;
    case Option::swr:
      line.swrLimit = decimalArgument(name, value, NumberRange::positive);
      if (!(*line.swrLimit > 1.0))
        throw UsageError("--swr wants a number above 1, not " + quoted(value));
      break;
    case Option::sweep:
      line.sweep = std::string(value);
      break;
    case Option::steps:
      line.steps = std::string(value);
      break;
    case Option::listRigs:
      line.listRigs = true;
      break;
    case Option::rigModel:
      line.rigModel = wholeNumber<int>(name, value, 1, std::numeric_limits<int>::max());
      break;
    case Option::rigFile:
      line.rigFile = std::string(value);
      break;
    case Option::serialSpeed:
      line.serialSpeed = wholeNumber<int>(name, value, 1, std::numeric_limits<int>::max());
      break;
    case Option::setConf:
      line.configuration.push_back(confSettingOf(value));
      break;
    case Option::listConfiguration:
      line.listConfiguration = true;
      break;
    case Option::verbose:
      line.verbosity = std::min(line.verbosity + 1, 99);
      break;
    case Option::interval:
      line.intervalMilliseconds = wholeNumber<int>(name, value, 1, 3'600'000);
      break;
    case Option::minChange:
      line.minimumChangeKHz = frequencyArgument(name, value, NumberRange::nonNegative).kHz;
      break;
    case Option::format:
      line.format = StepFormat::parse(value);
      break;
    case Option::controller:
      line.controller = std::string(value);
      break;
    case Option::protocol:
      if (value != "grbl" && value != "line") {
        throw UsageError("--protocol wants grbl or line, not " + quoted(value));
      }
      line.protocol = std::string(value);
      break;
    case Option::controllerSpeed:
      line.controllerSpeed = wholeNumber<int>(name, value, 1, std::numeric_limits<int>::max());
      break;
    case Option::command:
      line.controllerCommand = std::string(value);
      break;
    case Option::home:
      line.home = true;
      break;
    case Option::atStep:
      line.atStep =
          wholeNumber<std::int32_t>(name, value, -kCurveFileLargestStep, kCurveFileLargestStep);
      break;
    case Option::controllerTimeout:
      line.controllerTimeoutSeconds = seconds(name, value);
      break;
    case Option::moveTimeout:
      line.moveTimeoutSeconds = seconds(name, value);
      break;
    case Option::approach:
      line.approach = std::string(value);
      break;
    case Option::overshoot:
      line.overshoot = wholeNumber<std::int32_t>(name, value, 0, 2 * kCurveFileLargestStep);
      break;
    case Option::dryRun:
      line.dryRun = true;
      break;
    case Option::print:
      line.print = true;
      break;
    case Option::anchor:
      line.anchor = anchorArgument(value);
      break;
  }
}

// The options that mean something only with --controller.
constexpr std::array<std::string_view, 11> kControllerOptions{
    "--protocol", "--controller-speed",   "--command",      "--home",     "--at-step",
    "--print",    "--controller-timeout", "--move-timeout", "--approach", "--overshoot",
    "--dry-run"};

// Whether a controller option was given, and which.
std::optional<std::string_view> controllerOptionGiven(const CommandLine& line) {
  const std::array<bool, 11> given{line.protocol.has_value(),
                                   line.controllerSpeed.has_value(),
                                   line.controllerCommand.has_value(),
                                   line.home,
                                   line.atStep.has_value(),
                                   line.print,
                                   line.controllerTimeoutSeconds.has_value(),
                                   line.moveTimeoutSeconds.has_value(),
                                   line.approach.has_value(),
                                   line.overshoot.has_value(),
                                   line.dryRun};
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i]) return kControllerOptions[i];
  }
  return std::nullopt;
}

const CommandName* commandNamed(std::string_view name) {
  for (const CommandName& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string_view nameOf(Command command) {
  for (const CommandName& entry : kCommands) {
    if (entry.command == command) return entry.name;
  }
  return "";
}

// "fit, compare, ... and help"
std::string commandList() {
  std::string list;
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (i > 0) list += i + 1 == kCommands.size() ? " and " : ", ";
    list += kCommands[i].name;
  }
  return list;
}

// "; did you mean 'fit'?", or the commands where none is near.
std::string unknownCommandHint(std::string_view typed) {
  std::vector<std::string_view> names;
  for (const CommandName& command : kCommands) names.push_back(command.name);
  if (const std::optional<std::string_view> near = nearestName(typed, names)) {
    return "; did you mean " + quoted(*near) + "?";
  }
  return "; the commands are " + commandList();
}

// "; did you mean '--model'?" for an option of the command near the one
// typed; nothing where none is.
std::string nearestOptionHint(std::string_view typed, Command command) {
  std::vector<std::string_view> names;
  for (const OptionName& option : kOptions) {
    if (takes(option, command)) names.push_back(option.name);
  }
  const std::optional<std::string_view> near = nearestName(typed, names);
  return near ? "; did you mean " + quoted(*near) + "?" : "";
}

// A negative number as the first operand of step and freq is no option.
bool isNegativeNumber(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(argument[1])) != 0 || argument[1] == '.');
}

bool isOperand(std::string_view argument, const CommandLine& line) {
  if (argument == "-" || !argument.starts_with('-')) return true;
  const bool takesNumber = line.command == Command::step || line.command == Command::freq;
  // A sweep's step may be negative: "-5=loop.s1p".
  if (line.command == Command::sweep) return isNegativeNumber(argument);
  return takesNumber && line.operands.empty() && isNegativeNumber(argument);
}

}  // namespace

double decimalArgument(std::string_view what, std::string_view text, NumberRange range) {
  const std::optional<double> value = plainNumber(text);
  if (!value || !withinRange(*value, range)) {
    const char* kind = range == NumberRange::positive      ? "a positive number"
                       : range == NumberRange::nonNegative ? "a non-negative number"
                                                           : "a number";
    throw UsageError(std::string(what) + " wants " + kind + ", not " + quoted(text));
  }
  return *value;
}

TypedFrequency frequencyArgument(std::string_view what, std::string_view text, NumberRange range) {
  std::string_view number = text;
  std::optional<FrequencyUnit> unit;
  // The longer names first: "hz" ends both others.
  for (const FrequencyUnit candidate :
       {FrequencyUnit::megaHertz, FrequencyUnit::kiloHertz, FrequencyUnit::hertz}) {
    const std::size_t length = frequencyUnitName(candidate).size();
    if (text.size() > length &&
        frequencyUnitNamed(text.substr(text.size() - length)) == candidate) {
      unit = candidate;
      number = text.substr(0, text.size() - length);
      if (number.ends_with(' ')) number.remove_suffix(1);
      break;
    }
  }
  const std::optional<double> value = plainNumber(number);
  if (!value || !withinRange(inKiloHertz(*value, unit.value_or(FrequencyUnit::kiloHertz)), range)) {
    const char* kind = range == NumberRange::positive      ? "a positive frequency"
                       : range == NumberRange::nonNegative ? "a frequency of 0 or more"
                                                           : "a frequency";
    throw UsageError(std::string(what) + " wants " + kind +
                     " in kHz, or with its unit after it (7.074MHz), not " + quoted(text));
  }
  return {inKiloHertz(*value, unit.value_or(FrequencyUnit::kiloHertz)), unit};
}

std::vector<std::vector<std::string_view>> optionSpellings(Command command) {
  std::vector<std::vector<std::string_view>> spellings;
  std::vector<Option> seen;
  for (const OptionName& option : kOptions) {
    if (!takes(option, command)) continue;
    const auto at = std::find(seen.begin(), seen.end(), option.option);
    if (at == seen.end()) {
      seen.push_back(option.option);
      spellings.push_back({option.name});
    } else {
      spellings[static_cast<std::size_t>(at - seen.begin())].push_back(option.name);
    }
  }
  return spellings;
}

Anchor anchorArgument(std::string_view text) {
  const std::size_t equals = text.find('=');
  const std::string_view stepText = text.substr(0, equals);
  if (equals == std::string_view::npos || stepText.empty()) {
    throw UsageError("--anchor wants STEP=KHZ, a step and the frequency measured there, not " +
                     quoted(text));
  }
  Anchor anchor;
  const bool negative = stepText.front() == '-';
  const std::string_view digits = negative ? stepText.substr(1) : stepText;
  if (!isWholeNumber(digits)) {
    throw UsageError("--anchor wants a whole step before its =, not " + quoted(stepText));
  }
  anchor.step = decimalArgument("--anchor's step", stepText, NumberRange::any);
  anchor.kHz =
      decimalArgument("--anchor's frequency", text.substr(equals + 1), NumberRange::positive);
  return anchor;
}

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  if (arguments.empty()) throw UsageError("no command given; the commands are " + commandList());
  const std::string_view first = arguments.front();
  if (first == "--help" || first == "-h") {
    line.command = Command::help;
    return line;
  }
  if (first == "--version") {
    line.command = Command::version;
    return line;
  }
  const CommandName* command = commandNamed(first);
  if (command == nullptr)
    throw UsageError("unknown command " + quoted(first) + unknownCommandHint(first));
  line.command = command->command;

  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || isOperand(argument, line)) {
      line.operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      if (line.command != Command::help) line.helpTopic = line.command;
      line.command = Command::help;
      return line;
    }
    if (argument == "--version") {
      line.command = Command::version;
      return line;
    }
    const SpelledOption spelled = spelledOption(argument);
    const std::string_view name = spelled.name;
    const std::optional<std::string_view> joinedValue = spelled.value;
    const auto option = std::find_if(kOptions.begin(), kOptions.end(),
                                     [name](const OptionName& o) { return o.name == name; });
    if (option == kOptions.end()) {
      throw UsageError("unknown option " + quoted(name) + nearestOptionHint(name, line.command));
    }
    if (!takes(*option, line.command)) {
      // A real option of another command: no slip to guess at.
      throw UsageError(std::string(name) + " is no option of " + std::string(nameOf(line.command)));
    }
    // rigctl's "-vvvvv": each v one level more.
    if (option->option == Option::verbose && name == "-v" && joinedValue &&
        joinedValue->find_first_not_of('v') == std::string_view::npos) {
      line.verbosity += 1 + static_cast<int>(std::min<std::size_t>(joinedValue->size(), 99));
      line.verbosity = std::min(line.verbosity, 99);
      continue;
    }
    std::string_view value;
    if (option->takesValue) {
      if (joinedValue) {
        value = *joinedValue;
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        throw UsageError(std::string(nameOf(line.command)) + ": " + std::string(name) +
                             " is given without its value; usage:",
                         nameOf(line.command));
      }
    } else if (joinedValue) {
      throw UsageError(std::string(name) + " takes no value");
    }
    setOption(line, *option, value);
  }

  if (line.operands.size() < command->fewestOperands && !line.listRigs && !line.listConfiguration) {
    throw UsageError(std::string(command->name) + ": no " + std::string(command->firstOperand) +
                         " given; usage:",
                     command->name);
  }
  if (line.operands.size() > command->mostOperands) {
    throw UsageError(std::string(command->name) + ": one operand too many, " +
                         quoted(line.operands[command->mostOperands]) + "; usage:",
                     command->name);
  }
  if (line.command == Command::help && !line.operands.empty()) {
    const CommandName* topic = commandNamed(line.operands.front());
    if (topic == nullptr) {
      throw UsageError("help knows no command " + quoted(line.operands.front()) +
                       unknownCommandHint(line.operands.front()));
    }
    // help's own help is the whole.
    if (topic->command != Command::help) line.helpTopic = topic->command;
  }
  const bool looksUp = line.command == Command::step || line.command == Command::freq ||
                       line.command == Command::follow || line.command == Command::move;
  const bool fileGiven = line.operands.size() == command->mostOperands && looksUp;
  if (fileGiven && line.points) {
    throw UsageError(std::string(command->name) + " takes a curve file or --points, not both");
  }
  if (line.direction && !line.points && (looksUp || line.command == Command::plot)) {
    throw UsageError("--direction needs --points: a curve file has no directions");
  }
  if (line.model && !line.points && (looksUp || line.command == Command::plot)) {
    throw UsageError("--model needs --points: a curve file is interpolated between its rows");
  }
  if (line.command == Command::move && !line.controller && !line.dryRun) {
    throw UsageError("move wants --controller TARGET (or --dry-run)");
  }
  if (line.command == Command::follow && !line.controller) {
    if (const std::optional<std::string_view> option = controllerOptionGiven(line)) {
      throw UsageError(std::string(*option) + " needs --controller TARGET");
    }
  }
  if (line.command == Command::plot && line.sweep &&
      (!line.operands.empty() || line.points || line.anchor)) {
    throw UsageError(
        "plot --sweep draws the sweep alone, without a curve file, --points or --anchor");
  }
  if (line.command == Command::sweep && line.operands.empty() && !line.steps) {
    throw UsageError("sweep: no sweep file given, nor --steps MAP.csv; usage:", "sweep");
  }
  if (line.command == Command::plot && line.swrLimit && !line.sweep) {
    throw UsageError("--swr needs --sweep: it bounds the band of a sweep");
  }
  if (line.command == Command::plot && !line.output) {
    throw UsageError("plot: no picture file given (-o OUT.svg); usage:", "plot");
  }
  if (line.format && line.format->shows(StepField::error) && !line.error) {
    throw UsageError(line.command == Command::follow
                         ? "--format's {error} needs --error, which follow does not take"
                         : "--format's {error} needs --error");
  }
  return line;
}

}  // namespace tunlin::curve
