#include "curve/command/reports.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <vector>

#include "curve/command/worst_first.h"
#include "curve/input/message_text.h"
#include "curve/model/model_table.h"

namespace tunlin::curve {
namespace {

// The report lists this many of the worst points unless asked for all.
constexpr std::size_t kWorstShown = 20;
// Of a step whose points spread over bands, this many of their lines are named.
constexpr std::size_t kLinesNamed = 10;

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  return text;
}

// A figure that prints as zero is shown as zero, not as a negative zero.
double tidied(double value, double resolution) {
  return std::abs(value) < resolution / 2 ? 0.0 : value;
}

std::string directionText(Direction direction) {
  return direction == Direction::rising ? "the frequency rises with the step"
                                        : "the frequency falls as the step rises";
}

std::string pointsLine(const MeasuredCurve& points) {
  const PointSet& set = points.set;
  return "Points: " + std::to_string(points.measured.size()) + " in " + points.name +
         formatted("\n  at %zu steps, %d to %d; ", set.points.size(), set.points.front().step,
                   set.points.back().step) +
         directionText(set.direction) + "\n";
}

std::string requestName(const ModelRequest& request) {
  return std::string(request.automatic ? automaticEntry().name : modelName(request.kind));
}

// How the spline's smoothing was searched, named at every size: above
// kWalkPoints it is not the least of all the points' own.
std::string smoothingSearchText(SmoothingSearch search) {
  switch (search) {
    case SmoothingSearch::wholeGrid:
      return "over the whole grid of decades, on all the points";
    case SmoothingSearch::walkedOnAll:
      return formatted("from the least decades of an even %zu of the points, then on all",
                       kWholeSearchPoints);
    case SmoothingSearch::walkedOnSubsample:
      break;
  }
  return formatted(
      "on an even %zu of the points from the least decades of %zu of them, its decade then "
      "taken by all the points in one fit",
      kWalkPoints, kWholeSearchPoints);
}

// The model's line and, for auto and the spline, how its smoothing came
// about.
std::string modelLines(const CurveAnalysis& analysis) {
  const ModelRequest& request = analysis.request();
  const ModelEntry& entry = request.automatic ? automaticEntry() : modelEntryOf(request.kind);
  std::string out =
      "Model: " + std::string(entry.name) + ", " + std::string(entry.description) + "\n";
  if (!request.automatic && request.kind != ModelKind::spline) return out;
  const ChosenCurve& chosen = analysis.chosen();
  const SplineSmoothing& how = chosen.smoothing;
  const std::size_t points = analysis.points().set.points.size();
  if (points < 3) return out + "  two steps: the straight line in 1/f^2 through them\n";
  if (!how.searched) {
    out += formatted("  fewer than %zu steps: the interpolating cubic in 1/f^2, no smoothing\n",
                     kFewestSearched);
  } else if (how.chosen == 0.0) {
    out += "  no smoothing, the interpolating cubic: the least leave-one-out error in steps\n";
  } else {
    out += formatted("  smoothing %.3g has the least leave-one-out error in steps\n", how.chosen);
  }
  if (how.searched) out += "  searched " + smoothingSearchText(how.search) + "\n";
  if (how.pchipInstead) {
    out += "  that spline turns back, and no smoothing keeps it from that: pchip in 1/f^2\n";
  } else if (how.smoothing != how.chosen) {
    out += formatted("  that spline turns back; the least smoothing that does not is %.3g\n",
                     how.smoothing);
  }
  return out;
}

// The summary of models' figures side by side, steps first.
void appendSummary(std::string& out,
                   const std::vector<std::pair<std::string, const LeaveOneOut*>>& models) {
  out += "                 ";
  for (const auto& entry : models) out += formatted("%12s", entry.first.c_str());
  out += "\n";
  const auto row = [&](const char* label, double LeaveOneOut::*figure, const char* format) {
    out += formatted("  %-15s", label);
    for (const auto& entry : models) out += formatted(format, entry.second->*figure);
    out += "\n";
  };
  row("RMS error steps", &LeaveOneOut::rmsSteps, "%12.1f");
  row("max error steps", &LeaveOneOut::maxSteps, "%12.1f");
  row("RMS error kHz", &LeaveOneOut::rmsKHz, "%12.3f");
  row("max error kHz", &LeaveOneOut::maxKHz, "%12.3f");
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
                   const std::function<std::string(const Item&)>& line, const Noun& restText) {
  const bool cut = !everyOne && items.size() > kWorstShown;
  if (!cut) {
    for (const Item& item : items) out += line(item) + "\n";
    return;
  }
  for (const std::size_t i :
       largestFirst(items.size(), kWorstShown, [&](std::size_t i) { return badness(items[i]); })) {
    out += line(items[i]) + "\n";
  }
  out += "  ... and " +
         countText(static_cast<std::int64_t>(items.size() - kWorstShown), restText.one,
                   restText.many) +
         "; --all shows every one\n";
}

std::string linesText(const std::vector<int>& lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size() && i < kLinesNamed; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(lines[i]);
  }
  if (lines.size() > kLinesNamed) {
    text += " and " + std::to_string(lines.size() - kLinesNamed) + " more";
  }
  return text;
}

void appendWarnings(std::string& out, const CurveAnalysis& analysis, bool everyOne) {
  const MeasuredCurve& points = analysis.points();
  const std::vector<MonotoneViolation>& violations = analysis.againstTheRest();
  const std::vector<Plateau>& plateaus = analysis.plateaus();
  const std::vector<StepOverBands>& overBands = analysis.stepsOverBands();
  if (violations.empty() && plateaus.empty() && overBands.empty()) return;
  out += "\nWarnings:\n";
  for (const StepOverBands& step : overBands) {
    const StepPoint& point = points.set.points[step.step.index];
    out += formatted("  %s: step %d is listed at %.3f to %.3f kHz (", points.name.c_str(),
                     point.step, step.step.lowestKHz, step.step.highestKHz) +
           linesText(step.lines) +
           "), wider than the gaps to the steps beside it: a step resonates on one band, so "
           "these points are of several bands or named with the wrong step\n";
  }
  appendBounded<MonotoneViolation>(
      out, violations, everyOne,
      [](const MonotoneViolation& violation) { return std::abs(violation.distanceKHz); },
      [&points](const MonotoneViolation& violation) {
        return "  " + points.name +
               formatted(
                   ":%d: step %d at %.3f kHz runs against the rest: %+.3f kHz "
                   "from the curve, which passes it monotone",
                   violation.firstLine, violation.step, violation.measuredKHz,
                   violation.distanceKHz);
      },
      {"more point against the rest", "more points against the rest"});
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
      {"more plateau", "more plateaus"});
}

void appendAveraged(std::string& out, const CurveAnalysis& analysis, bool everyOne) {
  const std::vector<RepeatedStep>& averaged = analysis.repeatedSteps();
  if (averaged.empty()) return;
  const PointSet& set = analysis.points().set;
  out += "\nPoints at one step, averaged:\n";
  appendBounded<RepeatedStep>(
      out, averaged, everyOne, [](const RepeatedStep& step) { return step.spreadKHz(); },
      [&set](const RepeatedStep& step) {
        const StepPoint& point = set.points[step.index];
        return formatted("  step %d: %d points, mean %.3f kHz, spread %.3f kHz", point.step,
                         point.count, point.measuredKHz, step.spreadKHz());
      },
      {"more step of more than one point", "more steps of more than one point"});
}

// The 20 worst of a leave-one-out by their error in steps, or every one, by
// rising step; `heading` says which.
std::string pointTable(const LeaveOneOut& errors, bool everyPoint, std::string& heading) {
  const bool cut = !everyPoint && errors.points.size() > kWorstShown;
  std::vector<const LeftOutPoint*> shown;
  if (cut) {
    for (const std::size_t i : largestFirst(errors.points.size(), kWorstShown, [&](std::size_t i) {
           return std::abs(errors.points[i].errorSteps());
         })) {
      shown.push_back(&errors.points[i]);
    }
  } else {
    for (const LeftOutPoint& point : errors.points) shown.push_back(&point);
  }
  heading = cut ? formatted("the %zu worst in steps of %zu; --all shows every one", kWorstShown,
                            errors.points.size())
                : countText(static_cast<std::int64_t>(errors.points.size()), "point", "points");
  std::string out =
      "   line      step  curve step  error steps  measured kHz   curve kHz   error kHz\n";
  for (const LeftOutPoint* point : shown) {
    out += formatted("  %5d  %8d  %10.1f  %+11.1f  %12.3f  %10.3f  %+10.3f\n", point->line,
                     point->step, point->curveStep, tidied(point->errorSteps(), 0.1),
                     point->frequencyKHz, point->curveKHz, tidied(point->errorKHz(), 0.001));
  }
  return out;
}

// How a request's figures were found, named at every size.
std::string leaveOneOutHeading(const ModelRequest& request, const LeaveOneOut& errors) {
  if (request.automatic && errors.method == LeftOutMethod::nested) {
    return "Leave-one-out of auto, nested: each inner point left out, auto made again on the "
           "rest (its smoothing searched again) and the step looked up on its curve";
  }
  if (request.automatic && errors.method == LeftOutMethod::nestedBounded) {
    return formatted(
        "Leave-one-out of auto, nested: each inner point left out, auto made again on the "
        "rest (above %zu points its smoothing searched again from the decade of all the "
        "points' least, while the error falls) and the step looked up on its curve",
        kWholeGridNestedPoints);
  }
  if (request.automatic) {
    return formatted(
        "Leave-one-out of auto: above %zu points its smoothing is searched once, on all the "
        "points, and the figures come from the spline's hat matrix; each inner point left out",
        kNestedPoints);
  }
  if (errors.method == LeftOutMethod::hatMatrix) {
    return "Leave-one-out: each inner point left out, the spline's smoothing kept and its "
           "figures from its hat matrix";
  }
  return "Leave-one-out: each inner point left out, the curve made from the rest";
}

std::string outsideLine(const LeaveOneOut& errors) {
  if (errors.outside == 0) return "";
  return "  " +
         countText(static_cast<std::int64_t>(errors.outside), "point left out lies",
                   "points left out lie") +
         " outside the curve of the rest: no step, no figure\n";
}

// The directions the points came from, the backlash between them and what
// mixing them does.
void appendDirections(std::string& out, const CurveAnalysis& analysis) {
  const MeasuredCurve& points = analysis.points();
  const Travels& travels = analysis.travels();
  if (travels.up == 0 && travels.down == 0) return;
  const char* madeOf = !points.travel                 ? "both"
                       : *points.travel == Travel::up ? "those up"
                                                      : "those down";
  out += formatted("\nDirections: %zu points up, %zu down", travels.up, travels.down);
  if (travels.unknown > 0) out += formatted(", %zu without", travels.unknown);
  if (!analysis.cameBothWays()) {
    out += formatted("\n  note: every point came %s, so the backlash is unknown\n",
                     travels.up == 0 ? "down" : "up");
    return;
  }
  out += formatted("; the curve is made from %s\n", madeOf);
  if (const std::optional<Backlash>& backlash = analysis.backlash()) {
    out += formatted(
        "  backlash by %s, down minus up: median %+.0f steps (quartiles %+.0f to %+.0f,\n"
        "  %zu points), %.3f kHz at %.3f kHz\n",
        requestName(backlash->model).c_str(), backlash->medianSteps, backlash->lowerQuartileSteps,
        backlash->upperQuartileSteps, backlash->points, backlash->offsetKHz, backlash->middleKHz);
  } else {
    out += "  backlash: the two directions' curves share no frequency\n";
  }
  if (analysis.mixesDirections()) {
    out +=
        "  warning: the leave-one-out errors mix the backlash in, and the uncertainty\n"
        "  of a look-up holds the backlash; --direction up or down makes the curve from\n"
        "  one way's points\n";
  }
}

// The uncertainty of a looked-up step in each stretch between measured points
// (the 20 worst, or every one), and what it cannot know.
void appendUncertainty(std::string& out, const CurveAnalysis& analysis, bool everyPoint) {
  const Uncertainty& uncertainty = analysis.uncertainty();
  if (uncertainty.unknown) {
    out += "\nUncertainty of a looked-up step: unknown, without an inner point to leave out\n";
    return;
  }
  const std::vector<StepPoint>& set = analysis.points().set.points;
  // The stretch from point i to the next, at its middle, the secant's slope
  // standing for the stretch's.
  const auto spreadOf = [&](std::size_t i) {
    const double middle = (static_cast<double>(set[i].step) + set[i + 1].step) / 2;
    const double slope = (set[i + 1].curveKHz - set[i].curveKHz) /
                         (static_cast<double>(set[i + 1].step) - set[i].step);
    // The inner points' steps lie about one a stretch: the search starts there.
    return uncertaintyAt(uncertainty, middle, slope, i)->steps;
  };
  const std::size_t stretches = set.size() - 1;
  const bool cut = !everyPoint && stretches > kWorstShown;
  std::vector<std::pair<std::size_t, double>> shown;
  if (cut) {
    for (const std::size_t i : largestFirst(stretches, kWorstShown, spreadOf)) {
      shown.emplace_back(i, spreadOf(i));
    }
  } else {
    for (std::size_t i = 0; i < stretches; ++i) shown.emplace_back(i, spreadOf(i));
  }
  out += "\nUncertainty of a looked-up step, in the middle of each stretch between points";
  out +=
      cut ? formatted("\n(the %zu worst of %zu; --all shows every one):\n", kWorstShown, stretches)
          : ":\n";
  out += "   from step     to step  uncertainty steps\n";
  for (const auto& [i, steps] : shown) {
    out += formatted("  %10d  %10d  %17.0f\n", set[i].step, set[i + 1].step, std::ceil(steps));
  }
  if (!uncertainty.repeatabilitySteps) {
    out += "  note: no step was measured more than once, so the repeatability is unknown\n";
  }
  if (!analysis.cameBothWays()) {
    out +=
        "  note: no points came both up and down (a direction column), so the backlash\n"
        "  is unknown\n";
  }
}

}  // namespace

std::vector<ModelKind> fitReportSummaries(const CurveAnalysis& analysis) {
  const ModelRequest& request = analysis.request();
  if (!request.automatic && request.kind == ModelKind::lc) return {};
  return {ModelKind::lc};
}

std::vector<ModelKind> compareReportSummaries() {
  std::vector<ModelKind> compared;
  for (const ModelEntry& entry : kModelTable) {
    if (entry.compared && !entry.request.automatic) compared.push_back(entry.request.kind);
  }
  return compared;
}

std::string fitReport(const CurveAnalysis& analysis, const FittedTable& table,
                      std::string_view curveFileName, double cmaxPF, bool everyPoint) {
  if (analysis.points().set.points.size() >= 3) analysis.computeAhead(fitReportSummaries(analysis));
  std::string out = pointsLine(analysis.points());
  out += modelLines(analysis);
  out += "Curve file: " + std::string(curveFileName) +
         (table.byTunlin ? ", by tunlin's own calculation" : "") + "\n";
  out += formatted("  %d rows from step %d to %d, a row every ", table.table.rowCount,
                   table.lowestStep, table.highestStep) +
         countText(table.jump, "step", "steps") + "\n";
  out += formatted("LC model with Cmax %g pF:\n  L %.4f uH, Cmin %.4f pF, delta C %.6g pF a step\n",
                   cmaxPF, table.lc.inductanceHenry * 1e6, table.lc.cminPF, table.lc.deltaCPF);

  const ModelRequest& request = analysis.request();
  const LeaveOneOut& errors = analysis.leaveOneOut();
  // Appended piece by piece: g++ 12 at -O3 takes "\n" + text for an
  // overlapping copy (-Wrestrict).
  out += '\n';
  if (analysis.points().set.points.size() < 3) {
    out += "Leave-one-out: no inner point to leave out, so the curve's error is unknown\n";
  } else {
    std::string heading;
    const std::string rows = pointTable(errors, everyPoint, heading);
    // The count stays whole, on a line of its own where the heading has no room for it.
    const std::string title = leaveOneOutHeading(request, errors);
    const std::string count = "(" + heading + "):";
    out += title.size() + 1 + count.size() <= kLineWidth ? title + " " : wrappedText(title, 0, 0);
    out += count;
    out += '\n';
    out += rows;
    out += outsideLine(errors);
    std::vector<std::pair<std::string, const LeaveOneOut*>> models = {
        {requestName(request), &errors}};
    if (request.automatic || request.kind != ModelKind::lc) {
      models.emplace_back("lc", &analysis.modelSummary(ModelKind::lc));
    }
    out += "\n";
    appendSummary(out, models);
  }
  appendDirections(out, analysis);
  appendUncertainty(out, analysis, everyPoint);
  appendAveraged(out, analysis, everyPoint);
  appendWarnings(out, analysis, everyPoint);
  return withinLineWidth(out);
}

std::string compareReport(const CurveAnalysis& analysis, bool everyPoint) {
  const MeasuredCurve& points = analysis.points();
  std::string out = pointsLine(points);
  if (points.set.points.size() < 3) {
    out +=
        "\nLeave-one-out: no inner point to leave out; every model passes through both "
        "points\n";
    appendWarnings(out, analysis, everyPoint);
    return withinLineWidth(out);
  }
  // Every model's summary, auto's own after them.
  analysis.computeAhead(compareReportSummaries());
  std::vector<std::pair<std::string, const LeaveOneOut*>> models;
  for (const ModelEntry& entry : kModelTable) {
    if (!entry.compared || entry.request.automatic) continue;
    models.emplace_back(std::string(entry.name), &analysis.modelSummary(entry.request.kind));
  }
  const LeaveOneOut& automatic = analysis.leaveOneOut();
  const bool nested =
      automatic.method == LeftOutMethod::nested || automatic.method == LeftOutMethod::nestedBounded;
  models.emplace_back(nested ? "auto, nested" : "auto", &automatic);
  const LeaveOneOut& linear = *models.front().second;
  // The points left out: each inner step, and of a step measured more than
  // once each of its lines.
  const std::size_t inner = removalCountOf(points.set, points.measured);
  out += inner == 1
             ? "\nLeave-one-out: the one inner point left out, the curve made from the rest\n"
             : formatted(
                   "\nLeave-one-out: each of %zu inner points left out, the curve made from "
                   "the rest\n",
                   inner);
  out += "  model          RMS steps  max steps    RMS kHz    max kHz  ratio: steps    kHz\n";
  const auto ratio = [](double figure, double base) {
    return base > 0.0 ? formatted("%5.2f", figure / base)
                      : std::string(figure > 0 ? "    -" : " 1.00");
  };
  for (const auto& [name, errors] : models) {
    out += formatted("  %-14s %9.1f  %9.1f  %9.3f  %9.3f         %s  %s\n", name.c_str(),
                     errors->rmsSteps, errors->maxSteps, errors->rmsKHz, errors->maxKHz,
                     ratio(errors->rmsSteps, linear.rmsSteps).c_str(),
                     ratio(errors->rmsKHz, linear.rmsKHz).c_str());
  }
  const LeaveOneOut& spline = analysis.modelSummary(ModelKind::spline);
  out += "spline: " +
         (spline.method == LeftOutMethod::hatMatrix
              ? "its smoothing searched " +
                    smoothingSearchText(smoothingSearchOf(points.set.points.size())) +
                    ", kept, its figures from its hat matrix"
              : std::string("pchip's figures, as no smoothing keeps it from turning back")) +
         "; auto: " +
         (automatic.method == LeftOutMethod::nested
              ? std::string("nested, made again without each point, its smoothing searched "
                            "again")
          : automatic.method == LeftOutMethod::nestedBounded
              ? formatted("nested, made again without each point, above %zu points its "
                          "smoothing searched again from the decade of all the points' least, "
                          "while the error falls",
                          kWholeGridNestedPoints)
              : formatted("above %zu points its smoothing searched once on all the points, "
                          "its figures from the spline's hat matrix",
                          kNestedPoints)) +
         "; the others' curves made again around each point.\n";
  std::size_t outside = 0;
  for (const auto& entry : models) outside = std::max(outside, entry.second->outside);
  if (outside > 0) {
    out += "Left out, but outside the curve of the rest (no step, no figure): ";
    for (std::size_t i = 0; i < models.size(); ++i) {
      out += formatted("%s%s %zu", i == 0 ? "" : ", ", models[i].first.c_str(),
                       models[i].second->outside);
    }
    out += ".\n";
  }
  if (!automatic.points.empty()) {
    std::string heading;
    const std::string rows = pointTable(automatic, everyPoint, heading);
    out += "\nThe points by auto (" + heading + "):\n" + rows;
  }
  appendWarnings(out, analysis, everyPoint);
  return withinLineWidth(out);
}

}  // namespace tunlin::curve
