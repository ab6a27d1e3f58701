#include "app/parameter_dialog.h"

#include <string>

#include "app/call_sites.h"
#include "app/help_viewer.h"
#include "app/title_lines.h"
#include "console/console.h"
#include "console/entry/number_entry.h"
#include "numbers/value_text.h"

namespace tunlin {
namespace {

void startScreen(Console& console) {
  console.screen().clearScreen();
  printTitleLine(console);
  printRuleLine(console);
}

// One row of the entry pass: label, present value and unit, then the typed
// line, with the line end after it.
void enterParameter(Console& console, std::string row, NumberTarget target) {
  console.printText(row, ItemSeparator::none);
  enterNumbers(console, EntryRequest{"", true, false, {target}});
  console.printText("", ItemSeparator::lineEnd);
}

void editParameters(Console& console, TuningParameters& p) {
  console.setCallSite(call_site::kDialogEntry);
  enterParameter(console, "Steps min Was:" + formatInteger16(p.stepsMin), &p.stepsMin);
  enterParameter(console, "Freq Low Was:" + formatInteger32(p.freqLowKHz) + " KHz", &p.freqLowKHz);
  enterParameter(console, "Steps high Was:" + formatInteger16(p.stepsHigh), &p.stepsHigh);
  enterParameter(console, "Freq High Was:" + formatInteger32(p.freqHighKHz) + " KHz",
                 &p.freqHighKHz);
  enterParameter(console, "Cmax in pF Was:" + formatDouble(p.cmaxPF) + " pF", &p.cmaxPF);
  enterParameter(console, "Steps jump Was:" + formatInteger16(p.stepsJump), &p.stepsJump);
}

KeyText answer(Console& console) {
  return lowerCase(console.waitForKey());
}

}  // namespace

void runParameterDialog(Console& console, TuningParameters& parameters) {
  for (;;) {
    console.setCallSite(call_site::kDialogScreen);
    startScreen(console);
    console.printText("Use default parameters Y/N or Help ?>", ItemSeparator::lineEnd);
    console.setCallSite(call_site::kDialogKey);
    const KeyText key = answer(console);
    if (key.is('y')) return;
    if (key.is('?') || key.is('h')) {
      showHelp(console);
      continue;
    }
    console.setCallSite(call_site::kDialogScreen);
    startScreen(console);
    break;
  }
  for (;;) {
    editParameters(console, parameters);
    console.setCallSite(call_site::kDialogConfirm);
    printRuleLine(console);
    console.printText("Ok ? Y/N/Q>", ItemSeparator::lineEnd);
    const KeyText key = answer(console);
    if (key.is('y')) return;
    // The prompt names Q, but every key other than Y and N quits.
    if (!key.is('n')) endRun();
    console.screen().clearScreen();
    console.printText(kVersionText, ItemSeparator::lineEnd);
    printRuleLine(console);
  }
}

}  // namespace tunlin
