// Arbitrary bytes as a Touchstone file, taken through everything sweep and
// plot --sweep do with it: the samples, the figures, the notes, the points
// file of them read back, the Q-circle, and the picture. The first byte chooses the file's name
// (and so its extension) and the SWR bound. Only a CurveError may come out; a broken promise of a
// unit aborts.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "curve/input/curve_error.h"
#include "curve/input/points_file.h"
#include "curve/input/touchstone.h"
#include "curve/picture/sweep_plot.h"
#include "curve/sweep/q_circle.h"
#include "curve/sweep/sweep_figures.h"
#include "curve/sweep/sweep_table.h"
#include "support/fuzz_require.h"

namespace {

using tunlin::testing::require;

using namespace tunlin::curve;

void checkFigures(const SweepSamples& samples, const SweepFigures& figures, double swrLimit) {
  const std::size_t lowest = figures.lowestSample;
  require(lowest < samples.size());
  require(figures.lowestSwr >= 1.0 && std::isfinite(figures.lowestSwr));
  const double below = samples[lowest == 0 ? 0 : lowest - 1].frequencyHz;
  const double above = samples[lowest + 1 == samples.size() ? lowest : lowest + 1].frequencyHz;
  require(figures.resonanceHz >= below && figures.resonanceHz <= above);
  const double sampleHz = samples[lowest].frequencyHz;
  if (figures.lowEdgeHz) require(*figures.lowEdgeHz <= sampleHz);
  if (figures.highEdgeHz) require(*figures.highEdgeHz >= sampleHz);
  if ((figures.lowEdgeHz || figures.highEdgeHz)) require(figures.lowestSwr <= swrLimit);
  if (figures.widthHz) require(*figures.widthHz >= 0.0);
  if (figures.q) require(std::isfinite(*figures.q) && *figures.q > 0.0);
}

// A circle the fit gives keeps its promises: finite figures, a resonance
// within the sweep, a coupling from a diameter below 2.
void checkCircle(const SweepSamples& samples, const QCircleFit& fit) {
  if (!fit.circle) return;
  const QCircle& circle = *fit.circle;
  require(std::isfinite(circle.unloadedQ) && circle.unloadedQ >= circle.loadedQ);
  require(circle.loadedQ > 0.0 && circle.coupling >= 0.0 && std::isfinite(circle.coupling));
  require(circle.resonanceHz >= samples.front().frequencyHz &&
          circle.resonanceHz <= samples.back().frequencyHz);
  require(circle.residual >= 0.0 && circle.residual <= kLargestCircleResidual);
  require(circle.samples >= kFewestCircleSamples && circle.samples <= samples.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::array<std::string_view, 4> kNames = {"sweep.s1p", "sweep.s2p", "sweep",
                                                      "standard input"};
  constexpr std::array<double, 4> kSwrLimits = {2.0, 1.5, 3.0, 1e6};
  const std::string_view name = kNames[data[0] % 4];
  const double swrLimit = kSwrLimits[(data[0] / 4) % 4];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  SweepSamples samples;
  try {
    samples = readTouchstone(text, name);
  } catch (const CurveError&) {
    return 0;
  }
  require(samples.size() >= 3);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    require(std::isfinite(std::abs(samples[i].reflection)));
    if (i > 0) require(samples[i].frequencyHz > samples[i - 1].frequencyHz);
  }
  try {
    const SweepFigures figures = sweepFigures(samples, swrLimit, name);
    checkFigures(samples, figures, swrLimit);
    const QCircleFit circle = fitQCircle(samples);
    checkCircle(samples, circle);
    const SweepRow row{1, figures, circle, std::string(name)};
    sweepNotes(row, name, swrLimit);
    require(sweepSvg(name, samples, figures, circle, swrLimit).ends_with("</svg>\n"));
    const std::vector<SweepRow> rows = {row, {2, figures, circle, "b"}};
    const std::vector<MeasuredPoint> points = readPointsFile(sweepTableText(rows), "sweeps.csv");
    require(points.size() == 2 && points[0].step == 1 && points[1].line == 3);
  } catch (const CurveError&) {
  }
  return 0;
}
