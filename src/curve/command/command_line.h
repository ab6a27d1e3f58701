#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/step_format.h"
#include "curve/command/usage_error.h"
#include "curve/input/points_file.h"
#include "curve/model/anchor.h"

namespace tunlin::curve {

enum class Command { fit, compare, step, freq, plot, follow, move, sweep, help, version };

// A configuration parameter of the radio, -C KEY=VALUE: a key of printable
// ASCII characters, as Hamlib names them, and any value (Hamlib judges it).
struct ConfSetting {
  std::string key;
  std::string value;
  bool operator==(const ConfSetting&) const = default;
};

// The options of every command, as given; each command takes only its own
// (the parser refuses the others). Names are left as text here where a later
// unit knows their meaning (the model, the unit).
struct CommandLine {
  Command command = Command::help;
  std::vector<std::string> operands;
  std::optional<Command> helpTopic;  // the command whose help is asked for

  std::optional<std::string> model;      // --model
  std::optional<std::string> points;     // --points
  std::optional<std::string> output;     // -o, --output
  std::optional<std::string> unit;       // --unit
  std::optional<double> cmaxPF;          // --cmax
  std::optional<std::int32_t> jump;      // --jump
  bool all = false;                      // --all
  std::optional<std::string> direction;  // --direction up|down
  bool error = false;                    // --error
  std::optional<double> swrLimit;        // --swr, above 1
  std::optional<std::string> sweep;      // --sweep, of plot
  std::optional<std::string> steps;      // --steps MAP.csv, of sweep
  std::optional<StepFormat> format;      // --format, of step and follow
  std::optional<Anchor> anchor;          // --anchor STEP=KHZ, the latest given

  // follow; the radio's options as rigctl spells them
  bool listRigs = false;                    // -l, --list-rigs, --list
  bool listConfiguration = false;           // -L, --show-conf
  std::optional<int> rigModel;              // -m, --rig-model
  std::optional<std::string> rigFile;       // -r, --rig-file
  std::optional<int> serialSpeed;           // -s, --serial-speed, positive
  std::vector<ConfSetting> configuration;   // -C, --set-conf KEY=VALUE, repeatable
  int verbosity = 0;                        // -v, --verbose, counted ("-vvv" is 3)
  std::optional<int> intervalMilliseconds;  // --interval
  std::optional<double> minimumChangeKHz;   // --min-change

  // move, and follow --controller: the stepper's controller
  std::optional<std::string> controller;           // --controller TARGET
  std::optional<std::string> protocol;             // --protocol grbl|line
  std::optional<int> controllerSpeed;              // --controller-speed BAUD
  std::optional<std::string> controllerCommand;    // --command TEXT
  bool home = false;                               // --home
  std::optional<std::int32_t> atStep;              // --at-step N
  std::optional<double> controllerTimeoutSeconds;  // --controller-timeout S
  std::optional<double> moveTimeoutSeconds;        // --move-timeout S
  std::optional<std::string> approach;             // --approach up|down
  std::optional<std::int32_t> overshoot;           // --overshoot N
  bool dryRun = false;                             // --dry-run, of move
  bool print = false;                              // --print, of follow
};

// Which numbers a decimal argument may be.
enum class NumberRange { any, positive, nonNegative };

// A decimal argument in the number form of the points files (digits with at
// most one point, an exponent: "7.074e3"), finite and within the range; a
// UsageError that names `what` otherwise.
double decimalArgument(std::string_view what, std::string_view text, NumberRange range);

// A frequency as typed: in kHz, unless the argument carries its unit after
// the number, in any case and after one blank or none ("7.074MHz",
// "7074 kHz", "7074000hz"). The points' --unit is not the typed one's.
struct TypedFrequency {
  double kHz = 0.0;
  std::optional<FrequencyUnit> unit;  // the one typed with it
};
TypedFrequency frequencyArgument(std::string_view what, std::string_view text, NumberRange range);

// The options `command` takes, each as its spellings ("-o", "--output"):
// what its help and the manual list.
std::vector<std::vector<std::string_view>> optionSpellings(Command command);

// An operating point measured now, "STEP=KHZ": a whole step (of either sign)
// and a positive frequency in kHz; a UsageError that names --anchor
// otherwise. The one reader of it, for every command that takes it.
Anchor anchorArgument(std::string_view text);

// Reads the arguments after the program's name. Options may come before or
// after the operands, as "--name VALUE" or "--name=VALUE", a short one also
// as "-xVALUE" (rigctl's "-m3073"); "--" ends the
// options; "-" is an operand (standard input or output). --help and --version
// are commands of their own, alone or after a command.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

}  // namespace tunlin::curve
