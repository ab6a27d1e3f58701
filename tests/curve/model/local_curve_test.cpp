/*
 * Holds LocalCurve against the curve that makeCurve builds whole, on random point sets. Both are
 * made from the same point set, then asked for the frequency at each step and for the step at one
 * frequency inside each piece that is not flat.
 */
#include "curve/model/local_curve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "curve/input/curve_error.h"

namespace tunlin::curve {
namespace {

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal.
std::uint64_t bitsOf(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

TEST(LocalCurve, IsTheWholeCurveBitForBit) {
  // At every step, and for frequencies inside every piece that is not flat,
  // of random sets: flat stretches, pools, both directions, two and three
  // points, uneven gaps.
  std::mt19937 random(24);
  std::uniform_int_distribution<int> size(2, 30);
  std::uniform_int_distribution<int> gap(1, 40);
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_real_distribution<double> rise(1, 90);
  std::uniform_real_distribution<double> share(0.01, 0.99);
  for (int round = 0; round < 150; ++round) {
    std::vector<MeasuredPoint> points;
    double f = 3500;
    std::int32_t step = -200;
    const int n = size(random);
    for (int i = 0; i < n; ++i) {
      // 0 puts this point alone 150 kHz below the running value, more than one rise can make up, 1
      // repeats the running value, and 2 to 5 raise it.
      const int what = kind(random);
      if (what >= 2) f += rise(random);
      points.push_back({step, what == 0 ? f - 150 : f, i + 1, std::nullopt});
      step += gap(random);
    }
    if (round % 2 == 1) {
      // Mirrored, the set falls; values stay positive, as 30 rises of at most 90 from 3500 end
      // below 6200.
      for (MeasuredPoint& point : points) point.frequencyKHz = 20000 - point.frequencyKHz;
    }
    PointSet set;
    try {
      set = makePointSet(points, "points.csv");
    } catch (const CurveError&) {
      continue;
    }
    for (const ModelKind model :
         {ModelKind::pchip, ModelKind::linear, ModelKind::linearInverseSquare}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::string(modelName(model)));
      ASSERT_TRUE(LocalCurve::covers(model));
      const FittedCurve whole = makeCurve(model, curvePoints(set));
      // One object answers all lookups of the round and model, so state left by one call must not
      // change a later answer.
      LocalCurve local(model, set.points);
      for (std::int32_t at = set.points.front().step; at <= set.points.back().step; ++at) {
        ASSERT_EQ(bitsOf(local.frequencyAt(at)), bitsOf(whole.frequencyAt(at))) << "step " << at;
      }
      for (std::size_t piece = 0; piece + 1 < set.points.size(); ++piece) {
        const double low = set.points[piece].curveKHz;
        const double high = set.points[piece + 1].curveKHz;
        // A flat piece has one frequency at all its steps, so no single step to compare.
        if (low == high) continue;
        // Works for falling pieces too: from 16500 to 16400 a share of 0.25 gives 16475.
        const double inside = low + (high - low) * share(random);
        ASSERT_EQ(bitsOf(local.stepOnPiece(piece, inside)),
                  bitsOf(whole.stepOnPiece(piece, inside)))
            << "piece " << piece;
      }
    }
  }
  EXPECT_FALSE(LocalCurve::covers(ModelKind::spline));
  EXPECT_FALSE(LocalCurve::covers(ModelKind::lc));
}

}  // namespace
}  // namespace tunlin::curve
