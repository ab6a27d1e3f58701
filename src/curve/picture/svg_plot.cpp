#include "curve/picture/svg_plot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "curve/picture/nice_ticks.h"

namespace tunlin::curve {
namespace {

constexpr double kLeft = 90;
constexpr double kRight = 780;
constexpr double kTop = 44;
constexpr double kMainBottomAlone = 540;  // without the error panel
constexpr double kMainBottom = 380;
constexpr double kErrorTop = 440;
constexpr double kErrorBottom = 540;
// Room around the data so that no point sits on the frame.
constexpr double kStepMargin = 0.02;
constexpr double kFrequencyMargin = 0.05;
constexpr double kErrorMargin = 0.15;

constexpr std::string_view kCurveColour = "#1f5fa8";
constexpr std::string_view kPointColour = "#c0392b";
constexpr std::string_view kGridColour = "#dddddd";

// A position rounded to half pixels, counted in them: what a screen can show.
long halfPixel(double position) {
  return std::lround(position * 2);
}

// Two decimals are a hundredth of a pixel: finer than any screen.
std::string coordinate(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, 2);
  return std::string(buffer.data(), result.ptr);
}

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control bytes are not allowed in XML text at all.
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}

struct Range {
  double low;
  double high;
};

// The data's range widened by `margin` of it on each side; a single value
// gets a range around it.
Range paddedRange(double low, double high, double margin) {
  const double span = high - low;
  if (!(span > 0.0)) {
    const double half = std::max(std::fabs(low) * 0.01, 1.0);
    return {low - half, high + half};
  }
  return {low - span * margin, high + span * margin};
}

// A linear map from data to one SVG axis.
class Axis {
 public:
  Axis(Range data, double from, double to) : data_(data), from_(from), to_(to) {}
  double operator()(double value) const {
    return from_ + (value - data_.low) / (data_.high - data_.low) * (to_ - from_);
  }
  Range data() const { return data_; }

 private:
  Range data_;
  double from_;
  double to_;
};

class SvgWriter {
 public:
  void open(double width, double height) {
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(width) +
            "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " + coordinate(width) + ' ' +
            coordinate(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  }
  void close() { out_ += "</svg>\n"; }

  void rect(std::string_view cls, double x0, double y0, double x1, double y1) {
    out_ += "<rect class=\"" + std::string(cls) + "\" x=\"" + coordinate(x0) + "\" y=\"" +
            coordinate(y0) + "\" width=\"" + coordinate(x1 - x0) + "\" height=\"" +
            coordinate(y1 - y0) + "\" fill=\"none\" stroke=\"black\"/>\n";
  }
  void line(std::string_view cls, double x0, double y0, double x1, double y1,
            std::string_view colour, double width) {
    out_ += "<line class=\"" + std::string(cls) + "\" x1=\"" + coordinate(x0) + "\" y1=\"" +
            coordinate(y0) + "\" x2=\"" + coordinate(x1) + "\" y2=\"" + coordinate(y1) +
            "\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" + coordinate(width) +
            "\"/>\n";
  }
  void circle(std::string_view cls, double x, double y, double r, std::string_view colour) {
    out_ += "<circle class=\"" + std::string(cls) + "\" cx=\"" + coordinate(x) + "\" cy=\"" +
            coordinate(y) + "\" r=\"" + coordinate(r) + "\" fill=\"" + std::string(colour) +
            "\"/>\n";
  }
  // anchor: start, middle or end; a rotation turns the text about its place.
  void text(double x, double y, std::string_view anchor, std::string_view content,
            double rotation = 0.0, int size = 12) {
    out_ += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" +
            std::string(anchor) + "\"";
    if (size != 12) out_ += " font-size=\"" + std::to_string(size) + "\"";
    if (rotation != 0.0) {
      out_ += " transform=\"rotate(" + coordinate(rotation) + ' ' + coordinate(x) + ' ' +
              coordinate(y) + ")\"";
    }
    out_ += '>' + escaped(content) + "</text>\n";
  }
  void polyline(std::string_view cls, const std::vector<std::pair<double, double>>& xy,
                std::string_view colour) {
    out_ += "<path class=\"" + std::string(cls) + "\" fill=\"none\" stroke=\"" +
            std::string(colour) + "\" stroke-width=\"1.5\" d=\"";
    for (std::size_t i = 0; i < xy.size(); ++i) {
      out_ += i == 0 ? "M" : " L";
      out_ += coordinate(xy[i].first) + ',' + coordinate(xy[i].second);
    }
    out_ += "\"/>\n";
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// About the width of a digit of the 12-unit sans-serif font, and room
// between two labels.
constexpr double kDigitWidth = 7;
constexpr double kLabelGap = 14;

// As many step ticks as their labels leave room for, up to 8.
Ticks stepTicksThatFit(const Axis& x) {
  for (int wanted = 8;; --wanted) {
    Ticks ticks = niceTicks(x.data().low, x.data().high, wanted);
    if (wanted == 2 || ticks.values.size() < 2) return ticks;
    std::size_t longest = 0;
    for (const double value : ticks.values) {
      longest = std::max(longest, tickLabel(value, ticks.decimals).size());
    }
    const double spacing = x(ticks.values[1]) - x(ticks.values[0]);
    if (static_cast<double>(longest) * kDigitWidth + kLabelGap <= spacing) return ticks;
  }
}

// Grid lines and labels of the step ticks under a panel.
void stepTicks(SvgWriter& svg, const Axis& x, double top, double bottom) {
  const Ticks ticks = stepTicksThatFit(x);
  for (const double value : ticks.values) {
    svg.line("grid", x(value), top, x(value), bottom, kGridColour, 1);
    svg.text(x(value), bottom + 16, "middle", tickLabel(value, ticks.decimals));
  }
}

void valueTicks(SvgWriter& svg, const Axis& y, int wanted) {
  const Ticks ticks = niceTicks(y.data().low, y.data().high, wanted);
  for (const double value : ticks.values) {
    svg.line("grid", kLeft, y(value), kRight, y(value), kGridColour, 1);
    svg.text(kLeft - 6, y(value) + 4, "end", tickLabel(value, ticks.decimals));
  }
}

void errorPanel(SvgWriter& svg, const Axis& x, const std::vector<LeftOutPoint>& leftOut) {
  double largest = 0.0;
  for (const LeftOutPoint& point : leftOut) largest = std::max(largest, std::fabs(point.errorKHz));
  if (!(largest > 0.0)) largest = 1.0;
  const Axis y(paddedRange(-largest, largest, kErrorMargin), kErrorBottom, kErrorTop);
  stepTicks(svg, x, kErrorTop, kErrorBottom);
  valueTicks(svg, y, 5);
  svg.line("zero", kLeft, y(0.0), kRight, y(0.0), "black", 1);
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
  svg.rect("error-area", kLeft, kErrorTop, kRight, kErrorBottom);
  svg.text(kLeft, kErrorTop - 8, "start",
           "leave-one-out error (kHz): the curve from the other points minus the point");
}

}  // namespace

std::string plotSvg(const PlotData& data) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  double lowStep = kNone;
  double highStep = -kNone;
  double lowKHz = kNone;
  double highKHz = -kNone;
  for (const auto* series : {&data.curve, &data.points}) {
    for (const CurvePoint& point : *series) {
      lowStep = std::min(lowStep, point.step);
      highStep = std::max(highStep, point.step);
      lowKHz = std::min(lowKHz, point.frequencyKHz);
      highKHz = std::max(highKHz, point.frequencyKHz);
    }
  }
  if (lowStep > highStep) lowStep = highStep = lowKHz = highKHz = 0.0;  // nothing to show

  const bool withErrors = !data.leftOut.empty();
  const double mainBottom = withErrors ? kMainBottom : kMainBottomAlone;
  const Axis x(paddedRange(lowStep, highStep, kStepMargin), kLeft, kRight);
  const Axis y(paddedRange(lowKHz, highKHz, kFrequencyMargin), mainBottom, kTop);

  SvgWriter svg;
  svg.open(kPlotWidth, kPlotHeight);
  svg.text(kPlotWidth / 2, 26, "middle", data.title, 0.0, 16);
  stepTicks(svg, x, kTop, mainBottom);
  valueTicks(svg, y, 7);

  std::vector<std::pair<double, double>> path;
  path.reserve(data.curve.size());
  for (const CurvePoint& point : data.curve)
    path.emplace_back(x(point.step), y(point.frequencyKHz));
  if (!path.empty()) svg.polyline("curve", path, kCurveColour);
  // A point on the half pixel of one already drawn adds nothing to see.
  std::set<std::pair<long, long>> drawn;
  for (const CurvePoint& point : data.points) {
    const std::pair<long, long> place = {halfPixel(x(point.step)),
                                         halfPixel(y(point.frequencyKHz))};
    if (drawn.insert(place).second) {
      svg.circle("point", place.first / 2.0, place.second / 2.0, 3, kPointColour);
    }
  }
  svg.rect("plot-area", kLeft, kTop, kRight, mainBottom);
  svg.text(22, (kTop + mainBottom) / 2, "middle", "frequency (kHz)", -90);

  if (withErrors) errorPanel(svg, x, data.leftOut);
  svg.text((kLeft + kRight) / 2, kPlotHeight - 18, "middle", "step");
  svg.close();
  return svg.take();
}

}  // namespace tunlin::curve
