#pragma once

#include <string>

namespace tunlin {

class Console;

// The line editor at work: edits a line from the print position until Enter,
// echoing it on the screen, and returns it with the print position on the
// cursor's cell. Ctrl-C breaks the run; the end of a redirected input is
// fault 62.
std::string editLine(Console& console);

}  // namespace tunlin
