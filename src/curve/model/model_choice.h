#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "curve/model/curve_model.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/point_set.h"

namespace tunlin::curve {

// What --model names: one model, or auto, which chooses one from the points.
struct ModelRequest {
  bool automatic = true;
  ModelKind kind = ModelKind::linear;  // when not automatic
};

// "auto" or a model's name; no value for any other name.
std::optional<ModelRequest> modelRequestNamed(std::string_view name);

// The models auto chooses among, in the order a report lists them.
inline constexpr ModelKind kAutoCandidates[] = {ModelKind::linear, ModelKind::pchip,
                                                ModelKind::spline};

// The spline is taken over pchip only when its typical leave-one-out figure
// is at most this share of pchip's: its smoothing is chosen on the same
// points, which flatters its own figure.
inline constexpr double kSplineShare = 0.9;

// A cubic is taken over straight lines in f only when its typical figure is
// at most this share of theirs: nearly equal figures would swap from one
// point left out to the next, and straight lines are what loop controllers
// use.
inline constexpr double kCubicShare = 0.9;

// Below this many inner points the share a cubic must reach shrinks, as
// (inner points / kFewInnerPoints)^1.5: a handful of points left out cannot tell a
// curve that meets the next point from one that meets these by chance, and a
// choice that swings between them from one point left out to the next is
// worse than either.
inline constexpr std::size_t kFewInnerPoints = 16;

// The share a cubic must reach against straight lines with this many inner
// points.
double cubicShareFor(std::size_t innerPoints);

struct Candidate {
  ModelKind kind = ModelKind::linear;
  LeaveOneOut errors;
};

// auto's choice by the typical leave-one-out figure in kHz (the RMS without
// the worst kWorstShareAside of the points): the spline where it beats pchip
// by kSplineShare, else pchip; that one where it beats straight lines by
// cubicShareFor, else straight lines. Measured as a new point meets it (the
// choice made again without each point of a file, bench/loo-ratio), against
// straight lines in f: 0.78, 0.97 and 0.54 on the shared loops (40 m sweep,
// full path, SH123), 0.58, 1.00 and 0.78 on three real loops from elsewhere
// (tests/curve/data); on the 342 loops of bench/loop-families above 1.10 on
// 7, at most 1.64 (7 points, a gap of two thirds of the range), where the
// whole RMS and one share had 25, at most 3.0.
struct ModelChoice {
  ModelKind chosen = ModelKind::linear;
  ModelKind runnerUp = ModelKind::pchip;
  std::vector<Candidate> candidates;  // as kAutoCandidates
  const Candidate& of(ModelKind kind) const;
};

// `lines`: the set's measured points, as leaveOneOut takes them.
ModelChoice chooseModel(const PointSet& set, std::span<const MeasuredPoint> lines = {},
                        LeftOutDetail detail = LeftOutDetail::everyFigure);
ModelChoice chooseModel(const LeaveOneOutBasis& basis,
                        LeftOutDetail detail = LeftOutDetail::everyFigure);

// The model a request gives for these points.
ModelKind resolvedModel(const ModelRequest& request, const PointSet& set,
                        std::span<const MeasuredPoint> lines = {});

// auto's own leave-one-out: up to kExactPoints points, nested (for each point
// the choice, and the spline's smoothing, made again from the others, so that
// the figure is what a new point meets); above, the chosen candidate's.
struct AutoLeaveOneOut {
  LeaveOneOut errors;
  bool nested = false;
  std::vector<ModelKind> choices;  // for each point left out, when nested
};

AutoLeaveOneOut autoLeaveOneOut(const PointSet& set, std::span<const MeasuredPoint> lines,
                                const ModelChoice& choice);

// What a request gives on a set: the model the curve is made by and its
// leave-one-out figures (auto's own for auto).
struct ModelFigures {
  ModelKind kind = ModelKind::linear;
  std::optional<ModelChoice> choice;  // auto's
  LeaveOneOut errors;
  bool nested = false;
  LeaveOneOut lc;  // the two-point model's summary, to stand beside
  // The spline of all the points, when it is the model.
  const SmoothingSpline* spline() const;
};

// Above kExactPoints points auto's candidates are figured with
// `largeCandidates` (the chosen one again with every figure): their summary
// in kHz, enough for the choice, or with steps for a report that shows them.
ModelFigures modelFigures(const ModelRequest& request, const PointSet& set,
                          std::span<const MeasuredPoint> lines = {},
                          LeftOutDetail largeCandidates = LeftOutDetail::kiloHertzSummary);

}  // namespace tunlin::curve
