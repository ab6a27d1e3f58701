#include "curve/row_lookup.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "curve/curve_error.h"
#include "curve/message_text.h"

namespace tunlin::curve {
namespace {

// One column looked up, the other read off.
struct Lookup {
  double CurveRow::*key;
  double CurveRow::*value;
  std::string keyName;  // "frequency" or "step"
  std::string (*keyText)(double);
};

std::string kiloHertzText(double value) {
  return numberText(value) + " kHz";
}
std::string stepText(double value) {
  return "step " + numberText(value);
}

double lookUp(const CurveRows& curve, const Lookup& lookup, double target) {
  const std::vector<CurveRow>& rows = curve.rows;
  if (rows.empty()) throw std::invalid_argument("a curve needs a row at least");
  const double first = rows.front().*lookup.key;
  const double last = rows.back().*lookup.key;
  const bool rising = last >= first;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double change = rows[i].*lookup.key - rows[i - 1].*lookup.key;
    if (rising ? change < 0 : change > 0) {
      throw CurveError(linePrefix(curve.name, rows[i].line) + "the " + lookup.keyName +
                       " turns back here, so the curve gives no single answer");
    }
  }
  if (!(target >= std::min(first, last) && target <= std::max(first, last))) {
    throw CurveError(
        curve.name + ": " + lookup.keyText(target) + " lies outside the curve, which runs from " +
        lookup.keyText(std::min(first, last)) + " to " + lookup.keyText(std::max(first, last)));
  }
  const auto before = [&](const CurveRow& row, double x) {
    return rising ? row.*lookup.key < x : row.*lookup.key > x;
  };
  const auto after = [&](double x, const CurveRow& row) {
    return rising ? x < row.*lookup.key : x > row.*lookup.key;
  };
  const auto runBegin = std::lower_bound(rows.begin(), rows.end(), target, before);
  const auto runEnd = std::upper_bound(runBegin, rows.end(), target, after);
  if (runBegin != runEnd) {
    return ((*runBegin).*lookup.value + (*(runEnd - 1)).*lookup.value) / 2;
  }
  // Strictly between the row before and the row at runBegin.
  const CurveRow& low = *(runBegin - 1);
  const CurveRow& high = *runBegin;
  const double share = (target - low.*lookup.key) / (high.*lookup.key - low.*lookup.key);
  return low.*lookup.value + share * (high.*lookup.value - low.*lookup.value);
}

}  // namespace

double stepForFrequency(const CurveRows& curve, double frequencyKHz) {
  return lookUp(curve, {&CurveRow::frequencyKHz, &CurveRow::step, "frequency", kiloHertzText},
                frequencyKHz);
}

double frequencyAtStep(const CurveRows& curve, double step) {
  return lookUp(curve, {&CurveRow::step, &CurveRow::frequencyKHz, "step", stepText}, step);
}

}  // namespace tunlin::curve
