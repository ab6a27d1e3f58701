#include "curve/picture/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "curve/input/message_text.h"
#include "curve/picture/plot_legend.h"
#include "curve/picture/svg_writer.h"
#include "curve/picture/text_boxes.h"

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
constexpr std::string_view kBandColour = "#b9d3ef";
constexpr std::string_view kBandEdgeColour = "#6f9fd6";
constexpr std::string_view kPointColour = "#c0392b";
constexpr std::string_view kGuessDashes = "6 4";
// Half the band's height at the least, in pixels: a band narrower than the
// curve's line would hide under it.
constexpr double kLeastBandHalf = 3;
// Room around the title.
constexpr double kTitleMargin = 10;
// The rotated axis title: its glyphs reach this far left of its baseline and
// right of it, at 12 units; and the room between it and the tick labels.
constexpr double kAxisTitleAscent = 9.5;
constexpr double kAxisTitleDescent = 3;
constexpr double kAxisTitleGap = 4;
// Where the axis title stands where the labels leave it room.
constexpr double kAxisTitleX = 22;
constexpr std::string_view kAnchorColour = "#2e8b57";

Axis errorAxis(const std::vector<LeftOutPoint>& leftOut) {
  double largest = 0.0;
  for (const LeftOutPoint& point : leftOut)
    largest = std::max(largest, std::fabs(point.errorKHz()));
  if (!(largest > 0.0)) largest = 1.0;
  return Axis(paddedRange(-largest, largest, kErrorMargin), kErrorBottom, kErrorTop);
}

// The plot's left edge: the usual, or further right where the tick labels
// are too wide to leave the axis title its room.
double plotLeftFor(double widestLabel) {
  // Labels wider than half the picture are beyond help; the plot keeps half.
  return std::clamp(
      widestLabel + kGridLabelGap + kAxisTitleGap + kAxisTitleDescent + kAxisTitleAscent + 2,
      kPlotLeft, kPlotWidth / 2);
}

void errorPanel(SvgWriter& svg, const Axis& x, double left,
                const std::vector<LeftOutPoint>& leftOut) {
  const Axis y = errorAxis(leftOut);
  verticalGrid(svg, x, kErrorTop, kErrorBottom);
  horizontalGrid(svg, y, left, kPlotRight, 5);
  svg.line("zero", left, y(0.0), kPlotRight, y(0.0), "black", 1);
  // Of the errors on one half pixel column only the extremes show.
  for (std::size_t i = 0; i < leftOut.size();) {
    const long column = halfPixel(x(leftOut[i].step));
    double lowest = leftOut[i].errorKHz();
    double highest = lowest;
    for (; i < leftOut.size() && halfPixel(x(leftOut[i].step)) == column; ++i) {
      lowest = std::min(lowest, leftOut[i].errorKHz());
      highest = std::max(highest, leftOut[i].errorKHz());
    }
    const auto stem = [&](double error) {
      svg.line("stem", column / 2.0, y(0.0), column / 2.0, y(error), kPointColour, 1.5);
      svg.circle("stem-end", column / 2.0, y(error), 2, kPointColour);
    };
    stem(lowest);
    if (highest != lowest) stem(highest);
  }
  svg.rect("error-area", left, kErrorTop, kPlotRight, kErrorBottom);
  svg.text(left, kErrorTop - 8, "start",
           "leave-one-out error (kHz): the curve from the other points minus the point");
}

using Path = std::vector<std::pair<double, double>>;

struct CurvePaths {
  std::vector<Path> solid;
  std::vector<Path> guessed;
};

// A curve's polylines cut where they enter and leave an unmeasured stretch,
// the cut points laid on the straight line between the samples around them,
// so that the solid and the dashed pieces meet.
CurvePaths curvePaths(const std::vector<std::vector<CurvePoint>>& curve,
                      const std::vector<StepStretch>& stretches, const Axis& x, const Axis& y) {
  const auto guessedAt = [&](double step) {
    return std::any_of(stretches.begin(), stretches.end(), [step](const StepStretch& stretch) {
      return step > stretch.first && step < stretch.last;
    });
  };
  CurvePaths paths;
  for (const std::vector<CurvePoint>& line : curve) {
    if (line.empty()) continue;
    if (line.size() == 1) {
      paths.solid.push_back({{x(line[0].step), y(line[0].frequencyKHz)}});
      continue;
    }
    Path piece = {{x(line[0].step), y(line[0].frequencyKHz)}};
    bool pieceGuessed = guessedAt((line[0].step + line[1].step) / 2);
    const auto finish = [&] {
      if (piece.size() >= 2) (pieceGuessed ? paths.guessed : paths.solid).push_back(piece);
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
      const CurvePoint& from = line[i - 1];
      const CurvePoint& to = line[i];
      // The segment in parts, cut at the ends of stretches inside it.
      std::vector<double> ends = {from.step, to.step};
      for (const StepStretch& stretch : stretches) {
        for (const double end : {stretch.first, stretch.last}) {
          if (end > from.step && end < to.step) ends.push_back(end);
        }
      }
      std::sort(ends.begin(), ends.end());
      for (std::size_t k = 1; k < ends.size(); ++k) {
        const bool guessed = guessedAt((ends[k - 1] + ends[k]) / 2);
        if (guessed != pieceGuessed) {
          finish();
          piece = {piece.back()};
          pieceGuessed = guessed;
        }
        const double kHz = k + 1 == ends.size()
                               ? to.frequencyKHz
                               : from.frequencyKHz + (ends[k] - from.step) / (to.step - from.step) *
                                                         (to.frequencyKHz - from.frequencyKHz);
        piece.emplace_back(x(ends[k]), y(kHz));
      }
    }
    finish();
  }
  return paths;
}

}  // namespace

std::vector<StepStretch> unmeasuredStretches(const std::vector<CurvePoint>& points, double first,
                                             double last) {
  std::vector<double> steps = {first, last};
  for (const CurvePoint& point : points) {
    if (point.step > first && point.step < last) steps.push_back(point.step);
  }
  std::sort(steps.begin(), steps.end());
  const double widest = (last - first) / 10;
  std::vector<StepStretch> stretches;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    if (steps[i] - steps[i - 1] > widest) stretches.push_back({steps[i - 1], steps[i]});
  }
  return stretches;
}

std::string plotSvg(const PlotData& data) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  double lowStep = kNone;
  double highStep = -kNone;
  double lowKHz = kNone;
  double highKHz = -kNone;
  std::vector<const std::vector<CurvePoint>*> series = {&data.points};
  for (const std::vector<CurvePoint>& line : data.curve) series.push_back(&line);
  for (const std::vector<CurvePoint>& line : data.anchoredCurve) series.push_back(&line);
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
  const Axis y(paddedRange(lowKHz, highKHz, kFrequencyMargin), mainBottom, kPlotTop);
  const double widestLabel =
      std::max(gridLabelsWidth(y, 7), withErrors ? gridLabelsWidth(errorAxis(data.leftOut), 5) : 0);
  const double left = plotLeftFor(widestLabel);
  const Axis x(paddedRange(lowStep, highStep, kStepMargin), left, kPlotRight);

  SvgWriter svg;
  svg.open(kPlotWidth, kPlotHeight);
  svg.text(kPlotWidth / 2, 26, "middle", fittedText(data.title, kPlotWidth - 2 * kTitleMargin, 16),
           0.0, 16, "title");
  verticalGrid(svg, x, kPlotTop, mainBottom);
  horizontalGrid(svg, y, left, kPlotRight, 7);

  if (!data.band.empty()) {
    // Along the high edge, back along the low one; at least a few pixels
    // either side of the curve (in its middle), so that a narrow band shows.
    const auto edgeAt = [&](const PlotData::BandEdge& edge, bool high) {
      const double middle = y((edge.lowKHz + edge.highKHz) / 2);
      return high ? std::min(y(edge.highKHz), middle - kLeastBandHalf)
                  : std::max(y(edge.lowKHz), middle + kLeastBandHalf);
    };
    std::vector<std::pair<double, double>> outline;
    outline.reserve(2 * data.band.size());
    for (const PlotData::BandEdge& edge : data.band) {
      outline.emplace_back(x(edge.step), edgeAt(edge, true));
    }
    for (auto edge = data.band.rbegin(); edge != data.band.rend(); ++edge) {
      outline.emplace_back(x(edge->step), edgeAt(*edge, false));
    }
    svg.polygon("band", outline, kBandColour, kBandEdgeColour);
  }
  // Without measured points nothing tells where the curve is a guess.
  double firstStep = kNone;
  double lastStep = -kNone;
  for (const std::vector<CurvePoint>& line : data.curve) {
    for (const CurvePoint& point : line) {
      firstStep = std::min(firstStep, point.step);
      lastStep = std::max(lastStep, point.step);
    }
  }
  const std::vector<StepStretch> stretches =
      data.points.empty() || firstStep >= lastStep
          ? std::vector<StepStretch>{}
          : unmeasuredStretches(data.points, firstStep, lastStep);
  const CurvePaths paths = curvePaths(data.curve, stretches, x, y);
  if (!paths.solid.empty()) svg.polylines("curve", paths.solid, kCurveColour);
  if (!paths.guessed.empty()) {
    svg.polylines("curve-guess", paths.guessed, kCurveColour, kGuessDashes);
  }
  std::vector<Path> anchoredPaths;
  for (const std::vector<CurvePoint>& line : data.anchoredCurve) {
    Path path;
    for (const CurvePoint& point : line) path.emplace_back(x(point.step), y(point.frequencyKHz));
    if (path.size() >= 2) anchoredPaths.push_back(std::move(path));
  }
  if (!anchoredPaths.empty()) svg.polylines("anchored-curve", anchoredPaths, kAnchorColour);
  // A point on the half pixel of one already drawn adds nothing to see.
  std::set<std::pair<long, long>> drawn;
  for (const CurvePoint& point : data.points) {
    const std::pair<long, long> place = {halfPixel(x(point.step)),
                                         halfPixel(y(point.frequencyKHz))};
    if (drawn.insert(place).second) {
      svg.circle("point", place.first / 2.0, place.second / 2.0, 3, kPointColour);
    }
  }
  if (data.anchor) {
    svg.circle("anchor", x(data.anchor->step), y(data.anchor->frequencyKHz), 5, kAnchorColour);
  }
  svg.rect("plot-area", left, kPlotTop, kPlotRight, mainBottom);

  std::vector<LegendEntry> legend;
  if (!data.points.empty()) {
    legend.push_back({LegendMark::point, kPointColour,
                      "measured points (" + std::to_string(data.points.size()) + ")"});
  }
  legend.push_back({LegendMark::line, kCurveColour,
                    data.curveName.empty() ? std::string("the curve") : data.curveName});
  if (!paths.guessed.empty()) {
    legend.push_back({LegendMark::dashedLine, kCurveColour,
                      "dashed: a guess, no point measured over a tenth of the steps"});
  }
  if (!anchoredPaths.empty() && data.anchor) {
    legend.push_back({LegendMark::line, kAnchorColour, "the curve shifted through the anchor"});
    legend.push_back({LegendMark::point, kAnchorColour,
                      "the anchor, step " + numberText(data.anchor->step) + " at " +
                          numberText(data.anchor->frequencyKHz) + " kHz"});
  }
  if (!data.band.empty()) {
    legend.push_back(
        {LegendMark::band, kBandColour, "band: how far a look-up may be off", kBandEdgeColour});
  }
  if (withErrors) {
    legend.push_back({LegendMark::stem, kPointColour, "leave-one-out error of each point (below)"});
  }
  std::vector<std::pair<double, double>> occupied;
  for (const std::vector<Path>* set : {&paths.solid, &paths.guessed}) {
    for (const Path& path : *set) occupied.insert(occupied.end(), path.begin(), path.end());
  }
  for (const Path& path : anchoredPaths) occupied.insert(occupied.end(), path.begin(), path.end());
  for (const CurvePoint& point : data.points) {
    occupied.emplace_back(x(point.step), y(point.frequencyKHz));
  }
  // The band is an area: its edges and a few places across it.
  for (const PlotData::BandEdge& edge : data.band) {
    for (int part = 0; part <= 4; ++part) {
      occupied.emplace_back(x(edge.step), y(edge.lowKHz + (edge.highKHz - edge.lowKHz) * part / 4));
    }
  }
  drawLegend(svg, legend, {left, kPlotTop, kPlotRight, mainBottom}, occupied);
  // Clear of the widest tick label.
  const double axisTitleX =
      std::min(kAxisTitleX, left - kGridLabelGap - widestLabel - kAxisTitleGap - kAxisTitleDescent);
  svg.text(axisTitleX, (kPlotTop + mainBottom) / 2, "middle", "frequency (kHz)", -90);

  if (withErrors) errorPanel(svg, x, left, data.leftOut);
  svg.text((left + kPlotRight) / 2, kPlotHeight - 18, "middle", "step");
  svg.close();
  return svg.take();
}

}  // namespace tunlin::curve
