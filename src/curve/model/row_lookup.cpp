#include "curve/model/row_lookup.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/equal_run.h"

namespace tunlin::curve {
namespace {

// One column looked up, the other read off.
struct Lookup {
  double CurveFileRow::*key;
  double CurveFileRow::*value;
  std::string keyName;  // "frequency" or "step"
  std::string (*keyText)(double);
};

// The texts of a look-up's key: "7074.5 kHz", "step 545".
std::string frequencyText(double kHz) {
  return quantityText(kHz, "kHz");
}
std::string stepText(double value) {
  return "step " + numberText(value);
}

void checkOneWay(const CurveFileRows& curve, const Lookup& lookup) {
  const std::vector<CurveFileRow>& rows = curve.rows;
  const bool rising = rows.back().*lookup.key >= rows.front().*lookup.key;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double change = rows[i].*lookup.key - rows[i - 1].*lookup.key;
    if (rising ? change < 0 : change > 0) {
      throw CurveError(linePrefix(curve.name, rows[i].line) + "the " + lookup.keyName +
                       " turns back here, so the curve gives no single answer");
    }
  }
}

// Strictly between the last loop row and the end row of a cut table.
void checkNotInGap(const CurveFileRows& curve, const Lookup& lookup, double target) {
  if (!curve.gapBeforeEndRow) return;
  const CurveFileRow& loopEnd = curve.rows[curve.rows.size() - 2];
  const CurveFileRow& endRow = curve.rows.back();
  const double a = loopEnd.*lookup.key;
  const double b = endRow.*lookup.key;
  if (target > std::min(a, b) && target < std::max(a, b)) {
    throw CurveError(curve.name + ": " + lookup.keyText(target) +
                     " lies in the gap of a table cut at its " + std::to_string(curve.rows.size()) +
                     " rows: it has no rows between " + stepText(loopEnd.step) + " (" +
                     frequencyText(loopEnd.frequencyKHz) + ") and " + stepText(endRow.step) + " (" +
                     frequencyText(endRow.frequencyKHz) + ")");
  }
}

double lookUp(const CurveFileRows& curve, const Lookup& lookup, double target) {
  const std::vector<CurveFileRow>& rows = curve.rows;
  if (rows.empty()) throw std::invalid_argument("a curve needs a row at least");
  checkOneWay(curve, lookup);
  const double first = rows.front().*lookup.key;
  const double last = rows.back().*lookup.key;
  const bool rising = last >= first;
  if (!(target >= std::min(first, last) && target <= std::max(first, last))) {
    throw CurveError(
        curve.name + ": " + lookup.keyText(target) + " lies outside the curve, which runs from " +
        lookup.keyText(std::min(first, last)) + " to " + lookup.keyText(std::max(first, last)));
  }
  checkNotInGap(curve, lookup, target);
  const EqualRun run =
      equalRun(rows.size(), target, rising, [&](std::size_t i) { return rows[i].*lookup.key; });
  if (!run.empty()) return (rows[run.first].*lookup.value + rows[run.end - 1].*lookup.value) / 2;
  // Strictly between the row before and the row at the run's place.
  const CurveFileRow& low = rows[run.first - 1];
  const CurveFileRow& high = rows[run.first];
  const double share = (target - low.*lookup.key) / (high.*lookup.key - low.*lookup.key);
  return low.*lookup.value + share * (high.*lookup.value - low.*lookup.value);
}

Lookup byFrequency() {
  return {&CurveFileRow::frequencyKHz, &CurveFileRow::step, "frequency", frequencyText};
}

}  // namespace

double stepForFrequency(const CurveFileRows& curve, double frequencyKHz) {
  return lookUp(curve, byFrequency(), frequencyKHz);
}

double frequencyAtStep(const CurveFileRows& curve, double step) {
  return lookUp(curve, {&CurveFileRow::step, &CurveFileRow::frequencyKHz, "step", stepText}, step);
}

void checkFrequenciesRunOneWay(const CurveFileRows& curve) {
  if (!curve.rows.empty()) checkOneWay(curve, byFrequency());
}

}  // namespace tunlin::curve
