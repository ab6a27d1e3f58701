#include "curve/model/model_choice.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "curve/input/curve_error.h"
#include "curve/model/parts_on_threads.h"

namespace tunlin::curve {
namespace {

ModelChoice chosenAmong(std::vector<Candidate> candidates) {
  ModelChoice choice;
  choice.candidates = std::move(candidates);
  const LeaveOneOut& lines = choice.of(ModelKind::linear).errors;
  const double linear = typicalKHzOf(lines);
  const double pchip = typicalKHzOf(choice.of(ModelKind::pchip).errors);
  const double spline = typicalKHzOf(choice.of(ModelKind::spline).errors);
  const ModelKind cubic = spline <= kSplineShare * pchip ? ModelKind::spline : ModelKind::pchip;
  const double cubicFigure = cubic == ModelKind::spline ? spline : pchip;
  // Without an inner point there is nothing to choose by: the ideal loop's
  // straight line in 1/f^2, as pchip lays two points.
  if (lines.count == 0) {
    choice.chosen = ModelKind::pchip;
    choice.runnerUp = ModelKind::linear;
  } else if (cubicFigure <= cubicShareFor(lines.count) * linear && linear > 0.0) {
    choice.chosen = cubic;
    choice.runnerUp = ModelKind::linear;
  } else {
    choice.chosen = ModelKind::linear;
    choice.runnerUp = cubic;
  }
  return choice;
}

}  // namespace

double cubicShareFor(std::size_t innerPoints) {
  if (innerPoints >= kFewInnerPoints) return kCubicShare;
  return kCubicShare *
         std::pow(static_cast<double>(innerPoints) / static_cast<double>(kFewInnerPoints), 1.5);
}

std::optional<ModelRequest> modelRequestNamed(std::string_view name) {
  if (name == "auto") return ModelRequest{};
  if (const std::optional<ModelKind> kind = modelNamed(name)) return ModelRequest{false, *kind};
  return std::nullopt;
}

const Candidate& ModelChoice::of(ModelKind kind) const {
  for (const Candidate& candidate : candidates) {
    if (candidate.kind == kind) return candidate;
  }
  throw std::invalid_argument("no such candidate");
}

ModelChoice chooseModel(const PointSet& set, std::span<const MeasuredPoint> lines,
                        LeftOutDetail detail) {
  return chooseModel(LeaveOneOutBasis(set, lines), detail);
}

ModelChoice chooseModel(const LeaveOneOutBasis& basis, LeftOutDetail detail) {
  std::vector<Candidate> candidates;
  for (const ModelKind kind : kAutoCandidates) {
    candidates.push_back({kind, leaveOneOut(kind, basis, detail)});
  }
  return chosenAmong(std::move(candidates));
}

ModelKind resolvedModel(const ModelRequest& request, const PointSet& set,
                        std::span<const MeasuredPoint> lines) {
  return request.automatic ? chooseModel(set, lines).chosen : request.kind;
}

namespace {

// One point, or one line of a step measured more than once, left out for the
// nested figure: the set without it and its measured points.
struct Removal {
  std::size_t k = 0;                    // the set's point
  const MeasuredPoint* line = nullptr;  // of a step measured more than once
};

// What the rest chooses and its curve says at the point left out; no value
// where the rest makes no curve.
std::optional<std::pair<LeftOutPoint, ModelKind>> nestedFigure(const PointSet& set,
                                                               std::span<const MeasuredPoint> lines,
                                                               const Removal& removal) {
  const StepPoint& point = set.points[removal.k];
  std::vector<MeasuredPoint> restLines;
  restLines.reserve(lines.size());
  for (const MeasuredPoint& line : lines) {
    const bool removed = removal.line ? &line == removal.line : line.step == point.step;
    if (!removed) restLines.push_back(line);
  }
  LeftOutPoint out;
  out.step = point.step;
  PointSet rest;
  try {
    if (removal.line) {
      rest = withoutLine(set, removal.k, lines, *removal.line);
      out.line = removal.line->line;
      out.frequencyKHz = removal.line->frequencyKHz;
    } else {
      rest = withoutPoint(set, removal.k);
      out.line = point.firstLine;
      out.frequencyKHz = point.measuredKHz;
    }
  } catch (const CurveError&) {
    return std::nullopt;
  }
  const ModelChoice restChoice = chooseModel(rest, restLines, LeftOutDetail::kiloHertzSummary);
  const std::vector<CurvePoint> points = curvePoints(rest);
  const std::shared_ptr<const SmoothingSpline>& spline =
      restChoice.of(ModelKind::spline).errors.spline;
  const FittedCurve curve = restChoice.chosen == ModelKind::spline && spline
                                ? makeSplineCurve(points, *spline)
                                : makeCurve(restChoice.chosen, points);
  out.curveKHz = curve.frequencyAt(out.step);
  out.curveStep = curve.stepFor(
      std::clamp(out.frequencyKHz, curve.lowestFrequency(), curve.highestFrequency()));
  return std::make_pair(out, restChoice.chosen);
}

}  // namespace

AutoLeaveOneOut autoLeaveOneOut(const PointSet& set, std::span<const MeasuredPoint> lines,
                                const ModelChoice& choice) {
  AutoLeaveOneOut result;
  if (set.points.size() > kExactPoints) {
    result.errors = choice.of(choice.chosen).errors;
    return result;
  }
  result.nested = true;
  std::vector<Removal> removals;
  for (std::size_t k = 1; k + 1 < set.points.size(); ++k) {
    const StepPoint& point = set.points[k];
    if (point.count == 1 || lines.empty()) {
      removals.push_back({k, nullptr});
      continue;
    }
    for (const MeasuredPoint& line : lines) {
      if (line.step == point.step) removals.push_back({k, &line});
    }
  }
  // Each removal is a whole choice on the rest: spread over the processor's
  // threads, each result in its removal's place.
  std::vector<std::optional<std::pair<LeftOutPoint, ModelKind>>> figures(removals.size());
  const std::size_t parts =
      std::min<std::size_t>(std::min<std::size_t>(processorsToRunOn(), 8), removals.size());
  runParts(parts, [&](std::size_t first) {
    for (std::size_t i = first; i < removals.size(); i += parts) {
      figures[i] = nestedFigure(set, lines, removals[i]);
    }
  });
  for (const auto& figure : figures) {
    if (!figure) continue;
    result.errors.points.push_back(figure->first);
    result.choices.push_back(figure->second);
  }
  summarise(result.errors);
  return result;
}

namespace {

// auto's candidates figured on many points, with lc's summary beside: the
// spline's smoothing is searched on one thread while the other figures
// spread over the rest.
std::vector<Candidate> candidatesWithLc(const LeaveOneOutBasis& basis, LeftOutDetail detail,
                                        LeaveOneOut& lc) {
  std::vector<Candidate> candidates;
  for (const ModelKind kind : kAutoCandidates) candidates.push_back({kind, {}});
  Candidate& spline = *std::find_if(candidates.begin(), candidates.end(),
                                    [](const Candidate& c) { return c.kind == ModelKind::spline; });
  runParts(2, [&](std::size_t part) {
    if (part == 1) {
      spline.errors = leaveOneOut(ModelKind::spline, basis, detail);
      return;
    }
    lc = leaveOneOut(ModelKind::lc, basis, LeftOutDetail::summaryOnly);
    for (Candidate& candidate : candidates) {
      if (&candidate != &spline) candidate.errors = leaveOneOut(candidate.kind, basis, detail);
    }
  });
  return candidates;
}

}  // namespace

ModelFigures modelFigures(const ModelRequest& request, const PointSet& set,
                          std::span<const MeasuredPoint> lines, LeftOutDetail largeCandidates) {
  ModelFigures figures;
  if (set.points.size() < 3) {
    figures.kind = request.automatic ? ModelKind::pchip : request.kind;
    if (request.automatic) figures.choice = chooseModel(set, lines);
    return figures;
  }
  const LeaveOneOutBasis basis(set, lines);
  const bool large = set.points.size() > kExactPoints;
  if (!request.automatic || !large) {
    figures.lc = leaveOneOut(ModelKind::lc, basis, LeftOutDetail::summaryOnly);
  }
  if (!request.automatic) {
    figures.kind = request.kind;
    figures.errors = leaveOneOut(request.kind, basis);
    return figures;
  }
  // Above the nested figure's reach only the chosen model's points are
  // shown: the others are chosen among by their summary.
  figures.choice = large ? chosenAmong(candidatesWithLc(basis, largeCandidates, figures.lc))
                         : chooseModel(basis, LeftOutDetail::everyFigure);
  if (large) {
    Candidate& chosen = figures.choice->candidates[static_cast<std::size_t>(
        std::find_if(figures.choice->candidates.begin(), figures.choice->candidates.end(),
                     [&](const Candidate& c) { return c.kind == figures.choice->chosen; }) -
        figures.choice->candidates.begin())];
    // Its figures again, each one kept: the typical one as the choice found it.
    const std::optional<double> typical = chosen.errors.typicalKHz;
    chosen.errors =
        leaveOneOut(chosen.kind, basis, LeftOutDetail::everyFigure, chosen.errors.spline);
    chosen.errors.typicalKHz = typical;
  }
  figures.kind = figures.choice->chosen;
  AutoLeaveOneOut own = autoLeaveOneOut(set, lines, *figures.choice);
  figures.errors = std::move(own.errors);
  figures.nested = own.nested;
  return figures;
}

const SmoothingSpline* ModelFigures::spline() const {
  if (kind != ModelKind::spline) return nullptr;
  return (choice ? choice->of(ModelKind::spline).errors.spline : errors.spline).get();
}

}  // namespace tunlin::curve
