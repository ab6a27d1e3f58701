#pragma once

#include <string>
#include <vector>

#include "console/entry/entry_parsing.h"

namespace tunlin {

class Console;

struct EntryRequest {
  std::string prompt;
  bool questionMark = true;
  bool lineEndAfter = false;
  std::vector<NumberTarget> targets;
};

// Edits a line until Enter and reads it into the targets; asks again until
// the line reads. Ctrl-C breaks the run; the end of a redirected input is
// fault 62.
void enterNumbers(Console& console, const EntryRequest& request);

}  // namespace tunlin
