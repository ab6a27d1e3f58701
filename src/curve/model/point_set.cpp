#include "curve/model/point_set.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/model/monotone_fit.h"
#include "curve/model/parts_on_threads.h"

namespace tunlin::curve {
namespace {

std::vector<StepPoint> averagedBySteps(std::span<const MeasuredPoint> points) {
  const auto byStep = [](const MeasuredPoint& a, const MeasuredPoint& b) {
    return a.step < b.step;
  };
  // A sweep is mostly in step order already: then no copy is sorted.
  std::vector<MeasuredPoint> copy;
  std::span<const MeasuredPoint> sorted = points;
  if (!std::is_sorted(points.begin(), points.end(), byStep)) {
    copy.assign(points.begin(), points.end());
    // Stable, so that the first of a step is the first in the file.
    std::stable_sort(copy.begin(), copy.end(), byStep);
    sorted = copy;
  }
  std::vector<StepPoint> steps;
  steps.reserve(sorted.size());
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t end = i;
    double sum = 0.0;
    for (; end < sorted.size() && sorted[end].step == sorted[i].step; ++end) {
      sum += sorted[end].frequencyKHz;
    }
    StepPoint point;
    point.step = sorted[i].step;
    point.count = static_cast<int>(end - i);
    point.measuredKHz = point.count == 1 ? sum : sum / point.count;
    point.firstLine = sorted[i].line;
    steps.push_back(point);
    i = end;
  }
  return steps;
}

}  // namespace

namespace {

// The pairs are counted on a second thread from twice this many points, where
// it pays for its start.
constexpr std::size_t kPointsForGuessedFit = 25000;

// The direction and the monotone fit of averaged points.
void fitMonotone(PointSet& set, const std::string& prefix) {
  WeightedFrequencies frequencies = weightedFrequencies(set);
  std::vector<double>& measured = frequencies.kHz;
  std::vector<int>& weights = frequencies.weights;
  const auto [lowest, highest] = std::minmax_element(measured.begin(), measured.end());
  if (*lowest == *highest) {
    throw CurveError(prefix + "the frequency is " + numberText(*lowest) +
                     " kHz at every step; a curve needs it to change");
  }
  // Many points: their pairs counted on a second thread while the fit is
  // made the way their ends run, which their pairs almost always confirm.
  // Its storage taken here, in this thread's heap, which the later work
  // takes again; the other thread's would keep it for nothing.
  std::shared_ptr<MonotonePools> pools;
  std::optional<Direction> guessed;
  const std::size_t n = measured.size();
  if (partsFor(n, kPointsForGuessedFit) > 1) {
    guessed = measured.back() < measured.front() ? Direction::falling : Direction::rising;
    const auto sorted = std::make_unique_for_overwrite<double[]>(n);
    const auto scratch = std::make_unique_for_overwrite<double[]>(n);
    runParts(2, [&](std::size_t part) {
      if (part == 0) {
        pools = std::make_shared<MonotonePools>(
            monotonePools(std::move(measured), std::move(weights), *guessed));
        return;
      }
      for (std::size_t i = 0; i < n; ++i) sorted[i] = set.points[i].measuredKHz;
      set.pairs = pairCountsIn({sorted.get(), n}, {scratch.get(), n});
    });
  } else {
    set.pairs = pairCountsOf(measured);
  }
  const std::optional<Direction> direction = set.pairs.trend();
  if (!direction) {
    throw CurveError(prefix +
                     "as many pairs of points rise as fall; the direction of the curve is unclear");
  }
  set.direction = *direction;
  if (guessed != direction) {
    if (guessed) frequencies = weightedFrequencies(set);
    pools = std::make_shared<MonotonePools>(
        monotonePools(std::move(measured), std::move(weights), set.direction));
  }
  // A pool of one value keeps it: only the others move their points.
  for (StepPoint& point : set.points) point.curveKHz = point.measuredKHz;
  for (const FittedPool& pool : pools->kept) {
    for (std::size_t i = pool.first; i < pool.first + pool.members; ++i) {
      set.points[i].curveKHz = pools->sign * pool.value;
    }
  }
  if (set.points.front().curveKHz == set.points.back().curveKHz) {
    throw CurveError(prefix + "the points do not rise or fall from one end to the other");
  }
  set.monotone = std::move(pools);
}

}  // namespace

WeightedFrequencies weightedFrequencies(const PointSet& set) {
  WeightedFrequencies frequencies;
  frequencies.kHz.reserve(set.points.size());
  frequencies.weights.reserve(set.points.size());
  for (const StepPoint& point : set.points) {
    frequencies.kHz.push_back(point.measuredKHz);
    frequencies.weights.push_back(point.count);
  }
  return frequencies;
}

PointSet makePointSet(std::span<const MeasuredPoint> points, std::string_view name) {
  const std::string prefix = std::string(name) + ": ";
  PointSet set;
  set.points = averagedBySteps(points);
  if (set.points.size() == 1) {
    throw CurveError(prefix + "every point stands at step " + std::to_string(set.points[0].step) +
                     "; a curve needs points at two steps at least");
  }
  if (set.points.size() < 2) {
    throw CurveError(prefix + "a curve needs points at two steps at least, found " +
                     std::to_string(set.points.size()));
  }
  fitMonotone(set, prefix);
  return set;
}

PointSet withoutPoint(const PointSet& set, std::size_t k) {
  PointSet rest;
  rest.points.reserve(set.points.size() - 1);
  for (std::size_t i = 0; i < set.points.size(); ++i) {
    if (i != k) rest.points.push_back(set.points[i]);
  }
  if (rest.points.size() < 2) throw CurveError("a curve needs points at two steps at least");
  fitMonotone(rest, "");
  return rest;
}

PointSet withoutLine(const PointSet& set, std::size_t k, std::span<const MeasuredPoint> lines,
                     const MeasuredPoint& left) {
  std::vector<MeasuredPoint> others;
  for (const MeasuredPoint& line : lines) {
    if (line.step == set.points[k].step && &line != &left) others.push_back(line);
  }
  PointSet rest = set;
  // Averaged as the points of the file without the line would be.
  rest.points[k] = averagedBySteps(others).front();
  fitMonotone(rest, "");
  return rest;
}

std::vector<CurvePoint> curvePoints(const PointSet& set) {
  std::vector<CurvePoint> points;
  points.reserve(set.points.size());
  for (const StepPoint& point : set.points) {
    points.push_back({static_cast<double>(point.step), point.curveKHz});
  }
  return points;
}

std::vector<RepeatedStep> repeatedSteps(const PointSet& set, std::span<const MeasuredPoint> lines) {
  std::vector<RepeatedStep> repeated;
  for (std::size_t i = 0; i < set.points.size(); ++i) {
    if (set.points[i].count > 1) repeated.push_back({i, 0.0});
  }
  if (repeated.empty()) return repeated;
  std::vector<std::pair<double, double>> range(repeated.size(), {0.0, 0.0});
  std::vector<bool> seen(repeated.size(), false);
  for (const MeasuredPoint& line : lines) {
    const auto at = std::lower_bound(repeated.begin(), repeated.end(), line.step,
                                     [&set](const RepeatedStep& step, std::int32_t value) {
                                       return set.points[step.index].step < value;
                                     });
    if (at == repeated.end() || set.points[at->index].step != line.step) continue;
    const auto slot = static_cast<std::size_t>(at - repeated.begin());
    auto& [lowest, highest] = range[slot];
    lowest = seen[slot] ? std::min(lowest, line.frequencyKHz) : line.frequencyKHz;
    highest = seen[slot] ? std::max(highest, line.frequencyKHz) : line.frequencyKHz;
    seen[slot] = true;
  }
  for (std::size_t slot = 0; slot < repeated.size(); ++slot) {
    repeated[slot].lowestKHz = range[slot].first;
    repeated[slot].highestKHz = range[slot].second;
  }
  return repeated;
}

std::vector<StepOverBands> stepsOverBands(const PointSet& set,
                                          std::span<const RepeatedStep> repeated,
                                          std::span<const MeasuredPoint> lines) {
  std::vector<StepOverBands> over;
  const std::vector<StepPoint>& points = set.points;
  for (const RepeatedStep& step : repeated) {
    const std::size_t k = step.index;
    const double own = points[k].measuredKHz;
    const bool widerBefore =
        k == 0 || step.spreadKHz() > std::fabs(own - points[k - 1].measuredKHz);
    const bool widerAfter =
        k + 1 == points.size() || step.spreadKHz() > std::fabs(points[k + 1].measuredKHz - own);
    if (widerBefore && widerAfter) over.push_back({step, {}});
  }
  if (over.empty()) return over;
  for (const MeasuredPoint& line : lines) {
    const auto at = std::lower_bound(over.begin(), over.end(), line.step,
                                     [&points](const StepOverBands& step, std::int32_t value) {
                                       return points[step.step.index].step < value;
                                     });
    if (at != over.end() && points[at->step.index].step == line.step) {
      at->lines.push_back(line.line);
    }
  }
  for (StepOverBands& step : over) std::sort(step.lines.begin(), step.lines.end());
  return over;
}

std::vector<MonotoneViolation> monotoneViolations(const PointSet& set) {
  std::vector<MonotoneViolation> violations;
  for (const StepPoint& point : set.points) {
    if (point.measuredKHz != point.curveKHz) {
      violations.push_back(
          {point.step, point.measuredKHz, point.measuredKHz - point.curveKHz, point.firstLine});
    }
  }
  return violations;
}

MeasuredCurve readMeasuredCurve(ByteSource bytes, std::string name,
                                std::optional<FrequencyUnit> unit) {
  MeasuredCurve curve;
  curve.name = std::move(name);
  curve.measured = readPointsFile(std::move(bytes), curve.name, unit);
  curve.set = makePointSet(curve.measured, curve.name);
  return curve;
}

MeasuredCurve oneDirection(MeasuredCurve curve, Travel travel) {
  const char* name = travel == Travel::up ? "up" : "down";
  std::vector<MeasuredPoint> chosen;
  bool anyDirection = false;
  for (const MeasuredPoint& point : curve.measured) {
    anyDirection = anyDirection || point.travel.has_value();
    if (point.travel == travel) chosen.push_back(point);
  }
  if (!anyDirection) {
    throw CurveError(curve.name + ": --direction " + name +
                     " wants a direction column (dir or direction), which the points lack");
  }
  if (chosen.empty()) throw CurveError(curve.name + ": no point came " + name);
  MeasuredCurve one;
  one.name = std::move(curve.name);
  one.set = makePointSet(chosen, one.name);
  one.measured = std::move(chosen);
  one.travel = travel;
  one.read = std::move(curve.measured);
  return one;
}

}  // namespace tunlin::curve
