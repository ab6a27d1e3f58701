#pragma once

#include <string_view>

namespace tunlin {

class Console;

inline constexpr std::string_view kHelpFileName = "varcos.txt";

// Pages through the help file with a status line on row 25, a page as
// HelpPage ends it; returns to the dialog on Z (or Enter at the end of the
// text), ends the run on Q. A missing help file is created empty.
void showHelp(Console& console);

}  // namespace tunlin
