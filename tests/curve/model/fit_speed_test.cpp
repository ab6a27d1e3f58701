// A fit of 100,000 points must take well under a second: reading, the point
// set with its monotone fit, the curve and leave-one-out, on input that would
// show a quadratic step (a long stretch against the direction grows one pool
// ever larger; dense noise makes many small pools).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "curve/model/leave_one_out.h"
#include "curve/model/point_set.h"
#include "curve/model/points_file.h"

namespace tunlin::curve {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define CURVE_TEST_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CURVE_TEST_SANITIZED
#endif
#endif

#if defined(NDEBUG) && !defined(CURVE_TEST_SANITIZED)
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

// Unoptimised and sanitised builds run a twentieth of it, unmeasured.
constexpr int kPoints = kOptimised ? 100000 : 5000;

// Dense noise over the first half, then a long stretch running against the
// direction, then the rise again.
std::string sweep() {
  std::mt19937 random(9);
  std::normal_distribution<double> noise(0.0, 20.0);
  std::string text = "step;freq_khz\n";
  for (int i = 0; i < kPoints; ++i) {
    double f = 3500 + i * (7000.0 / kPoints);
    if (i < kPoints / 2) f += noise(random);
    if (i >= kPoints / 2 && i < kPoints * 3 / 4) f = 7000 - (i - kPoints / 2) * (100.0 / kPoints);
    std::string line = std::to_string(i * 99) + ';' + std::to_string(f) + '\n';
    std::replace(line.begin(), line.end(), '.', ',');
    text += line;
  }
  return text;
}

TEST(FitSpeed, HundredThousandPointsWellUnderASecond) {
  const std::string text = sweep();
  const auto start = std::chrono::steady_clock::now();
  const PointSet set = makePointSet(readPointsFile(text, "points.csv"), "points.csv");
  const LeaveOneOut pchip = leaveOneOut(ModelKind::pchip, set);
  const LeaveOneOut lc = leaveOneOut(ModelKind::lc, set);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(pchip.points.size(), static_cast<std::size_t>(kPoints - 2));
  EXPECT_EQ(lc.points.size(), static_cast<std::size_t>(kPoints - 2));
  EXPECT_FALSE(monotoneViolations(set).empty());
  if (kOptimised) {
    EXPECT_LT(elapsed.count(), 1.0);
  }
}

}  // namespace
}  // namespace tunlin::curve
