#include "curve/model/model_choice.h"

#include <algorithm>
#include <utility>

#include "curve/model/parts_on_threads.h"

namespace tunlin::curve {
namespace {

// Point-fits each thread of a nested figure makes at least: a left-out point
// costs a search over the rest.
constexpr std::size_t kFitPointsPerThread = 20000;

}  // namespace

std::optional<ModelRequest> modelRequestNamed(std::string_view name) {
  if (const std::optional<ModelEntry> entry = modelEntryNamed(name)) return entry->request;
  return std::nullopt;
}

ChosenCurve chooseCurve(const ModelRequest& request, std::span<const CurvePoint> points,
                        std::span<const double> measuredKHz) {
  if (!request.automatic && request.kind != ModelKind::spline) {
    return {request, makeCurve(request.kind, points), {}};
  }
  SplineSmoothing smoothing;
  FittedCurve curve =
      makeSplineModel(points, request.automatic ? kFewestSearched : 3, &smoothing, measuredKHz);
  return {request, std::move(curve), std::move(smoothing)};
}

LeaveOneOut requestLeaveOneOut(const ModelRequest& request, const LeaveOneOutBasis& basis,
                               const ChosenCurve* whole, LeftOutDetail detail) {
  const PointSet& set = basis.set;
  std::optional<WholeCurve> known;
  if (whole) {
    known.emplace(
        WholeCurve{whole->curve, whole->smoothing.smoothing, whole->smoothing.leftOut.get()});
  }
  if (!request.automatic) return leaveOneOut(request.kind, basis, detail, known);
  if (set.points.size() > kNestedPoints) {
    return leaveOneOut(ModelKind::spline, basis, detail, known);
  }
  LeaveOneOut result;
  const bool bounded = set.points.size() > kWholeGridNestedPoints;
  result.method = bounded ? LeftOutMethod::nestedBounded : LeftOutMethod::nested;
  if (set.points.size() < 3) return result;
  const std::vector<Removal> removals = removalsOf(set, basis.lines);
  // Each removal's figure in its place; none where the rest makes no curve
  // or the point lies outside it.
  struct Figure {
    std::optional<LeftOutPoint> point;
    bool outside = false;
  };
  std::vector<Figure> figures(removals.size());
  // Many points: each rest's search starts where the whole set's least lay,
  // and is bounded to that valley. A thread's storage serves all its rests.
  const std::optional<double> start =
      bounded && whole ? whole->smoothing.leastCoarse : std::nullopt;
  const std::size_t perThread = std::max<std::size_t>(1, kFitPointsPerThread / set.points.size());
  runStretches(removals.size(), perThread, [&](std::size_t, std::size_t first, std::size_t last) {
    SplineWorkspace workspace;
    std::vector<CurvePoint> points;
    for (std::size_t i = first; i < last; ++i) {
      const std::optional<RemovedSet> removed = withoutRemoval(set, basis.lines, removals[i]);
      if (!removed) continue;
      points.clear();
      for (const StepPoint& point : removed->rest.points) {
        points.push_back({static_cast<double>(point.step), point.curveKHz});
      }
      const FittedCurve rest = makeSplineModelNear(points, kFewestSearched, start, workspace);
      figures[i].point = scoredAgainst(rest, removed->point);
      figures[i].outside = !figures[i].point;
    }
  });
  for (const Figure& figure : figures) {
    if (figure.point) result.points.push_back(*figure.point);
    if (figure.outside) ++result.outside;
  }
  summarise(result);
  if (detail == LeftOutDetail::summaryOnly) result.points.clear();
  return result;
}

}  // namespace tunlin::curve
