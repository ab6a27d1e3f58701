/*
 * Works out the figures of one measured curve on demand and keeps them: the chosen curve, its
 * leave-one-out errors, each model's summary, backlash, repeatability, uncertainty and what the
 * warnings need. Most accessors fill an empty slot on the first call and return a reference to it
 * afterwards, calling each other for what they build on. The slots have no lock, so computeAhead,
 * which fills them on threads, splits the work so that no two parts fill the same one. Releasing
 * the leave-one-out storage belongs after those figures are made.
 */
#include "curve/model/curve_analysis.h"

#include <algorithm>
#include <cmath>

#include "curve/model/parts_on_threads.h"

namespace tunlin::curve {

// Whatever the given figures already hold is returned as it stands and not worked out again.
CurveAnalysis::CurveAnalysis(MeasuredCurve points, ModelRequest request, Given given)
    : points_(std::move(points)), request_(request), known_(std::move(given)) {}

CurveAnalysis::~CurveAnalysis() = default;

const LeaveOneOutBasis& CurveAnalysis::basis() const {
  if (!basis_) basis_ = std::make_unique<LeaveOneOutBasis>(points_.set, points_.measured);
  return *basis_;
}

// Shares its slot with chosenForLeaveOneOut: whichever runs first makes the curve, and the other
// returns that one.
const ChosenCurve& CurveAnalysis::chosen() const {
  if (!known_.chosen) known_.chosen = chooseCurve(request_, curvePoints(points_.set));
  return *known_.chosen;
}

const ChosenCurve& CurveAnalysis::chosenForLeaveOneOut() const {
  if (!known_.chosen) {
    std::vector<double> measured(points_.set.points.size());
    // One measured frequency for each point of the set, in the same order, handed to chooseCurve
    // beside the points.
    for (std::size_t i = 0; i < measured.size(); ++i) {
      measured[i] = points_.set.points[i].measuredKHz;
    }
    known_.chosen = chooseCurve(request_, curvePoints(points_.set), measured);
  }
  return *known_.chosen;
}

bool CurveAnalysis::ownFiguresAreTheSpline() const {
  const std::size_t points = points_.set.points.size();
  return request_.automatic ? points > kNestedPoints : request_.kind == ModelKind::spline;
}

const LeaveOneOut& CurveAnalysis::leaveOneOut() const {
  if (!known_.leaveOneOut) {
    // A local model's figures need no curve of all the points; auto's and
    // the spline's come with the smoothing searched there.
    const bool searched = request_.automatic || request_.kind == ModelKind::spline;
    // A local model passes on its curve only if one is already made, else null, so none is built
    // just for this. Auto up to kNestedPoints takes chosen(); auto above that, and a spline
    // request, take the curve made with the measured frequencies.
    const ChosenCurve* whole = !searched ? (known_.chosen ? &*known_.chosen : nullptr)
                               : ownFiguresAreTheSpline() ? &chosenForLeaveOneOut()
                                                          : &chosen();
    known_.leaveOneOut = requestLeaveOneOut(request_, basis(), whole);
  }
  return *known_.leaveOneOut;
}

const LeaveOneOut& CurveAnalysis::modelSummary(ModelKind kind) const {
  std::optional<LeaveOneOut>& summary = known_.models[static_cast<std::size_t>(kind)];
  if (summary) return *summary;
  // The request's own figure, once made, only needs summing up; computeAhead therefore calls
  // leaveOneOut() before the summaries.
  if (!request_.automatic && request_.kind == kind && known_.leaveOneOut) {
    summary = summaryOf(*known_.leaveOneOut);
    return *summary;
  }
  // Above the nested figure's reach auto's own figure is the spline's.
  if (kind == ModelKind::spline && request_.automatic &&
      points_.set.points.size() > kNestedPoints) {
    summary = summaryOf(leaveOneOut());
    return *summary;
  }
  // The spline model's curve is auto's where auto searches its smoothing.
  const bool sameSpline =
      kind == ModelKind::spline &&
      (request_.automatic ? points_.set.points.size() >= kFewestSearched : request_.kind == kind);
  if (sameSpline) {
    const ChosenCurve& curve = chosenForLeaveOneOut();
    // Qualified because the member of the same name hides the free function. The curve and its
    // smoothing go along with the call.
    summary = tunlin::curve::leaveOneOut(
        kind, basis(), LeftOutDetail::summaryOnly,
        WholeCurve{curve.curve, curve.smoothing.smoothing, curve.smoothing.leftOut.get()});
  } else {
    summary = tunlin::curve::leaveOneOut(kind, basis(), LeftOutDetail::summaryOnly);
  }
  return *summary;
}

const Travels& CurveAnalysis::travels() const {
  if (!travels_) travels_ = travelsOf(points_.everyPoint());
  return *travels_;
}

bool CurveAnalysis::cameBothWays() const {
  return curve::cameBothWays(travels());
}

bool CurveAnalysis::mixesDirections() const {
  // With points_.travel set this is false even if points came both ways, and uncertainty then
  // leaves the backlash out.
  return cameBothWays() && !points_.travel;
}

const std::optional<Backlash>& CurveAnalysis::backlash() const {
  // An optional within an optional: the outer one says whether the backlash was worked out, the
  // inner one whether there is any. A result of none is thus remembered and not tried again.
  if (!known_.backlash) {
    known_.backlash =
        cameBothWays() ? backlashOf(points_.everyPoint(), request_) : std::optional<Backlash>();
  }
  return *known_.backlash;
}

std::optional<double> CurveAnalysis::repeatabilitySteps() const {
  const std::vector<RepeatedStep>& repeated = repeatedSteps();
  // Returns before chosen() is called, so without repeated steps no curve is made for this.
  if (repeated.empty()) return std::nullopt;
  // Steps whose points spread over bands tell nothing of repeatability.
  const std::vector<StepOverBands>& over = stepsOverBands();
  const FittedCurve& curve = chosen().curve;
  const std::vector<StepPoint>& set = points_.set.points;
  StepSpreads spreads;
  std::vector<double> slopeOf(set.size(), 0.0);
  std::vector<bool> counted(set.size(), false);
  for (const RepeatedStep& step : repeated) {
    const bool overBands = std::any_of(over.begin(), over.end(), [&](const StepOverBands& o) {
      return o.step.index == step.index;
    });
    if (overBands) continue;
    const double at = set[step.index].step;
    // At least one whole step to each side: a curve of 400 steps would give 0.4 and takes 1, one
    // of 5000 takes 5. The window is then cut at the curve's ends.
    const double reach = std::max(1.0, (curve.highestStep() - curve.lowestStep()) / 1000);
    const double low = std::max(curve.lowestStep(), at - reach);
    const double high = std::min(curve.highestStep(), at + reach);
    slopeOf[step.index] = (curve.frequencyAt(high) - curve.frequencyAt(low)) / (high - low);
    counted[step.index] = true;
    // Each repeated step gives up one degree of freedom to its own mean level: three readings add
    // 2.
    spreads.freedom += set[step.index].count - 1;
  }
  for (const MeasuredPoint& line : points_.measured) {
    // The binary search relies on the set being sorted by rising step.
    const auto point =
        std::lower_bound(set.begin(), set.end(), line.step,
                         [](const StepPoint& p, std::int32_t step) { return p.step < step; });
    if (point == set.end() || point->step != line.step) continue;
    const auto index = static_cast<std::size_t>(point - set.begin());
    // Passes over readings at steps that were not repeated or that spread over bands, for which no
    // slope was worked out.
    if (!counted[index]) continue;
    spreads.kHzOff.push_back(line.frequencyKHz - point->measuredKHz);
    // Pushed together with kHzOff, so entry i of both lists belongs to the same reading.
    spreads.slopes.push_back(slopeOf[index]);
  }
  return pooledStepsDeviation(spreads);
}

const Uncertainty& CurveAnalysis::uncertainty() const {
  if (!known_.uncertainty) {
    std::optional<double> backlashSteps;
    // The backlash is fitted only where the directions are mixed, and its sign is dropped, as only
    // its size adds to the uncertainty.
    if (mixesDirections() && backlash()) backlashSteps = std::fabs(backlash()->medianSteps);
    known_.uncertainty = uncertaintyOf(leaveOneOut(), repeatabilitySteps(), backlashSteps);
  }
  return *known_.uncertainty;
}

const std::vector<MonotoneViolation>& CurveAnalysis::againstTheRest() const {
  if (!known_.againstTheRest) known_.againstTheRest = monotoneViolations(points_.set);
  return *known_.againstTheRest;
}

const std::vector<Plateau>& CurveAnalysis::plateaus() const {
  if (!known_.plateaus) known_.plateaus = findPlateaus(curvePoints(points_.set));
  return *known_.plateaus;
}

const std::vector<RepeatedStep>& CurveAnalysis::repeatedSteps() const {
  if (!known_.repeatedSteps) {
    known_.repeatedSteps = curve::repeatedSteps(points_.set, points_.measured);
  }
  return *known_.repeatedSteps;
}

const std::vector<StepOverBands>& CurveAnalysis::stepsOverBands() const {
  if (!known_.stepsOverBands) {
    // Fills the slot of repeatedSteps too, if it is still empty.
    known_.stepsOverBands = curve::stepsOverBands(points_.set, repeatedSteps(), points_.measured);
  }
  return *known_.stepsOverBands;
}

void CurveAnalysis::computeAhead(std::span<const ModelKind> summaries) const {
  const bool done =
      known_.leaveOneOut && std::all_of(summaries.begin(), summaries.end(), [this](ModelKind kind) {
        return known_.models[static_cast<std::size_t>(kind)].has_value();
      });
  if (done) return;
  basis();  // shared by every part, made first
  // The parts that need the chosen curve (its own figure; the spline's,
  // which may be auto's curve) in one, each other model's in one of its own.
  // The request's own model's summary is its figure's, so with it too.
  std::vector<ModelKind> apart;
  std::vector<ModelKind> withChosen;
  for (const ModelKind kind : summaries) {
    // Under auto no model counts as own, so only the spline joins withChosen; a request for a
    // local model puts both that model and the spline there.
    const bool own = !request_.automatic && request_.kind == kind;
    (kind == ModelKind::spline || own ? withChosen : apart).push_back(kind);
  }
  // Two parts, not one a model: each model's curve of many points held at
  // once would cost more memory than the time it saves.
  runStretches(apart.empty() ? 1 : 2, 1, [&](std::size_t, std::size_t first, std::size_t last) {
    // Holds for a stretch of one part or of both, which then run in turn.
    for (std::size_t part = first; part < last; ++part) {
      if (part == 0) {
        leaveOneOut();
        for (const ModelKind kind : withChosen) modelSummary(kind);
        // The warnings' figures, which need none of the other part's, while
        // it still runs (the other models' figures take longer).
        if (!apart.empty()) warnedOf();
      } else {
        // These kinds never reach the chosen curve or the request's own figure, so this part
        // writes nothing but its own slots of known_.models while part 0 fills the rest.
        for (const ModelKind kind : apart) modelSummary(kind);
      }
    }
  });
}

void CurveAnalysis::warnedOf() const {
  againstTheRest();
  plateaus();
  stepsOverBands();
}

// The figures and the chosen curve stay. Call it once no more leave-one-out figures are wanted,
// since basis() would build its storage anew.
void CurveAnalysis::releaseLeaveOneOutStorage() {
  basis_.reset();
  points_.set.monotone.reset();
  if (known_.chosen) known_.chosen->smoothing.leftOut.reset();
}

LookupCurve CurveAnalysis::lookupCurve() const& {
  return LookupCurve::fromModel(points_.name, chosen().curve);
}

LookupCurve CurveAnalysis::lookupCurve() && {
  // Makes sure the slot holds a curve before it is moved out; afterwards the kept curve is spent,
  // hence only on an analysis being given up.
  chosen();
  return LookupCurve::fromModel(points_.name, std::move(known_.chosen->curve));
}

}  // namespace tunlin::curve
