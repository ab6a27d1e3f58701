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

}  // namespace tunlin::curve
