#include "curve/picture/sweep_plot.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "curve/input/message_text.h"
#include "curve/picture/svg_writer.h"
#include "curve/sweep/sweep_table.h"

namespace tunlin::curve {
namespace {

constexpr std::string_view kSwrColour = "#1f5fa8";
constexpr std::string_view kResonanceColour = "#c0392b";
constexpr std::string_view kBandColour = "#d6e6f5";
constexpr std::string_view kLimitColour = "#555555";
constexpr double kFrequencyMargin = 0.01;

// High enough to show the bound and the dip below it, low enough that the
// band is not a sliver at the bottom: the sweep's highest SWR, within 1.25
// and 2 times the bound (at least 5), and above the lowest SWR.
double swrAxisTop(std::span<const SweepSample> samples, const SweepFigures& figures,
                  double swrLimit) {
  double highest = 1.0;
  for (const SweepSample& sample : samples) {
    highest = std::max(highest, standingWaveRatio(std::abs(sample.reflection)));
  }
  const double most = std::max({5.0, 2.0 * swrLimit, 2.0 * figures.lowestSwr});
  const double least = std::min(most, 1.25 * std::max(swrLimit, figures.lowestSwr));
  return std::clamp(highest, least, most);
}

}  // namespace

std::string sweepSvg(std::string_view title, std::span<const SweepSample> samples,
                     const SweepFigures& figures, double swrLimit) {
  const double lowKHz = samples.front().frequencyHz / 1e3;
  const double highKHz = samples.back().frequencyHz / 1e3;
  const double top = swrAxisTop(samples, figures, swrLimit);
  const Axis x(paddedRange(lowKHz, highKHz, kFrequencyMargin), kPlotLeft, kPlotRight);
  const Axis y({1.0, top}, kPlotBottom, kPlotTop);
  const auto yOf = [&y, top](double swr) { return y(std::min(swr, top)); };

  SvgWriter svg;
  svg.open(kPlotWidth, kPlotHeight);
  svg.text(kPlotWidth / 2, 26, "middle", title, 0.0, 16);

  const bool band = figures.lowestSwr <= swrLimit;
  if (band) {
    const double from = x(figures.lowEdgeHz.value_or(samples.front().frequencyHz) / 1e3);
    const double to = x(figures.highEdgeHz.value_or(samples.back().frequencyHz) / 1e3);
    svg.area("band", from, kPlotTop, to, kPlotBottom, kBandColour);
  }
  verticalGrid(svg, x, kPlotTop, kPlotBottom);
  horizontalGrid(svg, y, kPlotLeft, kPlotRight, 7);
  svg.line("limit", kPlotLeft, y(swrLimit), kPlotRight, y(swrLimit), kLimitColour, 1, "6 4");
  svg.text(kPlotRight - 4, y(swrLimit) - 4, "end", "SWR " + numberText(swrLimit));

  std::vector<std::pair<double, double>> path;
  path.reserve(samples.size());
  for (const SweepSample& sample : samples) {
    path.emplace_back(x(sample.frequencyHz / 1e3),
                      yOf(standingWaveRatio(std::abs(sample.reflection))));
  }
  svg.polyline("swr", path, kSwrColour);

  const std::string limit = numberText(swrLimit);
  if (band) {
    for (const std::optional<double>& edge : {figures.lowEdgeHz, figures.highEdgeHz}) {
      if (!edge) continue;
      const double at = x(*edge / 1e3);
      svg.line("edge", at, kPlotTop, at, kPlotBottom, kLimitColour, 1);
      svg.text(at - 4, kPlotBottom - 8, "start", kiloHertzText(*edge), -90, 12, "edge-label");
    }
    const std::string width =
        figures.widthHz ? "width " + kiloHertzText(*figures.widthHz) + " kHz at SWR " + limit +
                              (figures.q ? ", Q " + fixedText(*figures.q, 0) : std::string())
                        : "the band runs past the sweep";
    const double middle = x(((figures.lowEdgeHz.value_or(samples.front().frequencyHz)) +
                             figures.highEdgeHz.value_or(samples.back().frequencyHz)) /
                            2e3);
    svg.text(std::clamp(middle, kPlotLeft + 150, kPlotRight - 150), kPlotTop + 16, "middle", width,
             0.0, 12, "width-label");
  } else {
    svg.text((kPlotLeft + kPlotRight) / 2, kPlotTop + 16, "middle", "the SWR stays above " + limit,
             0.0, 12, "width-label");
  }

  const double resonanceX = x(figures.resonanceHz / 1e3);
  const double resonanceY = yOf(figures.lowestSwr);
  svg.line("resonance", resonanceX, resonanceY, resonanceX, kPlotBottom, kResonanceColour, 1);
  svg.circle("resonance", resonanceX, resonanceY, 3.5, kResonanceColour);
  const bool labelLeft = resonanceX > (kPlotLeft + kPlotRight) / 2;
  svg.text(resonanceX + (labelLeft ? -8 : 8), resonanceY - 10, labelLeft ? "end" : "start",
           kiloHertzText(figures.resonanceHz) + " kHz, SWR " + fixedText(figures.lowestSwr, 3), 0.0,
           12, "resonance-label");

  svg.rect("plot-area", kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  svg.text(22, (kPlotTop + kPlotBottom) / 2, "middle", "SWR", -90);
  svg.text((kPlotLeft + kPlotRight) / 2, kPlotHeight - 18, "middle", "frequency (kHz)");
  svg.close();
  return svg.take();
}

}  // namespace tunlin::curve
