#include "curve/picture/nice_ticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(NiceTicks, RoundNumbersWithinTheAxis) {
  struct Case {
    double low;
    double high;
    int wanted;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {0, 545, 8, {"0", "100", "200", "300", "400", "500"}},
      {6981.8, 7359.3, 7, {"7000", "7050", "7100", "7150", "7200", "7250", "7300", "7350"}},
      {-4.4, 4.4, 5, {"-4", "-2", "0", "2", "4"}},
      {-0.33, 0.33, 5, {"-0.2", "0.0", "0.2"}},  // no "-0.0"
      {-9999999,
       9999999,
       8,
       {"-8000000", "-6000000", "-4000000", "-2000000", "0", "2000000", "4000000", "6000000",
        "8000000"}},
      {7074.5004, 7074.5011, 4, {"7074.5004", "7074.5006", "7074.5008", "7074.5010"}},
      // Too short for the round step nearest: a smaller one gives two ticks.
      {0.3, 0.7, 2, {"0.4", "0.6"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::to_string(row.low) + " to " + std::to_string(row.high));
    const Ticks ticks = niceTicks(row.low, row.high, row.wanted);
    std::vector<std::string> labels;
    for (const double value : ticks.values) {
      EXPECT_GE(value, row.low);
      EXPECT_LE(value, row.high);
      labels.push_back(tickLabel(value, ticks.decimals));
    }
    EXPECT_EQ(labels, row.labels);
  }
}

}  // namespace
}  // namespace tunlin::curve
