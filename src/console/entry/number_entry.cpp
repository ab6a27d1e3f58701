#include "console/entry/number_entry.h"

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/entry/edit_loop.h"
#include "console/screen/control_bytes.h"

namespace tunlin {
namespace {

constexpr std::string_view kCorrectIt = "Korrigieren Sie die Eingabe";
constexpr std::uint8_t kLineEnd = control_byte::kCarriageReturn;

}  // namespace

void enterNumbers(Console& console, const EntryRequest& request) {
  ScreenOutput& output = console.screenOutput();
  for (;;) {
    output.putText(request.prompt);
    if (request.questionMark) {
      output.putChar('?');
      output.putChar(' ');
    }
    const std::string line = editLine(console);
    if (request.lineEndAfter) output.putChar(kLineEnd);
    const LineReading reading = readLine(line, request.targets);
    if (reading.accepted) {
      assignValues(request.targets, reading);
      return;
    }
    if (reading.valueFault) {
      output.putChar(kLineEnd);
      output.putText(faultMessage(*reading.valueFault));
    }
    output.putChar(kLineEnd);
    output.putText(kCorrectIt);
    output.putChar(kLineEnd);
  }
}

}  // namespace tunlin
