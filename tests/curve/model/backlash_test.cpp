#include "curve/model/backlash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curve/curve_test_data.h"

namespace tunlin::curve {
namespace {

// An ideal loop swept up, and down again standing `lag` steps further for
// each frequency, as a drive with that much backlash does.
std::vector<MeasuredPoint> sweptBothWays(double lag) {
  const testing::IdealLoop loop{0, 7000, 100000, 7300};
  std::vector<MeasuredPoint> points;
  int line = 1;
  for (int step = 0; step <= 100000; step += 5000) {
    points.push_back({step, loop.at(step), line++, Travel::up});
  }
  for (int step = 97500; step >= 2500; step -= 5000) {
    points.push_back({static_cast<std::int32_t>(step + lag), loop.at(step), line++, Travel::down});
  }
  return points;
}

TEST(Backlash, TheMedianAndQuartilesOfDownMinusUp) {
  for (const double lag : {150.0, -80.0}) {
    SCOPED_TRACE(lag);
    // auto makes each direction's curve as it makes the whole one.
    EXPECT_NEAR(backlashOf(sweptBothWays(lag), ModelRequest{})->medianSteps, lag, 0.5);
    const std::optional<Backlash> backlash =
        backlashOf(sweptBothWays(lag), ModelRequest{false, ModelKind::pchip});
    ASSERT_TRUE(backlash);
    EXPECT_NEAR(backlash->medianSteps, lag, 0.5);
    EXPECT_NEAR(backlash->lowerQuartileSteps, lag, 0.5);
    EXPECT_NEAR(backlash->upperQuartileSteps, lag, 0.5);
    // 300 kHz over 100000 steps, a little steeper at the top.
    EXPECT_NEAR(backlash->offsetKHz, lag * 0.003, std::fabs(lag) * 0.0003);
    EXPECT_GT(backlash->points, 30u);
  }
}

TEST(Backlash, NeedsBothDirections) {
  std::vector<MeasuredPoint> up = pointsOfTravel(sweptBothWays(150), Travel::up);
  EXPECT_FALSE(backlashOf(up, ModelRequest{false, ModelKind::linear}));
  EXPECT_FALSE(cameBothWays(travelsOf(up)));
  EXPECT_TRUE(cameBothWays(travelsOf(sweptBothWays(150))));
  const Travels travels = travelsOf(sweptBothWays(150));
  EXPECT_EQ(travels.up, 21u);
  EXPECT_EQ(travels.down, 20u);
  EXPECT_EQ(travels.unknown, 0u);
}

}  // namespace
}  // namespace tunlin::curve
