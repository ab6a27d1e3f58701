#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/input/points_file.h"
#include "curve/model/curve_point.h"
#include "curve/model/monotone_fit.h"

namespace tunlin::curve {

// The measured points at one step, combined.
// A set may hold a million of them: what a few need (the spread of a step
// measured more than once) is found when asked for.
struct StepPoint {
  std::int32_t step = 0;
  int count = 0;             // points at this step
  double measuredKHz = 0.0;  // the mean of the points at this step
  double curveKHz = 0.0;     // the measured value made monotone with the rest
  int firstLine = 0;         // the line of the first of them
};

// What a curve is made from: one point a step, by rising step, monotone in
// the direction of the curve.
struct PointSet {
  std::vector<StepPoint> points;
  Direction direction = Direction::rising;
  // The monotone fit the points' curveKHz come from, with its pools, for a
  // leave-one-out to refit from; none where the points were set otherwise.
  std::shared_ptr<const MonotonePools> monotone;
  PairCounts pairs;  // of the measured means, which decided the direction
};

// Sorts and averages the points, decides the direction by the pairs of points
// (so that a wrong point cannot turn it) and pools the points against it.
// Fewer than two distinct steps (every point at one step names it), one
// frequency at every step, or as many pairs rising as falling are a
// CurveError naming `name`.
PointSet makePointSet(std::span<const MeasuredPoint> points, std::string_view name);

// The set the points file would give without the points at the set's point
// `k`: the direction and the monotone fit made again. A CurveError where the
// rest makes no curve.
PointSet withoutPoint(const PointSet& set, std::size_t k);

// The set the points file would give without one line of a step measured
// more than once, the set's point `k`: `lines` are the file's measured points
// in its order, `left` the one left out.
PointSet withoutLine(const PointSet& set, std::size_t k, std::span<const MeasuredPoint> lines,
                     const MeasuredPoint& left);

// Measured points read and combined, with the name of the file they came
// from as messages show it.
struct MeasuredCurve {
  std::string name;
  std::vector<MeasuredPoint> measured;  // those the set is made of
  PointSet set;
  std::optional<Travel> travel;     // the one direction the set is made of
  std::vector<MeasuredPoint> read;  // with `travel`: every point of the file
  const std::vector<MeasuredPoint>& everyPoint() const { return travel ? read : measured; }
};

// The curve of the points that came one way; a CurveError naming the file
// where none did (or the file has no directions).
MeasuredCurve oneDirection(MeasuredCurve curve, Travel travel);

// Reads a points file and makes its point set; errors name `name`.
MeasuredCurve readMeasuredCurve(ByteSource bytes, std::string name,
                                std::optional<FrequencyUnit> unit);

// The set's measured frequencies by rising step, each weighted by its count
// of points, as the monotone fit takes them.
struct WeightedFrequencies {
  std::vector<double> kHz;
  std::vector<int> weights;
};
WeightedFrequencies weightedFrequencies(const PointSet& set);

// The set's points as a curve passes through them: (step, curveKHz).
std::vector<CurvePoint> curvePoints(const PointSet& set);

// A step measured more than once: the set's point and the lowest and the
// highest of its points.
struct RepeatedStep {
  std::size_t index = 0;
  double lowestKHz = 0.0;
  double highestKHz = 0.0;
  double spreadKHz() const { return highestKHz - lowestKHz; }
};

// The set's steps measured more than once, by rising step, from the points
// the set was made of; O(n log n).
std::vector<RepeatedStep> repeatedSteps(const PointSet& set, std::span<const MeasuredPoint> lines);

// A step whose frequencies spread wider than the gaps to its neighbours'
// (the steps before and after it, where it has them): a step resonates on one
// band, so its points are of several bands or named with a wrong step. A step
// listed over one band (a plateau) is no such step. With the lines of its
// points in the file.
struct StepOverBands {
  RepeatedStep step;
  std::vector<int> lines;
};
std::vector<StepOverBands> stepsOverBands(const PointSet& set,
                                          std::span<const RepeatedStep> repeated,
                                          std::span<const MeasuredPoint> lines);

// A point against the direction of the rest, for the report.
struct MonotoneViolation {
  std::int32_t step = 0;
  double measuredKHz = 0.0;
  double distanceKHz = 0.0;  // measured minus the monotone curve
  int firstLine = 0;
};

// The points that the monotone curve does not pass through: pooled with
// neighbours that ran against the direction (a point alone in its pool keeps
// its value).
std::vector<MonotoneViolation> monotoneViolations(const PointSet& set);

}  // namespace tunlin::curve
