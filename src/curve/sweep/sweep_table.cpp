#include "curve/sweep/sweep_table.h"

#include <array>

#include "curve/input/message_text.h"
#include "curve/input/points_fields.h"

namespace tunlin::curve {
namespace {

// Below it a matched loop's Q is off by a few percent at most.
constexpr double kNearlyMatchedSwr = 1.2;

std::string kiloHertz(std::optional<double> hertz) {
  return hertz ? kiloHertzText(*hertz) : std::string();
}

std::string withoutCircle(std::string_view file, const std::string& why) {
  return "note: " + std::string(file) + ": no q0, ql or coupling: " + why;
}

std::string refusalNote(const QCircleFit& fit, std::string_view file) {
  const std::string widths = numberText(kCircleWindowWidths);
  switch (fit.refusal) {
    case CircleRefusal::noDip:
      return withoutCircle(file, "the reflection shows no dip to fit a Q-circle to");
    case CircleRefusal::dipAtEdge:
      return withoutCircle(file,
                           std::string("the sweep stops short of the dip's half-power point at "
                                       "its ") +
                               (fit.lowSide ? "low" : "high") +
                               " end (f_L/(2 Q_L) from the resonance); the Q-circle fit "
                               "needs it on both sides");
    case CircleRefusal::tooFewSamples:
      return withoutCircle(
          file, countText(static_cast<std::int64_t>(fit.samples), "sample lies", "samples lie") +
                    " within " + widths + " widths (f_L/Q_L) of the resonance; " +
                    "the Q-circle fit needs at least " + std::to_string(kFewestCircleSamples) +
                    ": sweep more finely or more narrowly");
    case CircleRefusal::secondResonance:
      return withoutCircle(file, "the reflection dips a second time near " +
                                     kiloHertzText(fit.atHz) + " kHz, within " + widths +
                                     " widths of the resonance: a second resonance");
    case CircleRefusal::notACircle:
      return withoutCircle(file, "the samples lie off the fitted circle by " +
                                     fixedText(fit.value, 3) +
                                     " of its diameter (RMS); the fit is trusted up to " +
                                     numberText(kLargestCircleResidual));
    case CircleRefusal::noFiniteQ:
      return withoutCircle(file, "the circle's diameter is " + fixedText(fit.value, 3) +
                                     " times the detuned reflection, a passive loop's less " +
                                     "than 2: is the analyser calibrated?");
  }
  return {};
}

}  // namespace

// Hz divided rather than multiplied by 1e-3, which is inexact.
std::string kiloHertzText(double hertz) {
  return fixedText(hertz / 1e3, 3);
}

double resonanceOf(const SweepRow& row) {
  return row.circle.circle ? row.circle.circle->resonanceHz : row.figures.resonanceHz;
}

std::string sweepTableText(std::span<const SweepRow> rows) {
  std::string text(kSweepTableHeader);
  text += '\n';
  for (const SweepRow& row : rows) {
    const SweepFigures& figures = row.figures;
    const std::optional<QCircle>& circle = row.circle.circle;
    const auto circleField = [&circle](double QCircle::*figure, int decimals) {
      return circle ? fixedText((*circle).*figure, decimals) : std::string();
    };
    const std::array<std::string, 12> fields = {
        std::to_string(row.step),
        kiloHertzText(resonanceOf(row)),
        fixedText(figures.lowestSwr, 3),
        kiloHertz(figures.widthHz),
        kiloHertz(figures.lowEdgeHz),
        kiloHertz(figures.highEdgeHz),
        figures.q ? fixedText(*figures.q, 0) : std::string(),
        pointsField(row.file),
        circleField(&QCircle::unloadedQ, 1),
        circleField(&QCircle::loadedQ, 1),
        circleField(&QCircle::coupling, 3),
        circleField(&QCircle::residual, 4),
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) text += kPointsSeparator;
      text += fields[i];
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> sweepNotes(const SweepRow& row, std::string_view name, double swrLimit) {
  const SweepFigures& figures = row.figures;
  std::vector<std::string> notes;
  const std::string file(name);
  const std::string limit = numberText(swrLimit);
  if (figures.resonanceAtEdge) {
    notes.push_back("warning: " + file + ": the lowest SWR is at the sweep's " +
                    (figures.lowestSample == 0 ? "first" : "last") +
                    " frequency: the sweep may not hold the resonance");
  }
  if (!row.circle.circle) notes.push_back(refusalNote(row.circle, name));
  if (!(figures.lowestSwr <= swrLimit)) {
    notes.push_back("note: " + file + ": the SWR stays above " + limit +
                    ": no band, no width and no q");
    return notes;
  }
  if (!figures.lowEdgeHz || !figures.highEdgeHz) {
    const std::string side = !figures.lowEdgeHz && !figures.highEdgeHz ? "both ends of the sweep"
                             : !figures.lowEdgeHz                      ? "the sweep's low end"
                                                                       : "the sweep's high end";
    notes.push_back("note: " + file + ": the SWR stays at or below " + limit + " up to " + side +
                    ": no width and no q");
  }
  // Where the circle gives q0, the band's q stands only for comparison.
  if (!row.circle.circle && figures.q && figures.lowestSwr > kNearlyMatchedSwr) {
    notes.push_back("note: " + file + ": the lowest SWR is " + fixedText(figures.lowestSwr, 3) +
                    ", above 1.2: q holds for a loop matched at resonance and is about 5-80% " +
                    "off at a lowest SWR of 1.2-1.7");
  }
  return notes;
}

std::string_view circleRefusalText(CircleRefusal refusal) {
  switch (refusal) {
    case CircleRefusal::noDip:
      return "no Q-circle: no dip";
    case CircleRefusal::dipAtEdge:
      return "no Q-circle: the dip at the sweep's end";
    case CircleRefusal::tooFewSamples:
      return "no Q-circle: too few samples across the dip";
    case CircleRefusal::secondResonance:
      return "no Q-circle: a second resonance near it";
    case CircleRefusal::notACircle:
      return "no Q-circle: the samples lie off a circle";
    case CircleRefusal::noFiniteQ:
      return "no Q-circle: a diameter of 2 or more";
  }
  return {};
}

}  // namespace tunlin::curve
