#include "app/table_listing.h"

#include "app/call_sites.h"
#include "app/title_lines.h"
#include "console/console.h"

namespace tunlin {

void buildFrequencyTable(Console& console, const TuningParameters& p, FrequencyTable& table) {
  using enum ItemSeparator;
  fillFrequencyTable(p, table, [&console](TableStep step) {
    console.setCallSite(step == TableStep::loopRows ? call_site::kTableRow
                                                    : call_site::kTableEndRow);
  });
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
