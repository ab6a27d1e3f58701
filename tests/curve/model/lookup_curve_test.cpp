#include "curve/model/lookup_curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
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

}  // namespace
}  // namespace tunlin::curve
