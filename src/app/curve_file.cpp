#include "app/curve_file.h"

#include <cmath>

#include "app/call_sites.h"
#include "app/title_lines.h"
#include "console/console.h"

namespace tunlin {
namespace {
constexpr std::int16_t kCurveFileNumber = 1;
}  // namespace

void writeCurveFile(Console& console, const TuningParameters& p, const FrequencyTable& table) {
  using enum ItemSeparator;
  console.setCallSite(call_site::kCurveFileOpen);
  console.files().openFile(kCurveFileName, kCurveFileNumber, FileMode::output);

  console.setCallSite(call_site::kCurveFileHeader);
  console.selectFileChannel(kCurveFileNumber);
  console.printText(kVersionText, none);
  console.printText(" 1", lineEnd);
  console.selectFileChannel(kCurveFileNumber);
  console.printInteger16(p.stepsMin, zone);
  console.printInteger16(p.stepsHigh, lineEnd);

  console.setCallSite(call_site::kCurveFileRows);
  // The row counter is a single-precision count, as the loop was written.
  const auto rowLimit = static_cast<float>(table.rowCount);
  for (float i = 1.0F; i <= rowLimit; i += 1.0F) {
    const auto row = static_cast<int>(std::nearbyint(i));
    console.selectFileChannel(kCurveFileNumber);
    console.printSingle(table.freqColumn[row], zone);
    console.printSingle(table.stepColumn[row], lineEnd);
  }

  console.setCallSite(call_site::kCurveFileClose);
  console.files().closeFiles({kCurveFileNumber});
}

}  // namespace tunlin
