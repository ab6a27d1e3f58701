#include "curve/controller/approach.h"

#include <gtest/gtest.h>

#include <vector>

namespace tunlin::curve {
namespace {

TEST(PlanMove, ArrivesFromTheApproachsSideWithinTheRange) {
  const StepRange range{0, 1000};
  struct Case {
    const char* name;
    std::int64_t target;
    std::optional<double> from;
    Approach approach;
    std::vector<std::int64_t> steps;
    std::int64_t shortfall;
  };
  const Approach up{Travel::up, 100};
  const Approach down{Travel::down, 100};
  const std::vector<Case> cases = {
      {"no approach", 300, 500.0, {}, {300}, 0},
      {"up, from below", 300, 100.0, up, {300}, 0},
      {"up, from above", 300, 500.0, up, {200, 300}, 0},
      {"up, from nowhere known", 300, std::nullopt, up, {200, 300}, 0},
      {"up, at the target", 300, 300.0, up, {300}, 0},
      {"down, from above", 300, 500.0, down, {300}, 0},
      {"down, from below", 300, 100.0, down, {400, 300}, 0},
      {"down, from nowhere known", 300, std::nullopt, down, {400, 300}, 0},
      {"no overshoot", 300, 500.0, {Travel::up, 0}, {300}, 0},
      // Cut at an end, with the shortfall.
      {"up, near the lowest", 40, 500.0, up, {0, 40}, 60},
      {"up, at the lowest", 0, 500.0, up, {0}, 100},
      {"down, near the highest", 950, 500.0, down, {1000, 950}, 50},
      {"down, at the highest", 1000, std::nullopt, down, {1000}, 100},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const MovePlan plan = planMove(row.target, row.from, row.approach, range);
    EXPECT_EQ(plan.steps, row.steps);
    EXPECT_EQ(plan.shortfall, row.shortfall);
    for (const std::int64_t step : plan.steps) EXPECT_TRUE(range.holds(step)) << step;
  }
  EXPECT_EQ(planMove(40, 500.0, up, range).cutAt, 0);
  EXPECT_EQ(planMove(950, 500.0, down, range).cutAt, 1000);
}

TEST(OvershootFor, IsTheUpperQuartileOfTheBacklashAndATenthMoreRoundedUp) {
  Backlash backlash;
  backlash.medianSteps = 210;
  backlash.lowerQuartileSteps = 46;
  backlash.upperQuartileSteps = 200;
  EXPECT_EQ(overshootFor(backlash), 220) << "not 221 from 1.1's rounding";
  backlash.upperQuartileSteps = 410;
  EXPECT_EQ(overshootFor(backlash), 451);
  backlash.upperQuartileSteps = 200.5;
  EXPECT_EQ(overshootFor(backlash), 221);
  // A drive that comes back short the other way: the size of the backlash.
  backlash.medianSteps = -150;
  backlash.lowerQuartileSteps = -180;
  backlash.upperQuartileSteps = -90;
  EXPECT_EQ(overshootFor(backlash), 198);
  backlash.medianSteps = 0;
  backlash.upperQuartileSteps = 0;
  EXPECT_EQ(overshootFor(backlash), 0);
}

}  // namespace
}  // namespace tunlin::curve
