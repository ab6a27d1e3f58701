#include "curve/picture/sweep_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "curve/input/message_text.h"
#include "curve/picture/plot_legend.h"
#include "curve/picture/svg_writer.h"
#include "curve/picture/text_boxes.h"
#include "curve/sweep/sweep_table.h"

namespace tunlin::curve {
namespace {

constexpr std::string_view kSwrColour = "#1f5fa8";
constexpr std::string_view kResonanceColour = "#c0392b";
constexpr std::string_view kSwrBandColour = "#d6e6f5";
constexpr std::string_view kLimitColour = "#555555";
constexpr std::string_view kChartColour = "#999999";
constexpr std::string_view kCircleColour = "#e67e22";
constexpr double kSwrFrequencyMargin = 0.01;
constexpr int kTitleSize = 16;

// The SWR panel.
constexpr double kSwrLeft = 80;
constexpr double kSwrRight = 660;
constexpr double kSwrTop = 44;
constexpr double kSwrBottom = 540;

// The Smith chart, and the legend under it.
constexpr double kChartX = 935;
constexpr double kChartY = 252;
constexpr double kChartRadius = 205;
constexpr double kLegendLeft = 712;
constexpr double kLegendTop = 470;
constexpr double kLegendRight = 1192;
constexpr double kLegendBottom = 596;
constexpr std::array<double, 5> kResistances = {0.2, 0.5, 1, 2, 5};
// Samples closer than this on the chart are one dot.
constexpr double kDotCell = 2;

// High enough to show the bound and the dip below it, low enough that the
// band is not a sliver at the bottom: the sweep's highest SWR, within 1.25
// and 2 times the bound (at least 5), and above the lowest SWR.
double swrAxisTop(const SweepSamples& samples, const SweepFigures& figures, double swrLimit) {
  double highest = 1.0;
  for (const SweepSample& sample : samples) {
    highest = std::max(highest, standingWaveRatio(std::abs(sample.reflection)));
  }
  const double most = std::max({5.0, 2.0 * swrLimit, 2.0 * figures.lowestSwr});
  const double least = std::min(most, 1.25 * std::max(swrLimit, figures.lowestSwr));
  return std::clamp(highest, least, most);
}

// The samples of each pixel column that show its stretch of the curve: the
// first, the one of least |Γ|, the one of most and the last, in their order.
std::vector<std::pair<double, double>> swrPath(const SweepSamples& samples, const Axis& x,
                                               const Axis& y, double top) {
  std::vector<std::pair<double, double>> path;
  const auto point = [&](std::size_t i) {
    const double swr = standingWaveRatio(std::abs(samples[i].reflection));
    return std::make_pair(x(samples[i].frequencyHz / 1e3), y(std::min(swr, top)));
  };
  std::size_t first = 0;
  std::size_t lowest = 0;
  std::size_t highest = 0;
  const auto flush = [&](std::size_t last) {
    std::array<std::size_t, 4> kept = {first, lowest, highest, last};
    std::sort(kept.begin(), kept.end());
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (k == 0 || kept[k] != kept[k - 1]) path.push_back(point(kept[k]));
    }
  };
  const auto columnOf = [&](std::size_t i) { return std::floor(x(samples[i].frequencyHz / 1e3)); };
  double column = columnOf(0);
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double here = columnOf(i);
    if (here != column) {
      flush(i - 1);
      first = lowest = highest = i;
      column = here;
      continue;
    }
    const double magnitude = std::abs(samples[i].reflection);
    if (magnitude < std::abs(samples[lowest].reflection)) lowest = i;
    if (magnitude > std::abs(samples[highest].reflection)) highest = i;
  }
  flush(samples.size() - 1);
  return path;
}

// A label at the first of its places that is free and within the frame;
// at the first place where none is.
struct LabelPlace {
  double x;
  double y;
  std::string_view anchor;
};

void placeLabel(SvgWriter& svg, TextLayout& layout, std::string_view cls, const std::string& text,
                const std::vector<LabelPlace>& places, double rotation = 0.0) {
  const auto boxAt = [&](const LabelPlace& place) {
    return textBox(place.x, place.y, place.anchor, text, kTextSize, rotation);
  };
  const LabelPlace* chosen = &places.front();
  for (const LabelPlace& place : places) {
    const TextBox box = boxAt(place);
    if (layout.isFree(box) && box.within(kSwrLeft, kSwrTop, kSwrRight, kSwrBottom)) {
      chosen = &place;
      break;
    }
  }
  layout.take(boxAt(*chosen));
  svg.text(chosen->x, chosen->y, chosen->anchor, text, rotation, kTextSize, cls);
}

void drawText(SvgWriter& svg, TextLayout& layout, double x, double y, std::string_view anchor,
              const std::string& text, double rotation = 0.0, int size = kTextSize,
              std::string_view cls = {}) {
  layout.take(textBox(x, y, anchor, text, size, rotation));
  svg.text(x, y, anchor, text, rotation, size, cls);
}

void swrPanel(SvgWriter& svg, TextLayout& layout, const SweepSamples& samples,
              const SweepFigures& figures, double resonanceHz, double swrLimit) {
  const double lowKHz = samples.front().frequencyHz / 1e3;
  const double highKHz = samples.back().frequencyHz / 1e3;
  const double top = swrAxisTop(samples, figures, swrLimit);
  const Axis x(paddedRange(lowKHz, highKHz, kSwrFrequencyMargin), kSwrLeft, kSwrRight);
  const Axis y({1.0, top}, kSwrBottom, kSwrTop);
  const auto yOf = [&y, top](double swr) { return y(std::min(swr, top)); };

  const bool band = figures.lowestSwr <= swrLimit;
  const double fromHz = figures.lowEdgeHz.value_or(samples.front().frequencyHz);
  const double toHz = figures.highEdgeHz.value_or(samples.back().frequencyHz);
  if (band) svg.area("band", x(fromHz / 1e3), kSwrTop, x(toHz / 1e3), kSwrBottom, kSwrBandColour);
  verticalGrid(svg, x, kSwrTop, kSwrBottom);
  horizontalGrid(svg, y, kSwrLeft, kSwrRight, 7);
  svg.line("limit", kSwrLeft, y(swrLimit), kSwrRight, y(swrLimit), kLimitColour, 1, "6 4");
  svg.polyline("swr", swrPath(samples, x, y, top), kSwrColour);

  const std::string limit = numberText(swrLimit);
  const std::string width =
      !band             ? "the SWR stays above " + limit
      : figures.widthHz ? "width " + kiloHertzText(*figures.widthHz) + " kHz at SWR " + limit +
                              (figures.q ? ", q " + fixedText(*figures.q, 0) : std::string())
                        : "the band runs past the sweep";
  const double middle = band ? x((fromHz + toHz) / 2e3) : (kSwrLeft + kSwrRight) / 2;
  const double half = textWidth(width, kTextSize) / 2 + 4;
  drawText(svg, layout, std::clamp(middle, kSwrLeft + half, kSwrRight - half), kSwrTop + 16,
           "middle", width, 0.0, kTextSize, "width-label");

  // The edges' labels run up their lines, the low one left of its line and
  // the high one right of its, so that they never meet.
  if (band) {
    for (const bool low : {true, false}) {
      const std::optional<double>& edge = low ? figures.lowEdgeHz : figures.highEdgeHz;
      if (!edge) continue;
      const double at = x(*edge / 1e3);
      svg.line("edge", at, kSwrTop, at, kSwrBottom, kLimitColour, 1);
      const double baseline = low ? at - 4 : at + 4 + kTextSize * 0.8;
      drawText(svg, layout, baseline, kSwrBottom - 8, "start", kiloHertzText(*edge), -90, kTextSize,
               "edge-label");
    }
  }

  const double limitY = y(swrLimit);
  placeLabel(svg, layout, "limit-label", "SWR " + limit,
             {{kSwrRight - 4, limitY - 4, "end"},
              {kSwrRight - 4, limitY + 14, "end"},
              {kSwrLeft + 4, limitY - 4, "start"},
              {kSwrLeft + 4, limitY + 14, "start"},
              {(kSwrLeft + kSwrRight) / 2, limitY - 4, "middle"}});

  const double resonanceX = x(resonanceHz / 1e3);
  const double resonanceY = yOf(figures.lowestSwr);
  svg.line("resonance", resonanceX, resonanceY, resonanceX, kSwrBottom, kResonanceColour, 1);
  svg.circle("resonance", resonanceX, resonanceY, 3.5, kResonanceColour);
  const std::string label =
      kiloHertzText(resonanceHz) + " kHz, SWR " + fixedText(figures.lowestSwr, 3);
  std::vector<LabelPlace> places;
  const bool leftFirst = resonanceX > (kSwrLeft + kSwrRight) / 2;
  for (const double rise : {10.0, 28.0, 46.0, 64.0, 100.0, 140.0, 200.0, 260.0, 320.0, 380.0}) {
    const LabelPlace left{resonanceX - 8, resonanceY - rise, "end"};
    const LabelPlace right{resonanceX + 8, resonanceY - rise, "start"};
    places.push_back(leftFirst ? left : right);
    places.push_back(leftFirst ? right : left);
  }
  places.push_back({(kSwrLeft + kSwrRight) / 2, kSwrTop + 34, "middle"});
  placeLabel(svg, layout, "resonance-label", label, places);

  svg.rect("plot-area", kSwrLeft, kSwrTop, kSwrRight, kSwrBottom);
  svg.text(22, (kSwrTop + kSwrBottom) / 2, "middle", "SWR", -90);
  svg.text((kSwrLeft + kSwrRight) / 2, kSweepPictureHeight - 18, "middle", "frequency (kHz)");
}

std::pair<double, double> onChart(std::complex<double> gamma) {
  return {kChartX + kChartRadius * gamma.real(), kChartY - kChartRadius * gamma.imag()};
}

void smithChart(SvgWriter& svg, const SweepSamples& samples, const SweepFigures& figures,
                const QCircleFit& fit) {
  svg.ring("smith-unit", kChartX, kChartY, kChartRadius, "black", 1);
  svg.line("smith-axis", kChartX - kChartRadius, kChartY, kChartX + kChartRadius, kChartY,
           kChartColour, 1);
  for (const double r : kResistances) {
    svg.ring("smith-resistance", kChartX + kChartRadius * r / (1 + r), kChartY,
             kChartRadius / (1 + r), kChartColour, 1);
    svg.text(kChartX + kChartRadius * (r - 1) / (r + 1) + 3, kChartY - 4, "start", numberText(r),
             0.0, kTextSize, "smith-label");
  }

  // One dot a cell of the chart's square, whatever the number of samples.
  const auto cells = static_cast<std::size_t>(std::ceil(2 * kChartRadius / kDotCell)) + 1;
  std::vector<bool> drawn(cells * cells);
  for (const SweepSample& sample : samples) {
    const auto [px, py] = onChart(sample.reflection);
    const double cx = std::floor((px - (kChartX - kChartRadius)) / kDotCell);
    const double cy = std::floor((py - (kChartY - kChartRadius)) / kDotCell);
    if (!(cx >= 0 && cy >= 0 && cx < static_cast<double>(cells) &&
          cy < static_cast<double>(cells))) {
      continue;
    }
    const std::size_t cell = static_cast<std::size_t>(cy) * cells + static_cast<std::size_t>(cx);
    if (drawn[cell]) continue;
    drawn[cell] = true;
    svg.circle("smith-point", px, py, 1.5, kSwrColour);
  }

  std::complex<double> resonance = samples[figures.lowestSample].reflection;
  if (const std::optional<QCircle>& circle = fit.circle) {
    std::vector<std::pair<double, double>> path;
    const double half = kCircleWindowWidths * circle->resonanceHz / circle->loadedQ;
    const double from = std::max(samples.front().frequencyHz, circle->resonanceHz - half);
    const double to = std::min(samples.back().frequencyHz, circle->resonanceHz + half);
    constexpr int kPathPoints = 400;
    for (int i = 0; i <= kPathPoints; ++i) {
      path.push_back(onChart(circle->at(from + (to - from) * i / kPathPoints)));
    }
    svg.polyline("q-circle", path, kCircleColour);
    resonance = circle->at(circle->resonanceHz);
  }
  const auto [rx, ry] = onChart(resonance);
  svg.circle("smith-resonance", rx, ry, 4, kResonanceColour);
}

std::vector<LegendEntry> chartLegend(const SweepFigures& figures, const QCircleFit& fit) {
  std::vector<LegendEntry> entries;
  entries.push_back({LegendMark::point, kSwrColour, "the sweep's reflection on the Smith chart"});
  if (const std::optional<QCircle>& circle = fit.circle) {
    entries.push_back({LegendMark::line, kCircleColour,
                       "fitted Q-circle: q0 " + fixedText(circle->unloadedQ, 1) + ", ql " +
                           fixedText(circle->loadedQ, 1)});
    // Within the fit's own spread of critical coupling it is called so.
    const std::string_view coupled = circle->coupling > 1.02   ? "over-coupled"
                                     : circle->coupling < 0.98 ? "under-coupled"
                                                               : "about critically coupled";
    entries.push_back({LegendMark::none, kCircleColour,
                       "coupling " + fixedText(circle->coupling, 3) + ", " + std::string(coupled)});
    entries.push_back({LegendMark::point, kResonanceColour,
                       "resonance " + kiloHertzText(circle->resonanceHz) + " kHz"});
  } else {
    entries.push_back(
        {LegendMark::none, kCircleColour, std::string(circleRefusalText(fit.refusal))});
    entries.push_back({LegendMark::point, kResonanceColour,
                       "lowest SWR " + kiloHertzText(figures.resonanceHz) + " kHz"});
  }
  return entries;
}

}  // namespace

std::string sweepSvg(std::string_view title, const SweepSamples& samples,
                     const SweepFigures& figures, const QCircleFit& circle, double swrLimit) {
  SvgWriter svg;
  svg.open(kSweepPictureWidth, kSweepPictureHeight);
  TextLayout layout;
  // A long title loses its middle, not its ends: a file's name ends a path.
  drawText(svg, layout, kSweepPictureWidth / 2, 26, "middle",
           fittedText(title, kSweepPictureWidth - 40, kTitleSize), 0.0, kTitleSize, "title");
  const double resonanceHz = circle.circle ? circle.circle->resonanceHz : figures.resonanceHz;
  swrPanel(svg, layout, samples, figures, resonanceHz, swrLimit);
  smithChart(svg, samples, figures, circle);
  drawLegend(svg, chartLegend(figures, circle),
             {kLegendLeft, kLegendTop, kLegendRight, kLegendBottom}, {});
  svg.close();
  return svg.take();
}

}  // namespace tunlin::curve
