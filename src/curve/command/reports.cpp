#include "curve/command/reports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <vector>

#include "curve/model/leave_one_out.h"
#include "curve/model/plateaus.h"

namespace tunlin::curve {
namespace {

// The report lists this many of the worst points unless asked for all.
constexpr std::size_t kWorstShown = 20;

constexpr std::array<ModelKind, 4> kAllModels = {ModelKind::pchip, ModelKind::linear,
                                                 ModelKind::linearInverseSquare, ModelKind::lc};

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  std::array<char, 256> buffer{};
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
  return std::string(buffer.data(), static_cast<std::size_t>(std::clamp(
                                        length, 0, static_cast<int>(buffer.size()) - 1)));
}

// A figure that prints as zero is shown as zero, not as a negative zero.
double tidied(double value, double resolution) {
  return std::abs(value) < resolution / 2 ? 0.0 : value;
}

std::string spaceName(ModelKind kind) {
  switch (kind) {
    case ModelKind::lc:
      return "the two-point LC model through the lowest and highest step";
    case ModelKind::linear:
      return "linear, straight lines in f between the points";
    case ModelKind::linearInverseSquare:
      return "linear-1/f2, straight lines in 1/f^2 between the points";
    case ModelKind::pchip:
      return "pchip, a monotone cubic in 1/f^2 through the points";
  }
  return std::string(modelName(kind));
}

std::string directionText(Direction direction) {
  return direction == Direction::rising ? "the frequency rises with the step"
                                        : "the frequency falls as the step rises";
}

// The file line of the point at a step, for the tables.
std::map<double, int> linesByStep(const PointSet& set) {
  std::map<double, int> lines;
  for (const StepPoint& point : set.points) lines[point.step] = point.firstLine;
  return lines;
}

std::string pointsLine(const MeasuredCurve& points) {
  const PointSet& set = points.set;
  return formatted("Points: %zu in %s at %zu steps, %d to %d; ", points.measured.size(),
                   points.name.c_str(), set.points.size(), set.points.front().step,
                   set.points.back().step) +
         directionText(set.direction) + "\n";
}

void appendSummary(std::string& out, const std::vector<std::pair<ModelKind, LeaveOneOut>>& models) {
  out += "                 ";
  for (const auto& [kind, errors] : models) out += formatted("%12s", modelName(kind).data());
  out += "\n";
  const auto row = [&](const char* label, double LeaveOneOut::*figure, const char* format) {
    out += formatted("  %-15s", label);
    for (const auto& entry : models) out += formatted(format, entry.second.*figure);
    out += "\n";
  };
  row("max error kHz", &LeaveOneOut::maxKHz, "%12.3f");
  row("RMS error kHz", &LeaveOneOut::rmsKHz, "%12.3f");
  row("max error steps", &LeaveOneOut::maxSteps, "%12.1f");
  row("RMS error steps", &LeaveOneOut::rmsSteps, "%12.1f");
}

// The lines of a list: every one in its order, or the kWorstShown worst,
// worst first, and a line that counts the rest.
template <typename Item>
void appendBounded(std::string& out, const std::vector<Item>& items, bool everyOne,
                   const std::function<double(const Item&)>& badness,
                   const std::function<std::string(const Item&)>& line, std::string_view restText,
                   std::string_view allHint) {
  std::vector<std::size_t> shown(items.size());
  std::iota(shown.begin(), shown.end(), std::size_t{0});
  const bool cut = !everyOne && items.size() > kWorstShown;
  if (cut) {
    std::partial_sort(shown.begin(), shown.begin() + kWorstShown, shown.end(),
                      [&](std::size_t a, std::size_t b) {
                        const double badA = badness(items[a]);
                        const double badB = badness(items[b]);
                        return badA != badB ? badA > badB : a < b;
                      });
    shown.resize(kWorstShown);
  }
  for (const std::size_t i : shown) out += line(items[i]) + "\n";
  if (cut) {
    out += formatted("  ... and %zu more %.*s; %.*s\n", items.size() - kWorstShown,
                     static_cast<int>(restText.size()), restText.data(),
                     static_cast<int>(allHint.size()), allHint.data());
  }
}

void appendWarnings(std::string& out, const MeasuredCurve& points, bool everyOne,
                    std::string_view allHint) {
  const std::vector<MonotoneViolation> violations = monotoneViolations(points.set);
  const std::vector<Plateau> plateaus = findPlateaus(curvePoints(points.set));
  if (violations.empty() && plateaus.empty()) return;
  out += "\nWarnings:\n";
  appendBounded<MonotoneViolation>(
      out, violations, everyOne,
      [](const MonotoneViolation& violation) { return std::abs(violation.distanceKHz); },
      [&points](const MonotoneViolation& violation) {
        return formatted(
            "  %s:%d: step %d at %.3f kHz runs against the rest: %+.3f kHz "
            "from the curve, which passes it monotone",
            points.name.c_str(), violation.firstLine, violation.step, violation.measuredKHz,
            violation.distanceKHz);
      },
      "points against the rest", allHint);
  appendBounded<Plateau>(
      out, plateaus, everyOne,
      [](const Plateau& plateau) { return plateau.lastStep - plateau.firstStep; },
      [](const Plateau& plateau) {
        return formatted(
            "  steps %.0f to %.0f (%.3f to %.3f kHz): a plateau, where the "
            "frequency barely changes; the step for a frequency there is "
            "ill-defined",
            plateau.firstStep, plateau.lastStep, plateau.firstKHz, plateau.lastKHz);
      },
      "plateaus", allHint);
}

void appendAveraged(std::string& out, const MeasuredCurve& points, bool everyOne) {
  std::vector<StepPoint> averaged;
  std::copy_if(points.set.points.begin(), points.set.points.end(), std::back_inserter(averaged),
               [](const StepPoint& point) { return point.count >= 2; });
  if (averaged.empty()) return;
  out += "\nPoints at one step, averaged:\n";
  appendBounded<StepPoint>(
      out, averaged, everyOne, [](const StepPoint& point) { return point.spreadKHz; },
      [](const StepPoint& point) {
        return formatted("  step %d: %d points, mean %.3f kHz, spread %.3f kHz", point.step,
                         point.count, point.measuredKHz, point.spreadKHz);
      },
      "steps of more than one point", "--all shows every one");
}

}  // namespace

std::string fitReport(const MeasuredCurve& points, ModelKind kind, const FittedTable& table,
                      std::string_view curveFileName, double cmaxPF, bool everyPoint) {
  std::string out = pointsLine(points);
  out += "Model: " + spaceName(kind) + "\n";
  out += formatted("Curve file: %.*s, %d rows from step %d to %d, a row every %d steps%s\n",
                   static_cast<int>(curveFileName.size()), curveFileName.data(),
                   table.table.rowCount, table.lowestStep, table.highestStep, table.jump,
                   table.byTunlin ? ", by tunlin's own calculation" : "");
  out += formatted("LC model with Cmax %g pF: L %.4f uH, Cmin %.4f pF, delta C %.6g pF a step\n",
                   cmaxPF, table.lc.inductanceHenry * 1e6, table.lc.cminPF, table.lc.deltaCPF);

  const LeaveOneOut errors = leaveOneOut(kind, points.set);
  std::vector<LeftOutPoint> shown = errors.points;
  const bool cut = !everyPoint && shown.size() > kWorstShown;
  if (cut) {
    std::stable_sort(shown.begin(), shown.end(), [](const LeftOutPoint& a, const LeftOutPoint& b) {
      return std::abs(a.errorKHz) > std::abs(b.errorKHz);
    });
    shown.resize(kWorstShown);
  }
  out += "\nLeave-one-out: each inner point left out, the curve made from the rest";
  if (errors.points.empty()) {
    out += ": no inner point\n";
  } else {
    out += cut ? formatted(" (the %zu worst of %zu; --all shows every one):\n", kWorstShown,
                           errors.points.size())
               : formatted(" (%zu points):\n", errors.points.size());
    out += "   line      step  measured kHz   curve kHz   error kHz  curve step  error steps\n";
    const std::map<double, int> lines = linesByStep(points.set);
    for (const LeftOutPoint& point : shown) {
      const auto line = lines.find(point.step);
      out += formatted("  %5d  %8.0f  %12.3f  %10.3f  %+10.3f  %10.1f  %+11.1f\n",
                       line == lines.end() ? 0 : line->second, point.step, point.frequencyKHz,
                       point.curveKHz, tidied(point.errorKHz, 0.001), point.curveStep,
                       tidied(point.errorSteps, 0.1));
    }
  }
  std::vector<std::pair<ModelKind, LeaveOneOut>> models = {{kind, errors}};
  if (kind != ModelKind::lc)
    models.emplace_back(ModelKind::lc, leaveOneOut(ModelKind::lc, points.set));
  out += "\n";
  appendSummary(out, models);
  appendAveraged(out, points, everyPoint);
  appendWarnings(out, points, everyPoint, "--all shows every one");
  return out;
}

std::string compareReport(const MeasuredCurve& points) {
  std::string out = pointsLine(points);
  std::vector<std::pair<ModelKind, LeaveOneOut>> models;
  for (const ModelKind kind : kAllModels) models.emplace_back(kind, leaveOneOut(kind, points.set));
  const std::vector<LeftOutPoint>& first = models.front().second.points;
  out += formatted(
      "\nLeave-one-out: each inner point left out, the curve made from the rest "
      "(%zu points):\n",
      first.size());
  out += "   line      step  measured kHz";
  for (const auto& entry : models) {
    const std::string name(modelName(entry.first));
    out += formatted("  %10s  %12s", (name + " kHz").c_str(), (name + " steps").c_str());
  }
  out += "\n";
  const std::map<double, int> lines = linesByStep(points.set);
  for (std::size_t i = 0; i < first.size(); ++i) {
    const auto line = lines.find(first[i].step);
    out += formatted("  %5d  %8.0f  %12.3f", line == lines.end() ? 0 : line->second, first[i].step,
                     first[i].frequencyKHz);
    for (const auto& entry : models) {
      const LeftOutPoint& point = entry.second.points[i];
      out += formatted("  %+10.3f  %+12.1f", tidied(point.errorKHz, 0.001),
                       tidied(point.errorSteps, 0.1));
    }
    out += "\n";
  }
  out += "\n";
  appendSummary(out, models);
  appendWarnings(out, points, false, "fit --all shows every one");
  return out;
}

}  // namespace tunlin::curve
