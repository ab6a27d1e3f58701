#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "curve/model/curve_model.h"
#include "curve/model/curve_point.h"
#include "curve/model/leave_one_out.h"
#include "curve/picture/svg_writer.h"

namespace tunlin::curve {

struct PlotData {
  std::string title;
  // The curve as polylines by rising step: curveSamples of a model, or the
  // rows of a curve file, broken where its table has a gap.
  std::vector<std::vector<CurvePoint>> curve;
  std::vector<CurvePoint> points;     // measured; none without points
  std::vector<LeftOutPoint> leftOut;  // the error panel; none without points
  // The band of the curve's uncertainty: at each step, the lowest and the
  // highest frequency; none without points.
  struct BandEdge {
    double step = 0.0;
    double lowKHz = 0.0;
    double highKHz = 0.0;
  };
  std::vector<BandEdge> band;
  // What the legend calls the curve: its model, or the curve file it is.
  std::string curveName;
  // The curve shifted through an anchor, drawn beside the curve, and the
  // anchor itself; none without one.
  std::vector<std::vector<CurvePoint>> anchoredCurve;
  std::optional<CurvePoint> anchor;
};

// A stretch of steps, from the lower to the higher.
struct StepStretch {
  double first = 0.0;
  double last = 0.0;
};

// The stretches of the steps `first` to `last` without a measured point that
// are wider than a tenth of them: between two points next to each other,
// and before the first or after the last point. There the curve is a guess.
std::vector<StepStretch> unmeasuredStretches(const std::vector<CurvePoint>& points, double first,
                                             double last);

// Samples enough for a smooth path: about two to a pixel of the plot's width.
inline constexpr int kCurveSamples = 1600;

// A self-contained SVG picture: frequency over step with labelled axes at
// round numbers, the curve, the points, and below it a panel of each
// left-out point's error in kHz as a stem from a zero line. Points on one
// half pixel are drawn once, and of the errors on one half pixel column only
// the extremes, so that 100,000 points still make a small picture. The band
// of the curve's uncertainty lies under it. Over the unmeasured stretches
// of the points the curve is dashed. A legend names what is drawn. The
// elements a test looks for carry a class: plot-area, band, curve,
// title, curve-guess, point, error-area, zero, stem, anchored-curve and anchor, and the
// legend's (plot_legend).
std::string plotSvg(const PlotData& data);

}  // namespace tunlin::curve
