#pragma once

#include <string>
#include <string_view>

#include "curve/command/command_line.h"

namespace tunlin::curve {

// The width every help line keeps within: an 80-column terminal.
inline constexpr std::size_t kHelpWidth = 80;

// The help of `tunlin-curve help` and --help: what the program does, every
// command's usage, where a command's own help is.
std::string helpText();

// One command's help, of `tunlin-curve help COMMAND` and `COMMAND --help`:
// its usage, what it does and its options.
std::string commandHelpText(Command command);

// `text` broken at blanks into lines of at most `width` columns: the first
// goes on from column `indent`, the others are indented by as many blanks;
// each ends in LF. A word longer than a line stands alone on its line.
std::string wrappedText(std::string_view text, std::size_t indent, std::size_t width = kHelpWidth);

}  // namespace tunlin::curve
