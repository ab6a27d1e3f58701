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

#include "curve/input/message_text.h"
#include "curve/model/backlash.h"
#include "curve/model/leave_one_out.h"
#include "curve/model/model_choice.h"
#include "curve/model/plateaus.h"
#include "curve/model/uncertainty.h"

namespace tunlin::curve {
namespace {

// The report lists this many of the worst points unless asked for all.
constexpr std::size_t kWorstShown = 20;

// The models compare shows, auto after them.
constexpr std::array<ModelKind, 5> kComparedModels = {
    ModelKind::linear, ModelKind::linearInverseSquare, ModelKind::pchip, ModelKind::spline,
    ModelKind::lc};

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

std::string description(ModelKind kind) {
  switch (kind) {
    case ModelKind::lc:
      return "lc, the two-point LC model through the lowest and highest step";
    case ModelKind::linear:
      return "linear, straight lines in f between the points";
    case ModelKind::linearInverseSquare:
      return "linear-1/f2, straight lines in 1/f^2 between the points";
    case ModelKind::pchip:
      return "pchip, a monotone cubic in 1/f^2 through the points";
    case ModelKind::spline:
      return "spline, a smoothing spline in 1/f^2";
  }
  return std::string(modelName(kind));
}

std::string directionText(Direction direction) {
  return direction == Direction::rising ? "the frequency rises with the step"
                                        : "the frequency falls as the step rises";
}

std::string pointsLine(const MeasuredCurve& points) {
  const PointSet& set = points.set;
  return formatted("Points: %zu in %s\n  at %zu steps, %d to %d; ", points.measured.size(),
                   points.name.c_str(), set.points.size(), set.points.front().step,
                   set.points.back().step) +
         directionText(set.direction) + "\n";
}

void appendSummary(std::string& out,
                   const std::vector<std::pair<std::string, LeaveOneOut>>& models) {
  out += "                 ";
  for (const auto& entry : models) out += formatted("%12s", entry.first.c_str());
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

// What a list holds, as "1 more plateau" and "3 more plateaus" name it.
struct Noun {
  std::string_view one;
  std::string_view many;
};

// The lines of a list: every one in its order, or the kWorstShown worst,
// worst first, and a line that counts the rest.
template <typename Item>
void appendBounded(std::string& out, const std::vector<Item>& items, bool everyOne,
                   const std::function<double(const Item&)>& badness,
                   const std::function<std::string(const Item&)>& line, const Noun& restText,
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
    out += "  ... and " +
           countText(static_cast<std::int64_t>(items.size() - kWorstShown), restText.one,
                     restText.many) +
           "; " + std::string(allHint) + "\n";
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
      {"more point against the rest", "more points against the rest"}, allHint);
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
      {"more plateau", "more plateaus"}, allHint);
}

void appendAveraged(std::string& out, const MeasuredCurve& points, bool everyOne) {
  const std::vector<RepeatedStep> averaged = repeatedSteps(points.set, points.measured);
  if (averaged.empty()) return;
  out += "\nPoints at one step, averaged:\n";
  appendBounded<RepeatedStep>(
      out, averaged, everyOne, [](const RepeatedStep& step) { return step.spreadKHz; },
      [&points](const RepeatedStep& step) {
        const StepPoint& point = points.set.points[step.index];
        return formatted("  step %d: %d points, mean %.3f kHz, spread %.3f kHz", point.step,
                         point.count, point.measuredKHz, step.spreadKHz);
      },
      {"more step of more than one point", "more steps of more than one point"},
      "--all shows every one");
}

}  // namespace

namespace {

// The indices of the `count` largest of `size` figures, the largest first,
// the earlier of equal ones first; O(n log count) in O(count) storage.
template <typename Figure>
std::vector<std::size_t> largestFirst(std::size_t size, std::size_t count, Figure figure) {
  struct Ranked {
    double figure;
    std::size_t index;
  };
  // Whether a ranks before b: the larger figure, of equal ones the earlier.
  const auto before = [](const Ranked& a, const Ranked& b) {
    return a.figure > b.figure || (a.figure == b.figure && a.index < b.index);
  };
  // A heap of the best so far whose top is the last of them.
  std::vector<Ranked> best;
  best.reserve(std::min(count, size) + 1);
  for (std::size_t i = 0; i < size && count > 0; ++i) {
    const Ranked candidate{figure(i), i};
    if (best.size() == count && !before(candidate, best.front())) continue;
    best.push_back(candidate);
    std::push_heap(best.begin(), best.end(), before);
    if (best.size() > count) {
      std::pop_heap(best.begin(), best.end(), before);
      best.pop_back();
    }
  }
  std::sort_heap(best.begin(), best.end(), before);
  std::vector<std::size_t> order;
  order.reserve(best.size());
  for (const Ranked& ranked : best) order.push_back(ranked.index);
  return order;
}

// A leave-one-out's figures without its points, to stand in a table beside
// others.
LeaveOneOut summaryOf(const LeaveOneOut& errors) {
  LeaveOneOut summary;
  summary.maxKHz = errors.maxKHz;
  summary.rmsKHz = errors.rmsKHz;
  summary.typicalKHz = errors.typicalKHz;
  summary.maxSteps = errors.maxSteps;
  summary.rmsSteps = errors.rmsSteps;
  summary.smoothing = errors.smoothing;
  summary.count = errors.count;
  return summary;
}

// The 20 worst of a leave-one-out by their error in kHz, or every one, by
// rising step; "(...)" says which.
std::string pointTable(const LeaveOneOut& errors, bool everyPoint, std::string& heading) {
  const bool cut = !everyPoint && errors.points.size() > kWorstShown;
  std::vector<LeftOutPoint> shown;
  if (cut) {
    for (const std::size_t i :
         largestFirst(errors.points.size(), kWorstShown,
                      [&errors](std::size_t i) { return std::abs(errors.points[i].errorKHz()); })) {
      shown.push_back(errors.points[i]);
    }
  } else {
    shown = errors.points;
  }
  heading = cut ? formatted("the %zu worst of %zu; --all shows every one", kWorstShown,
                            errors.points.size())
                : countText(static_cast<std::int64_t>(errors.points.size()), "point", "points");
  std::string out =
      "   line      step  measured kHz   curve kHz   error kHz  curve step  error steps\n";
  for (const LeftOutPoint& point : shown) {
    out +=
        formatted("  %5d  %8.0f  %12.3f  %10.3f  %+10.3f  %10.1f  %+11.1f\n", point.line,
                  point.step, point.frequencyKHz, point.curveKHz, tidied(point.errorKHz(), 0.001),
                  point.curveStep, tidied(point.errorSteps(), 0.1));
  }
  return out;
}

// Why auto chose its model: its figure beside the others', the points they
// leave aside, and the rule.
std::string choiceLines(const ModelChoice& choice) {
  const LeaveOneOut& chosen = choice.of(choice.chosen).errors;
  const std::size_t inner = choice.of(ModelKind::linear).errors.count;
  const auto aside = static_cast<std::size_t>(kWorstShareAside * static_cast<double>(inner));
  std::string out = formatted("  chosen by auto: leave-one-out RMS %.3f kHz", typicalKHzOf(chosen));
  if (aside > 0) out += formatted(" without the worst %zu of %zu points", aside, inner);
  // The runner-up first, then the other candidates.
  std::vector<ModelKind> others = {choice.runnerUp};
  for (const Candidate& candidate : choice.candidates) {
    if (candidate.kind != choice.chosen && candidate.kind != choice.runnerUp) {
      others.push_back(candidate.kind);
    }
  }
  for (std::size_t i = 0; i < others.size(); ++i) {
    out += formatted("%s%s %.3f kHz", i == 0 ? "; " : ", ", modelName(others[i]).data(),
                     typicalKHzOf(choice.of(others[i]).errors));
  }
  const double cubicShare = cubicShareFor(inner);
  out += formatted("\n  (a cubic is taken at %.0f%% of straight lines' figure or less",
                   cubicShare * 100);
  if (inner > 0 && inner < kFewInnerPoints) {
    out += formatted(" with as few as %zu inner points", inner);
  }
  out += formatted(", the spline at %.0f%% of pchip's)\n", kSplineShare * 100);
  return out;
}

std::string leaveOneOutHeading(const ModelFigures& figures) {
  if (!figures.choice) {
    return "Leave-one-out: each inner point left out, the curve made from the rest";
  }
  if (figures.nested) {
    return "Leave-one-out of auto: each inner point left out, the model chosen again and the "
           "curve made from the rest";
  }
  return formatted(
      "Leave-one-out of auto: above %zu points the choice is made once from all the points, "
      "and the spline's figures come from its hat matrix; each inner point left out",
      kExactPoints);
}

// The directions the points came from, the backlash between them and what
// mixing them does.
void appendDirections(std::string& out, const MeasuredCurve& points, ModelKind kind) {
  const Travels travels = travelsOf(points.everyPoint());
  if (travels.up == 0 && travels.down == 0) return;
  const char* madeOf = !points.travel                 ? "both"
                       : *points.travel == Travel::up ? "those up"
                                                      : "those down";
  out += formatted("\nDirections: %zu points up, %zu down", travels.up, travels.down);
  if (travels.unknown > 0) out += formatted(", %zu without", travels.unknown);
  if (travels.up == 0 || travels.down == 0) {
    out += formatted("\n  note: every point came %s, so the backlash is unknown\n",
                     travels.up == 0 ? "down" : "up");
    return;
  }
  out += formatted("; the curve is made from %s\n", madeOf);
  if (const std::optional<Backlash> backlash = backlashOf(points.everyPoint(), kind)) {
    out += formatted(
        "  backlash by %s, down minus up: median %+.0f steps (quartiles %+.0f to %+.0f,\n"
        "  %zu points), %.3f kHz at %.3f kHz\n",
        modelName(backlash->kind).data(), backlash->medianSteps, backlash->lowerQuartileSteps,
        backlash->upperQuartileSteps, backlash->points, backlash->offsetKHz, backlash->middleKHz);
  } else {
    out += "  backlash: the two directions' curves share no frequency\n";
  }
  if (!points.travel) {
    out +=
        "  warning: the leave-one-out errors mix the backlash in; --direction up or down\n"
        "  makes the curve from one way's points\n";
  }
}

// The worst uncertainty of a looked-up step in each stretch between measured
// points (the 20 worst, or every one), and what it cannot know.
void appendUncertainty(std::string& out, const MeasuredCurve& points, const ModelFigures& figures,
                       bool everyPoint) {
  const Travels travels = travelsOf(points.everyPoint());
  std::optional<Backlash> backlash;
  if (travels.up > 0 && travels.down > 0) {
    backlash = backlashOf(points.everyPoint(), figures.kind);
  }
  const Uncertainty uncertainty = uncertaintyOf(points, figures.errors, backlash);
  const std::vector<StepPoint>& set = points.set.points;
  // The stretch from point i to the next: the secant's slope stands for the
  // stretch's, and the leave-one-out part is the same all along it: its
  // middle tells. Found in step order, each from the last.
  const auto middle = [&set](std::size_t i) {
    return (static_cast<double>(set[i].step) + set[i + 1].step) / 2;
  };
  const auto slope = [&set](std::size_t i) {
    return (set[i + 1].curveKHz - set[i].curveKHz) /
           (static_cast<double>(set[i + 1].step) - set[i].step);
  };
  UncertaintyWalk walk(uncertainty);
  const auto walked = [&](std::size_t i) { return walk.at(middle(i), slope(i)).steps; };
  const std::size_t stretches = set.size() - 1;
  const bool cut = !everyPoint && stretches > kWorstShown;
  std::vector<std::pair<std::size_t, double>> shown;
  if (cut) {
    for (const std::size_t i : largestFirst(stretches, kWorstShown, walked)) {
      shown.emplace_back(i, uncertaintyAt(uncertainty, middle(i), slope(i)).steps);
    }
  } else {
    for (std::size_t i = 0; i < stretches; ++i) shown.emplace_back(i, walked(i));
  }
  out += "\nUncertainty of a looked-up step, the worst of each stretch between points";
  out +=
      cut ? formatted("\n(the %zu worst of %zu; --all shows every one):\n", kWorstShown, stretches)
          : ":\n";
  out += "   from step     to step  uncertainty steps\n";
  for (const auto& [i, steps] : shown) {
    out += formatted("  %10d  %10d  %17.0f\n", set[i].step, set[i + 1].step, steps);
  }
  if (!uncertainty.repeatabilityKHz) {
    out += "  warning: no step was measured more than once, so the repeatability is unknown\n";
  }
  if (!uncertainty.backlashKnown) {
    out +=
        "  warning: no points came both up and down (a direction column), so the backlash\n"
        "  is unknown\n";
  }
}

}  // namespace

std::string fitReport(const MeasuredCurve& points, const ModelFigures& figures,
                      const FittedTable& table, std::string_view curveFileName, double cmaxPF,
                      bool everyPoint) {
  std::string out = pointsLine(points);
  out += "Model: " + description(figures.kind) + "\n";
  if (figures.choice) out += choiceLines(*figures.choice);
  out += "Curve file: " + std::string(curveFileName) +
         (table.byTunlin ? ", by tunlin's own calculation" : "") + "\n";
  out += formatted("  %d rows from step %d to %d, a row every ", table.table.rowCount,
                   table.lowestStep, table.highestStep) +
         countText(table.jump, "step", "steps") + "\n";
  out += formatted("LC model with Cmax %g pF:\n  L %.4f uH, Cmin %.4f pF, delta C %.6g pF a step\n",
                   cmaxPF, table.lc.inductanceHenry * 1e6, table.lc.cminPF, table.lc.deltaCPF);

  // Appended piece by piece: g++ 12 at -O3 takes "\n" + text for an
  // overlapping copy (-Wrestrict).
  out += '\n';
  if (figures.errors.points.empty()) {
    out += leaveOneOutHeading(figures);
    out += ": no inner point\n";
  } else {
    std::string heading;
    const std::string rows = pointTable(figures.errors, everyPoint, heading);
    // The count stays whole, on a line of its own where the heading has no room for it.
    const std::string title = leaveOneOutHeading(figures);
    const std::string count = "(" + heading + "):";
    out += title.size() + 1 + count.size() <= kLineWidth ? title + " " : wrappedText(title, 0, 0);
    out += count;
    out += '\n';
    out += rows;
  }
  std::vector<std::pair<std::string, LeaveOneOut>> models = {
      {figures.choice ? "auto" : std::string(modelName(figures.kind)), summaryOf(figures.errors)}};
  if (figures.kind != ModelKind::lc || figures.choice) {
    models.emplace_back("lc", summaryOf(figures.lc));
  }
  out += "\n";
  appendSummary(out, models);
  appendDirections(out, points, figures.kind);
  appendUncertainty(out, points, figures, everyPoint);
  appendAveraged(out, points, everyPoint);
  appendWarnings(out, points, everyPoint, "--all shows every one");
  return withinLineWidth(out);
}

std::string compareReport(const MeasuredCurve& points, bool everyPoint) {
  std::string out = pointsLine(points);
  // Every candidate's figures in steps too, also where the choice is made
  // once from all the points.
  const ModelFigures automatic =
      modelFigures(ModelRequest{}, points.set, points.measured, LeftOutDetail::summaryOnly);
  std::vector<std::pair<std::string, LeaveOneOut>> models;
  for (const ModelKind kind : kComparedModels) {
    if (kind == ModelKind::lc) {
      models.emplace_back(modelName(kind), summaryOf(automatic.lc));
    } else if (automatic.choice && kind != ModelKind::linearInverseSquare) {
      models.emplace_back(modelName(kind), summaryOf(automatic.choice->of(kind).errors));
    } else {
      models.emplace_back(modelName(kind), leaveOneOut(kind, points.set, points.measured,
                                                       LeftOutDetail::summaryOnly));
    }
  }
  models.emplace_back(automatic.nested ? "auto, nested" : "auto", summaryOf(automatic.errors));
  const LeaveOneOut& linear = models.front().second;
  out += linear.count == 1
             ? "\nLeave-one-out: the one inner point left out, the curve made from the rest\n"
             : formatted(
                   "\nLeave-one-out: each of %zu inner points left out, the curve made from "
                   "the rest\n",
                   linear.count);
  out += "  model            RMS kHz    max kHz  RMS steps  max steps  ratio: kHz  steps\n";
  const auto ratio = [](double figure, double base) {
    return base > 0.0 ? formatted("%5.2f", figure / base)
                      : std::string(figure > 0 ? "    -" : " 1.00");
  };
  for (const auto& [name, errors] : models) {
    out += formatted("  %-14s %9.3f  %9.3f  %9.1f  %9.1f       %s  %s\n", name.c_str(),
                     errors.rmsKHz, errors.maxKHz, errors.rmsSteps, errors.maxSteps,
                     ratio(errors.rmsKHz, linear.rmsKHz).c_str(),
                     ratio(errors.rmsSteps, linear.rmsSteps).c_str());
  }
  out += formatted("auto chooses %s.", modelName(automatic.kind).data());
  if (!automatic.nested) {
    out += formatted(
        " Above %zu points the choice is made once from all the points and the "
        "spline's figures come from its hat matrix.",
        kExactPoints);
  }
  out += "\n";
  if (!automatic.errors.points.empty()) {
    std::string heading;
    const std::string rows = pointTable(automatic.errors, everyPoint, heading);
    out += "\nThe points by auto (" + heading + "):\n" + rows;
  }
  appendWarnings(out, points, everyPoint, "--all shows every one");
  return withinLineWidth(out);
}

}  // namespace tunlin::curve
