#include "app/summary_screen.h"

#include "app/call_sites.h"
#include "app/title_lines.h"
#include "console/console.h"
#include "console/screen/pc_attribute.h"
#include "numbers/checked_arithmetic.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
double inductanceMicrohenry(const TuningParameters& p) {
  const Extended tenths =
      floorOf(Extended(10.0L) * Extended(p.inductance) * Extended(1000000.0L) + Extended(0.5L));
  return storeDouble(tenths / Extended(10.0L));
}

void showSummary(Console& console, const TuningParameters& p) {
  using enum ItemSeparator;
  console.setCallSite(call_site::kSummaryScreen);
  console.screen().clearScreen();
  printTitleLine(console);
  printRuleLine(console);
  console.printText("Filename: ", none);
  console.printText(kCurveFileName, lineEnd);
  console.printText("pi=", none);
  console.printDouble(p.piValue, lineEnd);

  console.screen().setForeground(pc_colour::kLightRed);
  console.printText("Input Steps low", none);
  console.printInteger16(p.stepsMin, lineEnd);
  console.printText("Low Freq=", none);
  console.printInteger32(p.freqLowKHz, none);
  console.printText("kHz", lineEnd);
  console.printText("Input Steps high", none);
  console.printInteger16(p.stepsHigh, lineEnd);
  console.printText("High Freq=", none);
  console.printInteger32(p.freqHighKHz, none);
  console.printText("kHz", lineEnd);
  console.printText("Input Cmax=", none);
  console.printDouble(p.cmaxPF, none);
  console.printText("pF", lineEnd);
  console.printText("Steps between calculations", none);
  console.printInteger16(p.stepsJump, lineEnd);

  console.screen().setForeground(pc_colour::kLightGrey);
  console.printText("Cmin=", none);
  console.printDouble(p.cminPF, none);
  console.printText("pF", lineEnd);
  console.printText("Delta C=", none);
  console.printDouble(p.deltaCPF, none);
  console.printText("pF", lineEnd);
  console.setCallSite(call_site::kSummaryInductance);
  console.printText("L=", none);
  console.printDouble(inductanceMicrohenry(p), none);
  console.printText("uH", lineEnd);
  console.setCallSite(call_site::kSummaryScreen);
  printRuleLine(console);
  console.printText("Push a button to generate file ", none);
  console.printText(kCurveFileName, none);
  console.printText(".", lineEnd);
  printRuleLine(console);

  console.setCallSite(call_site::kSummaryKey);
  console.waitForKey();
}

}  // namespace tunlin
