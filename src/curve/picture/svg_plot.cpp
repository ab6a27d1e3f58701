#include "curve/picture/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "curve/picture/svg_writer.h"

namespace tunlin::curve {
namespace {

constexpr double kMainBottom = 380;
constexpr double kErrorTop = 440;
constexpr double kErrorBottom = 540;
// Room around the data so that no point sits on the frame.
constexpr double kStepMargin = 0.02;
constexpr double kFrequencyMargin = 0.05;
constexpr double kErrorMargin = 0.15;

constexpr std::string_view kCurveColour = "#1f5fa8";
constexpr std::string_view kBandColour = "#cfe0f3";
constexpr std::string_view kPointColour = "#c0392b";

void errorPanel(SvgWriter& svg, const Axis& x, const std::vector<LeftOutPoint>& leftOut) {
  double largest = 0.0;
  for (const LeftOutPoint& point : leftOut) largest = std::max(largest, std::fabs(point.errorKHz));
  if (!(largest > 0.0)) largest = 1.0;
  const Axis y(paddedRange(-largest, largest, kErrorMargin), kErrorBottom, kErrorTop);
  verticalGrid(svg, x, kErrorTop, kErrorBottom);
  horizontalGrid(svg, y, kPlotLeft, kPlotRight, 5);
  svg.line("zero", kPlotLeft, y(0.0), kPlotRight, y(0.0), "black", 1);
  // Of the errors on one half pixel column only the extremes show.
  for (std::size_t i = 0; i < leftOut.size();) {
    const long column = halfPixel(x(leftOut[i].step));
    double lowest = leftOut[i].errorKHz;
    double highest = lowest;
    for (; i < leftOut.size() && halfPixel(x(leftOut[i].step)) == column; ++i) {
      lowest = std::min(lowest, leftOut[i].errorKHz);
      highest = std::max(highest, leftOut[i].errorKHz);
    }
    const auto stem = [&](double error) {
      svg.line("stem", column / 2.0, y(0.0), column / 2.0, y(error), kPointColour, 1.5);
      svg.circle("stem-end", column / 2.0, y(error), 2, kPointColour);
    };
    stem(lowest);
    if (highest != lowest) stem(highest);
  }
  svg.rect("error-area", kPlotLeft, kErrorTop, kPlotRight, kErrorBottom);
  svg.text(kPlotLeft, kErrorTop - 8, "start",
           "leave-one-out error (kHz): the curve from the other points minus the point");
}

}  // namespace

std::string plotSvg(const PlotData& data) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  double lowStep = kNone;
  double highStep = -kNone;
  double lowKHz = kNone;
  double highKHz = -kNone;
  std::vector<const std::vector<CurvePoint>*> series = {&data.points};
  for (const std::vector<CurvePoint>& line : data.curve) series.push_back(&line);
  for (const PlotData::BandEdge& edge : data.band) {
    lowKHz = std::min(lowKHz, edge.lowKHz);
    highKHz = std::max(highKHz, edge.highKHz);
  }
  for (const std::vector<CurvePoint>* points : series) {
    for (const CurvePoint& point : *points) {
      lowStep = std::min(lowStep, point.step);
      highStep = std::max(highStep, point.step);
      lowKHz = std::min(lowKHz, point.frequencyKHz);
      highKHz = std::max(highKHz, point.frequencyKHz);
    }
  }
  if (lowStep > highStep) lowStep = highStep = lowKHz = highKHz = 0.0;  // nothing to show

  const bool withErrors = !data.leftOut.empty();
  const double mainBottom = withErrors ? kMainBottom : kPlotBottom;
  const Axis x(paddedRange(lowStep, highStep, kStepMargin), kPlotLeft, kPlotRight);
  const Axis y(paddedRange(lowKHz, highKHz, kFrequencyMargin), mainBottom, kPlotTop);

  SvgWriter svg;
  svg.open(kPlotWidth, kPlotHeight);
  svg.text(kPlotWidth / 2, 26, "middle", data.title, 0.0, 16);
  verticalGrid(svg, x, kPlotTop, mainBottom);
  horizontalGrid(svg, y, kPlotLeft, kPlotRight, 7);

  if (!data.band.empty()) {
    // Along the high edge, back along the low one.
    std::vector<std::pair<double, double>> outline;
    outline.reserve(2 * data.band.size());
    for (const PlotData::BandEdge& edge : data.band) {
      outline.emplace_back(x(edge.step), y(edge.highKHz));
    }
    for (auto edge = data.band.rbegin(); edge != data.band.rend(); ++edge) {
      outline.emplace_back(x(edge->step), y(edge->lowKHz));
    }
    svg.polygon("band", outline, kBandColour);
  }
  std::vector<std::vector<std::pair<double, double>>> lines;
  for (const std::vector<CurvePoint>& line : data.curve) {
    if (line.empty()) continue;
    std::vector<std::pair<double, double>>& path = lines.emplace_back();
    path.reserve(line.size());
    for (const CurvePoint& point : line) path.emplace_back(x(point.step), y(point.frequencyKHz));
  }
  if (!lines.empty()) svg.polylines("curve", lines, kCurveColour);
  // A point on the half pixel of one already drawn adds nothing to see.
  std::set<std::pair<long, long>> drawn;
  for (const CurvePoint& point : data.points) {
    const std::pair<long, long> place = {halfPixel(x(point.step)),
                                         halfPixel(y(point.frequencyKHz))};
    if (drawn.insert(place).second) {
      svg.circle("point", place.first / 2.0, place.second / 2.0, 3, kPointColour);
    }
  }
  svg.rect("plot-area", kPlotLeft, kPlotTop, kPlotRight, mainBottom);
  svg.text(22, (kPlotTop + mainBottom) / 2, "middle", "frequency (kHz)", -90);

  if (withErrors) errorPanel(svg, x, data.leftOut);
  svg.text((kPlotLeft + kPlotRight) / 2, kPlotHeight - 18, "middle", "step");
  svg.close();
  return svg.take();
}

}  // namespace tunlin::curve
