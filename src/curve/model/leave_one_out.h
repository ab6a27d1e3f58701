#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "curve/model/curve_model.h"
#include "curve/model/curve_point.h"
#include "curve/model/monotone_fit.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// One inner point left out: what the curve made from the rest says there.
// A step is whole, so that a record is 32 bytes, not 40: a million of them
// fit where the spline's system was.
struct LeftOutPoint {
  std::int32_t step = 0;
  int line = 0;               // in the file (the first of its step's without the lines)
  double frequencyKHz = 0.0;  // measured
  double curveKHz = 0.0;      // the rest's frequency at the point's step
  double curveStep = 0.0;     // the rest's step for the measured frequency
  double errorKHz() const { return curveKHz - frequencyKHz; }
  double errorSteps() const { return curveStep - step; }
};

// How the figures were found.
enum class LeftOutMethod {
  refitted,   // the curve of the rest made again around the point
  hatMatrix,  // the spline's smoothing kept, from the diagonal of its hat matrix
  nested,     // the whole procedure made again on the rest, its smoothing searched again
  // The same, each rest's search of the coarse decades bounded to the valley
  // of the whole set's least (SplineWorkspace::chooseNear).
  nestedBounded,
};

struct LeaveOneOut {
  std::vector<LeftOutPoint> points;  // by rising step
  // Over the points; all 0 when there is no inner point.
  double maxSteps = 0.0;  // the largest absolute error
  double rmsSteps = 0.0;
  double maxKHz = 0.0;
  double rmsKHz = 0.0;
  std::size_t count = 0;  // of the points scored, kept or not
  // Points left out whose measured frequency lies outside the rest's curve:
  // the program gives no step for them, and they are no figure.
  std::size_t outside = 0;
  LeftOutMethod method = LeftOutMethod::refitted;
  double smoothing = 0.0;  // of the spline: chosen on all the points
};

// Up to this many points the spline's smoothing is searched on all the
// points, a step measured more than once is left out a line at a time by
// making the set anew, and auto's figure is nested.
inline constexpr std::size_t kExactPoints = kWholeSearchPoints;

// The summary of the figures of points.
void summarise(LeaveOneOut& errors);
// A leave-one-out without its figures of each point, which are not copied
// (a million of them are 40 MB).
LeaveOneOut summaryOf(const LeaveOneOut& errors);

// What every model's leave-one-out of one set shares: the monotone fit with
// what a refit needs, the trend without each point. `set` and `lines` must outlive it.
struct LeaveOneOutBasis {
  explicit LeaveOneOutBasis(const PointSet& set, std::span<const MeasuredPoint> lines = {});
  const PointSet& set;
  std::span<const MeasuredPoint> lines;
  std::shared_ptr<const MonotonePools> pools;
  std::vector<std::optional<Direction>> trends;
};

// How much a leave-one-out keeps: every figure, or the summary alone.
enum class LeftOutDetail { everyFigure, summaryOnly };

// Leaves out each point of the set but the lowest and the highest step in
// turn (with every measurement at its step) and compares its measured
// frequency (the mean at its step, before the monotone fit) with the curve
// made from the others, as the set of the file without that point would
// make it: the monotone fit made again without it, then the model's curve.
// Only the neighbourhood is refitted (the pools around the point, the pieces
// around them), so that each point costs about O(log n) where nothing is
// pooled. Where the refitted window would pass 64 values (pools of dozens of
// points), the others keep their values.
// The spline model's smoothing is chosen once, on all the points, and its
// figures come from the diagonal of its hat matrix on the monotone points of
// all (linear in the points; a point whose removal moves its pooled
// neighbours moves them under a spline by a fraction of that), its step from
// the slope of the curve there; where no smoothing makes the spline
// monotone, the model is pchip's and so are its figures.
//
// With the set's measured points, a step measured more than once is left
// out a line at a time: the others at its step stay, their mean in its place
// (up to kExactPoints steps by making the set anew without the line, above
// by the others' mean as the curve's frequency there).
// `whole`: the model's curve of all the points where it is made already,
// with the spline's smoothing (and its figures, where they came with it).
struct WholeCurve {
  const FittedCurve& curve;
  double smoothing = 0.0;
  // The spline's figures of each point left out, where they came with it.
  const std::vector<SplineLeftOut>* leftOut = nullptr;
};
LeaveOneOut leaveOneOut(ModelKind kind, const LeaveOneOutBasis& basis,
                        LeftOutDetail detail = LeftOutDetail::everyFigure,
                        std::optional<WholeCurve> whole = std::nullopt);
LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set,
                        std::span<const MeasuredPoint> measured = {},
                        LeftOutDetail detail = LeftOutDetail::everyFigure);

// The removals of a leave-one-out in their order: each inner point, and of a
// step measured more than once (with the set's measured points) each line.
struct Removal {
  std::size_t k = 0;                    // the set's point
  const MeasuredPoint* line = nullptr;  // of a step measured more than once
};
std::vector<Removal> removalsOf(const PointSet& set, std::span<const MeasuredPoint> lines);
// How many they are, without the list (a million of them are 16 MB).
std::size_t removalCountOf(const PointSet& set, std::span<const MeasuredPoint> lines);

// The set without a removal, as the file without it makes it, with the
// figure's step, line and measured frequency; none where the rest makes no
// curve.
struct RemovedSet {
  PointSet rest;
  LeftOutPoint point;  // its curve's figures yet to be found
};
std::optional<RemovedSet> withoutRemoval(const PointSet& set, std::span<const MeasuredPoint> lines,
                                         const Removal& removal);

// The figures of a left-out point against the rest's curve; none where its
// frequency lies outside that curve.
std::optional<LeftOutPoint> scoredAgainst(const FittedCurve& rest, LeftOutPoint point);

}  // namespace tunlin::curve
