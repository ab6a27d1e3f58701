#pragma once

#include <string>
#include <string_view>

#include "curve/command/command_line.h"

namespace tunlin::curve {

// The help of `tunlin-curve help` and --help: what the program does, every
// command's usage, where a command's own help is.
std::string helpText();

// One command's help, of `tunlin-curve help COMMAND` and `COMMAND --help`:
// its usage, what it does and its options.
std::string commandHelpText(Command command);

// The usage of the command named `name`, each form on lines of its own
// indented two blanks, as the help lists them; empty for no such command.
std::string usageText(std::string_view name);

}  // namespace tunlin::curve
