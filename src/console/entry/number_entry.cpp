#include "console/entry/number_entry.h"

#include <string_view>

#include "console/console.h"
#include "console/entry/edit_loop.h"

namespace tunlin {
namespace {

constexpr std::string_view kCorrectIt = "Korrigieren Sie die Eingabe";

}  // namespace

void enterNumbers(Console& console, const EntryRequest& request) {
  for (;;) {
    console.writeText(request.prompt);
    if (request.questionMark) console.writeText("? ");
    const std::string line = editLine(console);
    if (request.lineEndAfter) console.writeLineEnd();
    const LineReading reading = readLine(line, request.targets);
    if (reading.accepted) {
      assignValues(request.targets, reading);
      return;
    }
    if (reading.valueFault) {
      console.writeLineEnd();
      console.writeText(faultMessage(*reading.valueFault));
    }
    console.writeLineEnd();
    console.writeText(kCorrectIt);
    console.writeLineEnd();
  }
}

}  // namespace tunlin
