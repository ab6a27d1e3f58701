#pragma once

#include "app/help_file.h"

namespace tunlin {

class Console;

// Pages through the help file with a status line on row 25, a page as
// HelpPage ends it; returns to the dialog on Z (or Enter at the end of the
// text), ends the run on Q. The help file is found as openHelpFile says.
void showHelp(Console& console);

}  // namespace tunlin
