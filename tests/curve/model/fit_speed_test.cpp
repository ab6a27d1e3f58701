// A fit grows about linearly with the points: reading, the point set with its
// monotone fit, the curve and leave-one-out, on input that would show a
// quadratic step (a long stretch against the direction grows one pool ever
// larger; dense noise makes many small pools). Timed against the same work
// on an eighth of the points in the same run, both on one processor: the
// large run would otherwise spread over the machine's and hide a quadratic
// step behind them. The time is the processor time the process takes, not
// the wall's: on a busy machine the longer run would lose more of the wall
// to other work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <string>

#include "curve/input/points_file.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/point_set.h"
#include "support/processor_pinning.h"

namespace tunlin::curve {
namespace {

// Dense noise over the first half, then a long stretch running against the
// direction, then the rise again.
std::string sweep(int points) {
  std::mt19937 random(9);
  std::normal_distribution<double> noise(0.0, 20.0);
  std::string text = "step;freq_khz\n";
  for (int i = 0; i < points; ++i) {
    double f = 3500 + i * (7000.0 / points);
    if (i < points / 2) f += noise(random);
    if (i >= points / 2 && i < points * 3 / 4) f = 7000 - (i - points / 2) * (100.0 / points);
    std::string line = std::to_string(i * 99) + ';' + std::to_string(f) + '\n';
    std::replace(line.begin(), line.end(), '.', ',');
    text += line;
  }
  return text;
}

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The shortest of three runs, in processor seconds.
double fitSeconds(const std::string& text, int points) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double start = processorSeconds();
    const PointSet set = makePointSet(readPointsFile(text, "points.csv"), "points.csv");
    const LeaveOneOut pchip = leaveOneOut(ModelKind::pchip, set);
    const LeaveOneOut lc = leaveOneOut(ModelKind::lc, set);
    const double elapsed = processorSeconds() - start;
    // Each inner point a figure, or outside the rest's curve.
    EXPECT_EQ(pchip.points.size() + pchip.outside, static_cast<std::size_t>(points - 2));
    EXPECT_EQ(lc.points.size() + lc.outside, static_cast<std::size_t>(points - 2));
    EXPECT_FALSE(monotoneViolations(set).empty());
    best = std::min(best, elapsed);
  }
  return best;
}

TEST(FitSpeed, GrowsAboutLinearlyWithThePoints) {
  constexpr int kPoints = 40000;
  const tunlin::testing::ProcessorsPinned oneProcessor;
  const double small = fitSeconds(sweep(kPoints / 8), kPoints / 8);
  const double large = fitSeconds(sweep(kPoints), kPoints);
  // Linear is 8 times (n log n a little more); quadratic would be 64.
  EXPECT_LT(large, 20 * small) << large << " s against " << small << " s";
}

}  // namespace
}  // namespace tunlin::curve
