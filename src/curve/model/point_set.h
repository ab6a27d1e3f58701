#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/model/curve_point.h"
#include "curve/model/points_file.h"

namespace tunlin::curve {

// The measured points at one step, combined.
struct StepPoint {
  std::int32_t step = 0;
  double measuredKHz = 0.0;  // the mean of the points at this step
  double curveKHz = 0.0;     // the measured value made monotone with the rest
  int count = 0;             // points at this step
  double spreadKHz = 0.0;    // the highest minus the lowest of them
  int firstLine = 0;         // the line of the first of them
  bool pooled = false;       // pooled with neighbours that ran against the direction
};

// What a curve is made from: one point a step, by rising step, monotone in
// the direction of the curve.
struct PointSet {
  std::vector<StepPoint> points;
  Direction direction = Direction::rising;
};

// Sorts and averages the points, decides the direction by the pairs of points
// (so that a wrong point cannot turn it) and pools the points against it.
// Fewer than two distinct steps, one frequency at every step, or as many
// pairs rising as falling are a CurveError naming `name`.
PointSet makePointSet(std::span<const MeasuredPoint> points, std::string_view name);

// Measured points read and combined, with the name of the file they came
// from as messages show it.
struct MeasuredCurve {
  std::string name;
  std::vector<MeasuredPoint> measured;
  PointSet set;
};

// Reads a points file and makes its point set; errors name `name`.
MeasuredCurve readMeasuredCurve(ByteSource bytes, std::string name,
                                std::optional<FrequencyUnit> unit);

// The set's points as a curve passes through them: (step, curveKHz).
std::vector<CurvePoint> curvePoints(const PointSet& set);

// A point against the direction of the rest, for the report.
struct MonotoneViolation {
  std::int32_t step = 0;
  double measuredKHz = 0.0;
  double distanceKHz = 0.0;  // measured minus the monotone curve
  int firstLine = 0;
};

// The pooled points that the monotone curve does not pass through.
std::vector<MonotoneViolation> monotoneViolations(const PointSet& set);

}  // namespace tunlin::curve
