#include "curve/command/curve_file_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/lookup_curve.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

// The lowest and the highest frequency of the points, as the curve passes
// through them.
std::pair<double, double> pointsRange(const PointSet& set) {
  const auto [low, high] = std::minmax_element(
      set.points.begin(), set.points.end(),
      [](const StepPoint& a, const StepPoint& b) { return a.curveKHz < b.curveKHz; });
  return {low->curveKHz, high->curveKHz};
}

void checkRowsFit(const FittedTable& table, const PointSet& set) {
  const FrequencyTable& rows = table.table;
  for (int row = 1; row <= rows.rowCount; ++row) {
    const float kHz = rows.freqColumn[static_cast<std::size_t>(row)];
    if (kHz > 0 && kHz <= std::numeric_limits<float>::max()) continue;
    // The message's figures, only for a row refused: a pass over the points
    // a row would cost a million points' table seconds.
    const std::string at = "step " + numberText(rows.stepColumn[static_cast<std::size_t>(row)]);
    const auto [lowest, highest] = pointsRange(set);
    if (!(kHz > 0)) {
      throw CurveError(
          "a curve file holds whole kHz, and the curve at " + at +
          " would be written as 0 kHz, which no command reads: the points, read as kHz, "
          "go down to " +
          quantityText(lowest, "kHz") +
          "; if they are in MHz, --unit MHz or a header naming the unit reads them so");
    }
    if (!(kHz <= std::numeric_limits<float>::max())) {
      throw CurveError("the curve at " + at +
                       " lies beyond what a curve file holds: the points, "
                       "read as kHz, go up to " +
                       quantityText(highest, "kHz") +
                       "; if they are in Hz, --unit Hz or a header naming the unit reads them so");
    }
  }
}

}  // namespace

std::string readableCurveFileText(const FittedTable& table, const PointSet& set) {
  checkRowsFit(table, set);
  std::string text = curveFileText(table.lowestStep, table.highestStep, table.table);
  // Read back as the commands read it: any refusal is fit's to say now.
  try {
    LookupCurve::fromCurveFile(bytesOf(text), std::string(kCurveFileName)).checkStepLookups();
  } catch (const CurveError& error) {
    throw CurveError(std::string("the curve file would not read back, so it is not written: ") +
                     error.what());
  }
  return text;
}

}  // namespace tunlin::curve
