#include "app/frequency_table.h"

#include "app/call_sites.h"
#include "app/title_lines.h"
#include "console/checked_arithmetic.h"
#include "console/console.h"

namespace tunlin {
namespace {

// f = 1 / (sqrt(product) * pi * 2), held in single precision.
float resonance(Extended capacitanceProduct, double pi) {
  return storeSingle(Extended(1.0L) /
                     (squareRoot(capacitanceProduct) * Extended(pi) * Extended(2.0L)));
}

float wholeKiloHertz(float f) {
  return storeSingle(floorOf(Extended(f) * Extended(kMicro) + Extended(0.5L)));
}

}  // namespace

void fillFrequencyTable(Console& console, const TuningParameters& p, FrequencyTable& table) {
  table.rowCount = 0;
  const std::int16_t step = wrappingSubtract16(0, p.stepsJump);
  const std::int16_t limit = p.stepsMin;
  std::int16_t s = p.stepsHigh;
  bool tableFull = false;

  console.setCallSite(call_site::kTableRow);
  while (step < 0 ? s >= limit : s <= limit) {
    // A zero jump, or a limit the counter only passes by wrapping, would
    // loop for ever; the table's capacity ends those loops too.
    if (table.rowCount == kMaxLoopRows) {
      tableFull = true;
      break;
    }
    const int row = ++table.rowCount;
    const Extended offset(static_cast<long double>(wrappingSubtract16(s, p.stepsMin)));
    const float f = resonance((offset * Extended(p.deltaCPF) + Extended(p.cminPF)) *
                                  Extended(p.inductance) * Extended(kPicoMicro),
                              p.piValue);
    table.stepColumn[row] =
        static_cast<float>(wrappingAdd16(wrappingSubtract16(p.stepsHigh, s), p.stepsMin));
    table.freqColumn[row] = wholeKiloHertz(f);
    s = wrappingAdd16(s, step);
  }

  if (tableFull || p.stepsMin != s) {
    console.setCallSite(call_site::kTableEndRow);
    const int row = ++table.rowCount;
    const float f =
        resonance(Extended(p.inductance) * Extended(kMicro) * Extended(p.cminPF) * Extended(kPico),
                  p.piValue);
    table.stepColumn[row] = static_cast<float>(p.stepsHigh);
    table.freqColumn[row] = wholeKiloHertz(f);
  }
}

void buildFrequencyTable(Console& console, const TuningParameters& p, FrequencyTable& table) {
  using enum ItemSeparator;
  fillFrequencyTable(console, p, table);
  console.setCallSite(call_site::kTableListing);
  for (int row = 1; row <= table.rowCount; ++row) {
    console.printText("Frequency=", none);
    console.printSingle(table.freqColumn[row], none);
    console.printText("kHz", zone);
    console.printText("Steps=", none);
    console.printSingle(table.stepColumn[row], lineEnd);
  }
  printRuleLine(console);
}

}  // namespace tunlin
