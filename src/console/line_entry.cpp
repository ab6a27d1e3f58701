#include "console/line_entry.h"

#include "console/console.h"

namespace tunlin {

// Placeholder until the line editor lands: takes keys up to Enter.
void enterNumbers(Console& console, const EntryRequest&) {
  while (!console.waitForKey().is(13)) {
  }
}

}  // namespace tunlin
