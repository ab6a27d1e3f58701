#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "numbers/number_reader.h"

namespace tunlin {

class Console;

inline constexpr int kMaxEntryLength = 255;
inline constexpr int kTypeAheadLimit = 16;

// A variable a line entry fills, in its width.
using NumberTarget = std::variant<std::int16_t*, std::int32_t*, double*>;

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

// The line editor of an entry: edits a line from the print position until
// Enter, echoing it on the screen, and returns it with the print position on
// the cursor's cell.
std::string editLine(Console& console);

}  // namespace tunlin
