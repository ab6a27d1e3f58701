#include "app/table_listing.h"

#include <optional>
#include <string>

#include "app/call_sites.h"
#include "app/title_lines.h"
#include "console/console.h"

namespace tunlin {
namespace {

std::string stepText(float step) {
  return std::to_string(static_cast<int>(step));
}

// Where a table cut at its capacity has no rows, and the jump that gives the
// whole range, so that nobody reads the gap as a curve. Each number takes six
// characters at most, the line 75: it fits a row.
std::string tableFullLine(const TuningParameters& p, const FrequencyTable& table) {
  std::string line = "Table full: no rows between steps " +
                     stepText(table.stepColumn[table.rowCount - 1]) + " and " +
                     stepText(table.stepColumn[table.rowCount]);
  if (const std::optional<std::int16_t> jump = uncutJump(p)) {
    line += "; jump " + std::to_string(*jump) + " lists all";
  }
  return line + ".";
}

}  // namespace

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
  if (table.cut) console.printText(tableFullLine(p, table), lineEnd);
  printRuleLine(console);
}

}  // namespace tunlin
