#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "curve/model/backlash.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/lookup_curve.h"
#include "curve/model/model_choice.h"
#include "curve/model/plateaus.h"
#include "curve/model/point_set.h"
#include "curve/model/uncertainty.h"

namespace tunlin::curve {

// What a command tells of the curve of measured points, made once per
// command: the points, the model the request makes and its curve, the
// leave-one-out figures of it and of every model, the directions the points
// came from and the backlash between them, the uncertainty of a look-up,
// the points against the rest, plateaus, steps measured more than once and
// steps whose points spread over bands. Each is computed when first asked
// for and kept, so that a command pays only for what it prints (step
// --points without --error makes the curve alone). fit, compare, plot, step
// and freq, follow and the controller's move read it; the reports are text
// over it.
class CurveAnalysis {
 public:
  // Figures given instead of computed, as a report's test states them; any
  // not given is computed from the points when asked for.
  struct Given {
    std::optional<ChosenCurve> chosen;
    std::optional<LeaveOneOut> leaveOneOut;
    std::array<std::optional<LeaveOneOut>, 5> models;  // by ModelKind
    std::optional<std::optional<Backlash>> backlash;
    std::optional<Uncertainty> uncertainty;
    std::optional<std::vector<MonotoneViolation>> againstTheRest;
    std::optional<std::vector<Plateau>> plateaus;
    std::optional<std::vector<RepeatedStep>> repeatedSteps;
    std::optional<std::vector<StepOverBands>> stepsOverBands;
  };

  CurveAnalysis(MeasuredCurve points, ModelRequest request, Given given = {});
  // It refers to its own points: it stays where it was made.
  CurveAnalysis(const CurveAnalysis&) = delete;
  CurveAnalysis& operator=(const CurveAnalysis&) = delete;
  ~CurveAnalysis();

  const MeasuredCurve& points() const { return points_; }
  const ModelRequest& request() const { return request_; }
  // The curve the request makes of the points, and how.
  const ChosenCurve& chosen() const;
  // The leave-one-out of the request, every figure kept: a model's, auto's
  // own (nested up to kNestedPoints points).
  const LeaveOneOut& leaveOneOut() const;
  // Each model's leave-one-out summary, for compare.
  const LeaveOneOut& modelSummary(ModelKind kind) const;
  // The points' directions, of every point read (also those --direction left
  // aside), and whether they came both ways: the one place that decides
  // whether a backlash can be measured.
  const Travels& travels() const;
  bool cameBothWays() const;
  // The backlash between the directions' curves by the request's model,
  // where the points came both ways.
  const std::optional<Backlash>& backlash() const;
  // Whether the curve is made from points of both directions mixed.
  bool mixesDirections() const;
  const Uncertainty& uncertainty() const;
  const std::vector<MonotoneViolation>& againstTheRest() const;
  const std::vector<Plateau>& plateaus() const;
  const std::vector<RepeatedStep>& repeatedSteps() const;
  const std::vector<StepOverBands>& stepsOverBands() const;
  // The chosen curve as a look-up works on it, named by the points file;
  // from an analysis that is done with, the curve itself, not a copy.
  LookupCurve lookupCurve() const&;
  LookupCurve lookupCurve() &&;

  // The request's own leave-one-out and these models' summaries computed
  // ahead, the chosen curve's on one thread and the others' on another,
  // for a report that prints them all.
  void computeAhead(std::span<const ModelKind> summaries) const;
  // What the leave-one-outs shared (the monotone fit's pools, the trends
  // without each point) let go, once the figures a command prints are
  // computed; a figure asked for later makes it again.
  void releaseLeaveOneOutStorage();

 private:
  const LeaveOneOutBasis& basis() const;
  // What the reports' warnings are made of (the points against the rest,
  // plateaus, steps over several bands), found.
  void warnedOf() const;
  // The chosen curve, made with the spline's figures of each point left out
  // where its leave-one-out will be asked for: they come from the system its
  // smoothing was searched on.
  const ChosenCurve& chosenForLeaveOneOut() const;
  // Whether the request's own figures are the spline's hat-matrix ones.
  bool ownFiguresAreTheSpline() const;
  std::optional<double> repeatabilitySteps() const;

  MeasuredCurve points_;
  ModelRequest request_;
  mutable Given known_;
  mutable std::optional<Travels> travels_;
  mutable std::unique_ptr<LeaveOneOutBasis> basis_;
};

}  // namespace tunlin::curve
