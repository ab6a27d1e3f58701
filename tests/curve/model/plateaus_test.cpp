#include "curve/model/plateaus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/points_file.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {
namespace {

struct Case {
  std::string label;
  std::vector<CurvePoint> points;
  std::vector<Plateau> plateaus;
};

TEST(Plateaus, FindsStretchesWhereTheFrequencyBarelyMoves) {
  // Mean rate of these curves: 1 kHz a step (1000 kHz over 1000 steps).
  const std::vector<Case> cases = {
      {"steady", {{0, 7000}, {500, 7500}, {1000, 8000}}, {}},
      {"flat over a fifth of the range",
       {{0, 7000}, {300, 7300}, {400, 7300}, {500, 7300}, {1000, 8000}},
       {{300, 500, 7300, 7300}}},
      {"slow, not flat: 0.04 of the mean rate",
       {{0, 7000}, {300, 7300}, {500, 7308}, {1000, 8000}},
       {{300, 500, 7300, 7308}}},
      {"just above the rate share", {{0, 7000}, {300, 7300}, {500, 7311}, {1000, 8000}}, {}},
      {"flat but short: 5 of 1000 steps", {{0, 7000}, {300, 7300}, {305, 7300}, {1000, 8000}}, {}},
      {"falling, two plateaus",
       {{0, 8000}, {100, 8000}, {200, 7990}, {600, 7500}, {700, 7499}, {1000, 7000}},
       {{0, 100, 8000, 8000}, {600, 700, 7500, 7499}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const std::vector<Plateau> plateaus = findPlateaus(row.points);
    ASSERT_EQ(plateaus.size(), row.plateaus.size());
    for (std::size_t i = 0; i < plateaus.size(); ++i) {
      EXPECT_EQ(plateaus[i].firstStep, row.plateaus[i].firstStep);
      EXPECT_EQ(plateaus[i].lastStep, row.plateaus[i].lastStep);
      EXPECT_EQ(plateaus[i].firstKHz, row.plateaus[i].firstKHz);
      EXPECT_EQ(plateaus[i].lastKHz, row.plateaus[i].lastKHz);
    }
  }
}

TEST(Plateaus, NoneOnIdealLoopsNorOnTheSharedRealOnes) {
  // 10:1 in frequency is beyond any one capacitor; its low end is the slowest.
  const testing::IdealLoop wide{0, 3000, 100000, 30000};
  EXPECT_TRUE(findPlateaus(wide.pointsAt({0, 2000, 4000, 50000, 100000})).empty());
  for (const std::string& file : testing::kSharedDataFiles) {
    SCOPED_TRACE(file);
    const PointSet set = makePointSet(readPointsFile(testing::dataFileText(file), file), file);
    EXPECT_TRUE(findPlateaus(curvePoints(set)).empty());
  }
}

}  // namespace
}  // namespace tunlin::curve
