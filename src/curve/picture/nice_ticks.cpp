#include "curve/picture/nice_ticks.h"

#include <algorithm>
#include <cmath>

#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

// Multiples of the step within [low, high], counted rather than summed so that
// no rounding error piles up.
std::vector<double> multiplesWithin(double low, double high, double step) {
  std::vector<double> values;
  const double slack = step * 1e-9;
  // A step below the resolution of the values would not move k * step on.
  constexpr std::size_t kLimit = 100;
  for (double k = std::ceil((low - slack) / step); k * step <= high + slack; k += 1.0) {
    values.push_back(k * step);
    if (values.size() > kLimit) break;
  }
  return values;
}

}  // namespace

Ticks niceTicks(double low, double high, int wanted) {
  // An axis too short for its magnitude: its ends are the ticks.
  if (!(high - low > std::max(std::fabs(low), std::fabs(high)) * 1e-12)) {
    return {{low, high}, 0};
  }
  const double rough = (high - low) / std::max(wanted - 1, 1);
  int power = static_cast<int>(std::floor(std::log10(rough)));
  // The round step nearest to the rough one on a log scale; 10 is 1 of the
  // next power.
  const double scaled = rough / std::pow(10.0, power);
  int multiple = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
  for (;;) {
    if (multiple == 10) {
      multiple = 1;
      ++power;
    }
    Ticks ticks;
    ticks.values = multiplesWithin(low, high, multiple * std::pow(10.0, power));
    ticks.decimals = std::max(0, -power);
    if (ticks.values.size() >= 2) return ticks;
    // Too few on a short axis: the next smaller round step.
    if (multiple == 1) {
      multiple = 5;
      --power;
    } else {
      multiple = multiple == 5 ? 2 : 1;
    }
  }
}

std::string tickLabel(double value, int decimals) {
  const double rounded = value == 0.0 ? 0.0 : value;  // no "-0"
  std::string label = fixedText(rounded, decimals);
  // A value that rounds to zero shows no sign.
  if (label.starts_with('-') && label.find_first_not_of("-0.") == std::string::npos) {
    label.erase(0, 1);
  }
  return label;
}

}  // namespace tunlin::curve
