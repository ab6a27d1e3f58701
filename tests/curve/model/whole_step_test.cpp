#include "curve/model/whole_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(WholeStep, NearestAndAHalfAwayFromZero) {
  struct Case {
    double step;
    std::int64_t whole;
  };
  const std::vector<Case> cases = {
      {2.5, 3},
      {-2.5, -3},
      {0.5, 1},
      {-0.5, -1},
      {2.4999999, 2},
      {-2.5000001, -3},
      {0.49999999999999994, 0},  // the largest double below a half: not up
      {9999999.5, 10000000},
      {-9999999.4, -9999999},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::to_string(row.step));
    EXPECT_EQ(nearestWholeStep(row.step), row.whole);
  }
}

}  // namespace
}  // namespace tunlin::curve
