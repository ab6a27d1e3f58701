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

}  // namespace

// Hz divided rather than multiplied by 1e-3, which is inexact.
std::string kiloHertzText(double hertz) {
  return fixedText(hertz / 1e3, 3);
}

std::string sweepTableText(std::span<const SweepRow> rows) {
  std::string text(kSweepTableHeader);
  text += '\n';
  for (const SweepRow& row : rows) {
    const SweepFigures& figures = row.figures;
    const std::array<std::string, 8> fields = {
        row.step ? std::to_string(*row.step) : std::string(),
        kiloHertz(figures.resonanceHz),
        fixedText(figures.lowestSwr, 3),
        kiloHertz(figures.widthHz),
        kiloHertz(figures.lowEdgeHz),
        kiloHertz(figures.highEdgeHz),
        figures.q ? fixedText(*figures.q, 0) : std::string(),
        pointsField(row.file),
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) text += kPointsSeparator;
      text += fields[i];
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> sweepNotes(const SweepFigures& figures, std::string_view name,
                                    double swrLimit) {
  std::vector<std::string> notes;
  const std::string file(name);
  const std::string limit = numberText(swrLimit);
  if (figures.resonanceAtEdge) {
    notes.push_back("warning: " + file + ": the lowest SWR is at the sweep's " +
                    (figures.lowestSample == 0 ? "first" : "last") +
                    " frequency: the sweep may not hold the resonance");
  }
  if (!(figures.lowestSwr <= swrLimit)) {
    notes.push_back("note: " + file + ": the SWR stays above " + limit +
                    ": no band, no width and no Q");
    return notes;
  }
  if (!figures.lowEdgeHz || !figures.highEdgeHz) {
    const std::string side = !figures.lowEdgeHz && !figures.highEdgeHz ? "both ends of the sweep"
                             : !figures.lowEdgeHz                      ? "the sweep's low end"
                                                                       : "the sweep's high end";
    notes.push_back("note: " + file + ": the SWR stays at or below " + limit + " up to " + side +
                    ": no width and no Q");
  }
  if (figures.q && figures.lowestSwr > kNearlyMatchedSwr) {
    notes.push_back("note: " + file + ": the lowest SWR is " + fixedText(figures.lowestSwr, 3) +
                    ", above 1.2: Q holds for a loop matched at resonance and is about 5-80% " +
                    "off at a lowest SWR of 1.2-1.7");
  }
  return notes;
}

}  // namespace tunlin::curve
