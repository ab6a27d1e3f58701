#pragma once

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
struct LeftOutPoint {
  double step = 0.0;
  int line = 0;               // in the file (the first of its step's without the lines)
  double frequencyKHz = 0.0;  // measured
  double curveKHz = 0.0;      // the rest's frequency at the point's step
  // The rest's step for the measured frequency; for one beyond the rest's
  // range, the step of its nearest end.
  double curveStep = 0.0;
  double errorKHz() const { return curveKHz - frequencyKHz; }
  double errorSteps() const { return curveStep - step; }
};

// The share of the points, the worst, that a typical figure leaves aside
// (rounded down, so none of fewer than seven): one point that no curve meets
// (a glitch of the drive, the end of a sweep where the curve turns fast)
// should not decide how two curves compare on the others.
inline constexpr double kWorstShareAside = 0.15;

struct LeaveOneOut {
  std::vector<LeftOutPoint> points;  // by rising step
  // Over the points; all 0 when there is no inner point.
  double maxKHz = 0.0;  // the largest absolute error
  double rmsKHz = 0.0;
  // The RMS without the worst kWorstShareAside of the points, where it was
  // found as the figures came (none of them kept); typicalKHzOf gives it in
  // every case.
  std::optional<double> typicalKHz;
  double maxSteps = 0.0;
  double rmsSteps = 0.0;
  double smoothing = 0.0;  // of the spline: chosen on all the points
  // The spline model's spline of all the points, for what is made of it next.
  std::shared_ptr<const SmoothingSpline> spline;
  std::size_t count = 0;  // of the points left out, kept or not
};

// Up to this many points auto's figure is nested, a step measured more than
// once is left out a line at a time by making the set anew, and the spline's
// smoothing is searched on all the points.
inline constexpr std::size_t kExactPoints = kWholeSearchPoints;

// The summary of the figures of points.
void summarise(LeaveOneOut& errors);

// The RMS in kHz without the worst kWorstShareAside of the points: as found,
// else of the points kept.
double typicalKHzOf(const LeaveOneOut& errors);

// What every model's leave-one-out of one set shares: the monotone fit with
// what a refit needs, the trend without each point. `set` and `lines` must outlive it.
struct LeaveOneOutBasis {
  explicit LeaveOneOutBasis(const PointSet& set, std::span<const MeasuredPoint> lines = {});
  const PointSet& set;
  std::span<const MeasuredPoint> lines;
  std::shared_ptr<const MonotonePools> pools;
  std::vector<std::optional<Direction>> trends;
};

// How much a leave-one-out keeps: every figure; the figures in kHz alone (the
// steps left at the points' own, quicker, for a choice by kHz); the summary
// alone, no point kept; the summary in kHz alone.
enum class LeftOutDetail { everyFigure, kiloHertzOnly, summaryOnly, kiloHertzSummary };

// Leaves out each point of the set but the lowest and the highest step in
// turn (with every measurement at its step) and compares its measured
// frequency (the mean at its step, before the monotone fit) with the curve
// made from the others, as the set of the file without that point would
// make it: the monotone fit made again without it, then the model's curve.
// Only the neighbourhood is refitted (the pools around the point, the pieces
// around them), so that each point costs about O(log n) where nothing is
// pooled. Where the refitted window would pass 64 values (pools of dozens of
// points), the others keep their values.
// The spline's smoothing is chosen once, on all the points, and its figures
// come from the diagonal of its hat matrix on the monotone points of all
// (linear in the points; a point whose removal moves its pooled neighbours
// moves them under a spline by a fraction of that), its step from the slope
// of the curve there.
//
// With the set's measured points, a step measured more than once is left
// out a line at a time: the others at its step stay, their mean in its place
// (up to kExactPoints steps by making the set anew without the line, above
// by the others' mean as the curve's frequency there).
// `spline`: the spline of all the points, where it is known already (else
// its smoothing is chosen).
LeaveOneOut leaveOneOut(ModelKind kind, const LeaveOneOutBasis& basis,
                        LeftOutDetail detail = LeftOutDetail::everyFigure,
                        std::shared_ptr<const SmoothingSpline> spline = nullptr);
LeaveOneOut leaveOneOut(ModelKind kind, const PointSet& set,
                        std::span<const MeasuredPoint> measured = {},
                        LeftOutDetail detail = LeftOutDetail::everyFigure);

}  // namespace tunlin::curve
