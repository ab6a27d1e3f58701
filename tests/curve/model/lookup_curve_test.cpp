#include "curve/model/lookup_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "curve/model/curve_model.h"
#include "support/curve_file_texts.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

LookupCurve tunlinsCurve(std::int16_t first, std::int16_t second, std::int16_t jump) {
  return LookupCurve::fromCurveFile(bytesOf(testing::tunlinCurveFile(first, second, jump).text),
                                    "80loop1.txt");
}

TEST(LookupCurve, APictureOfACutTableBreaksAtItsGap) {
  const std::vector<std::vector<CurvePoint>> cut = tunlinsCurve(0, 32767, 1).polylines(100);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].size(), 1498u);
  EXPECT_EQ(cut[0].back().step, 1497);
  ASSERT_EQ(cut[1].size(), 1u);
  EXPECT_EQ(cut[1][0].step, 32767);

  // Falling steps come by rising step all the same; the gap with them.
  const std::vector<std::vector<CurvePoint>> endless = tunlinsCurve(100, 0, 0).polylines(100);
  ASSERT_EQ(endless.size(), 2u);
  EXPECT_EQ(endless[0].size(), 1u);
  EXPECT_EQ(endless[0][0].step, 0);
  EXPECT_EQ(endless[1].front().step, 100);

  const std::vector<std::vector<CurvePoint>> falling = tunlinsCurve(545, 0, -50).polylines(100);
  ASSERT_EQ(falling.size(), 1u);
  EXPECT_EQ(falling[0].front().step, 0);
  EXPECT_EQ(falling[0].back().step, 545);
}

TEST(LookupCurve, TheWholeCurveIsCheckedForStepLookupsAtOnce) {
  const std::string turning = tunlin::testing::curveFileHeaderLine() +
                              " 0             20 \r\n 3304          0 \r\n 3416          5 \r\n"
                              " 3400          10 \r\n 3500          20 \r\n";
  const LookupCurve curve = LookupCurve::fromCurveFile(bytesOf(turning), "80loop1.txt");
  EXPECT_EQ(tunlin::testing::errorMessageOf<CurveError>([&] { curve.checkStepLookups(); }),
            "80loop1.txt:5: the frequency turns back here, so the curve gives no single answer");
  // The frequency at a step needs no frequency that runs one way.
  EXPECT_DOUBLE_EQ(curve.frequencyAt(15), 3450);
  EXPECT_NO_THROW(tunlinsCurve(0, 545, 50).checkStepLookups());
}

// A loop whose capacitance is not linear in the step, measured, and the
// same loop some time later with 2.5 pF more: an offset of the capacitance,
// as temperature and a new session give.
double measuredPF(double x) {
  return 30 + 90 * std::pow(x, 1.4);
}
double driftedPF(double x) {
  return measuredPF(x) + 2.5;
}

TEST(LookupCurve, AnAnchorShiftsTheCurveByAnOffsetOfTheCapacitance) {
  const testing::LoopLaw then{10000, measuredPF};
  const testing::LoopLaw now{10000, driftedPF};
  std::vector<CurvePoint> points;
  for (int step = 0; step <= 10000; step += 400) points.push_back({1.0 * step, then.kHzAt(step)});
  const FittedCurve model = makeCurve(ModelKind::pchip, points);
  const Anchor anchor{4000, now.kHzAt(4000)};
  const LookupCurve curve = LookupCurve::fromModel("loop.csv", model);
  const LookupCurve shifted = anchoredCurve(curve, anchor);
  ASSERT_TRUE(shifted.anchor());
  EXPECT_NEAR(shifted.frequencyAt(4000), anchor.kHz, 1e-9);
  EXPECT_NEAR(shifted.stepFor(anchor.kHz), 4000, 1e-6);
  for (const double step : {2000.0, 5500.0, 7000.0, 8000.0}) {
    SCOPED_TRACE(step);
    // The curve as made misses the loop of now by tens of steps; shifted,
    // it misses it exactly as the curve as made misses the loop of then.
    EXPECT_GT(std::fabs(curve.stepFor(now.kHzAt(step)) - step), 20);
    EXPECT_NEAR(shifted.stepFor(now.kHzAt(step)), curve.stepFor(then.kHzAt(step)), 1e-6);
    EXPECT_NEAR(
        1 / std::pow(shifted.frequencyAt(step), 2) - 1 / std::pow(curve.frequencyAt(step), 2),
        1 / std::pow(now.kHzAt(step), 2) - 1 / std::pow(then.kHzAt(step), 2), 1e-15);
  }
  // The range moves with it; the latest anchor counts, not their sum.
  EXPECT_NEAR(shifted.lowestFrequency(), now.kHzAt(10000), 1e-6);
  const LookupCurve again = anchoredCurve(shifted, Anchor{4000, then.kHzAt(4000)});
  EXPECT_NEAR(again.frequencyAt(7000), curve.frequencyAt(7000), 1e-9);
  // A curve file's rows shift the same way, to their rounding.
  const LookupCurve file = anchoredCurve(tunlinsCurve(0, 545, 5), Anchor{300, 4500});
  EXPECT_NEAR(file.frequencyAt(300), 4500, 1e-9);
  EXPECT_NEAR(file.stepFor(4500), 300, 1e-6);
}

TEST(LookupCurve, AnAnchorOutsideTheCurveIsRefused) {
  const LookupCurve curve = tunlinsCurve(0, 545, 50);
  const auto refusal = [&curve](Anchor anchor) {
    return tunlin::testing::errorMessageOf<CurveError>([&] { anchoredCurve(curve, anchor); });
  };
  EXPECT_EQ(refusal({600, 5000}),
            "80loop1.txt: the anchor 600=5000 lies outside the curve, which runs from step 0 to "
            "545");
  // So high a frequency at the lowest one would leave the highest none.
  EXPECT_EQ(refusal({0, 60000}),
            "80loop1.txt: the anchor 0=60000 would shift the curve's 6083 kHz to no frequency "
            "at all");
}

}  // namespace
}  // namespace tunlin::curve
