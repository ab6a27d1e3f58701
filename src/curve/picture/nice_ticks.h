#pragma once

#include <string>
#include <vector>

namespace tunlin::curve {

// Round numbers along an axis: steps of 1, 2 or 5 times a power of ten.
struct Ticks {
  std::vector<double> values;  // rising, all within the axis
  int decimals = 0;            // that the step needs in a label
};

// About `wanted` ticks (at least 2) within [low, high], low < high.
Ticks niceTicks(double low, double high, int wanted);

// A tick's label with the decimals of its axis: "7050", "0.5", "-2".
std::string tickLabel(double value, int decimals);

}  // namespace tunlin::curve
