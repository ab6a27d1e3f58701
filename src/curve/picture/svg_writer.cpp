#include "curve/picture/svg_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "curve/picture/nice_ticks.h"
#include "curve/picture/text_boxes.h"
#include "curve/picture/xml_text.h"

namespace tunlin::curve {
namespace {

// Two decimals are a hundredth of a pixel: finer than any screen.
std::string coordinate(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, 2);
  return std::string(buffer.data(), result.ptr);
}

std::string classOf(std::string_view cls) {
  return cls.empty() ? std::string() : " class=\"" + std::string(cls) + "\"";
}

// About the width of a digit of the 12-unit sans-serif font, and room
// between two labels.
constexpr double kDigitWidth = 7;
constexpr double kLabelGap = 14;

// As many ticks as their labels leave room for, up to 8.
Ticks ticksThatFit(const Axis& x) {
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

}  // namespace

long halfPixel(double position) {
  return std::lround(position * 2);
}

Range paddedRange(double low, double high, double margin) {
  const double span = high - low;
  if (!(span > 0.0)) {
    const double half = std::max(std::fabs(low) * 0.01, 1.0);
    return {low - half, high + half};
  }
  return {low - span * margin, high + span * margin};
}

void SvgWriter::open(double width, double height) {
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(width) +
          "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " + coordinate(width) + ' ' +
          coordinate(height) + "\" font-family=\"sans-serif\" font-size=\"" +
          std::to_string(kTextSize) + "\">\n";
  out_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

void SvgWriter::close() {
  out_ += "</svg>\n";
}

void SvgWriter::rect(std::string_view cls, double x0, double y0, double x1, double y1) {
  out_ += "<rect" + classOf(cls) + " x=\"" + coordinate(x0) + "\" y=\"" + coordinate(y0) +
          "\" width=\"" + coordinate(x1 - x0) + "\" height=\"" + coordinate(y1 - y0) +
          "\" fill=\"none\" stroke=\"black\"/>\n";
}

void SvgWriter::area(std::string_view cls, double x0, double y0, double x1, double y1,
                     std::string_view colour) {
  out_ += "<rect" + classOf(cls) + " x=\"" + coordinate(x0) + "\" y=\"" + coordinate(y0) +
          "\" width=\"" + coordinate(x1 - x0) + "\" height=\"" + coordinate(y1 - y0) +
          "\" fill=\"" + std::string(colour) + "\"/>\n";
}

void SvgWriter::line(std::string_view cls, double x0, double y0, double x1, double y1,
                     std::string_view colour, double width, std::string_view dashes) {
  out_ += "<line" + classOf(cls) + " x1=\"" + coordinate(x0) + "\" y1=\"" + coordinate(y0) +
          "\" x2=\"" + coordinate(x1) + "\" y2=\"" + coordinate(y1) + "\" stroke=\"" +
          std::string(colour) + "\" stroke-width=\"" + coordinate(width) + "\"";
  if (!dashes.empty()) out_ += " stroke-dasharray=\"" + std::string(dashes) + "\"";
  out_ += "/>\n";
}

void SvgWriter::circle(std::string_view cls, double x, double y, double r,
                       std::string_view colour) {
  out_ += "<circle" + classOf(cls) + " cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) +
          "\" r=\"" + coordinate(r) + "\" fill=\"" + std::string(colour) + "\"/>\n";
}

void SvgWriter::ring(std::string_view cls, double x, double y, double r, std::string_view colour,
                     double width) {
  out_ += "<circle" + classOf(cls) + " cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) +
          "\" r=\"" + coordinate(r) + "\" fill=\"none\" stroke=\"" + std::string(colour) +
          "\" stroke-width=\"" + coordinate(width) + "\"/>\n";
}

void SvgWriter::text(double x, double y, std::string_view anchor, std::string_view content,
                     double rotation, int size, std::string_view cls) {
  out_ += "<text" + classOf(cls) + " x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) +
          "\" text-anchor=\"" + std::string(anchor) + "\"";
  if (size != kTextSize) out_ += " font-size=\"" + std::to_string(size) + "\"";
  if (rotation != 0.0) {
    out_ += " transform=\"rotate(" + coordinate(rotation) + ' ' + coordinate(x) + ' ' +
            coordinate(y) + ")\"";
  }
  out_ += '>' + xmlText(content) + "</text>\n";
}

void SvgWriter::polyline(std::string_view cls, const std::vector<std::pair<double, double>>& xy,
                         std::string_view colour) {
  polylines(cls, {xy}, colour);
}

void SvgWriter::polylines(std::string_view cls,
                          const std::vector<std::vector<std::pair<double, double>>>& lines,
                          std::string_view colour, std::string_view dashes) {
  out_ += "<path" + classOf(cls) + " fill=\"none\" stroke=\"" + std::string(colour) +
          "\" stroke-width=\"1.5\" stroke-linecap=\"round\"";
  if (!dashes.empty()) out_ += " stroke-dasharray=\"" + std::string(dashes) + "\"";
  out_ += " d=\"";
  for (const std::vector<std::pair<double, double>>& xy : lines) {
    for (std::size_t i = 0; i < xy.size(); ++i) {
      if (i > 0 || &xy != &lines.front()) out_ += ' ';
      out_ += i == 0 ? "M" : "L";
      out_ += coordinate(xy[i].first) + ',' + coordinate(xy[i].second);
    }
    // A line of no length, which its round ends show as a dot.
    if (xy.size() == 1) out_ += " L" + coordinate(xy[0].first) + ',' + coordinate(xy[0].second);
  }
  out_ += "\"/>\n";
}

void SvgWriter::polygon(std::string_view cls, const std::vector<std::pair<double, double>>& xy,
                        std::string_view colour, std::string_view edgeColour) {
  out_ += "<path" + classOf(cls) + " fill=\"" + std::string(colour) + "\"";
  out_ += edgeColour.empty() ? std::string(" stroke=\"none\"")
                             : " stroke=\"" + std::string(edgeColour) +
                                   "\" stroke-width=\"0.75\" stroke-linejoin=\"round\"";
  out_ += " d=\"";
  for (std::size_t i = 0; i < xy.size(); ++i) {
    out_ += i == 0 ? "M" : " L";
    out_ += coordinate(xy[i].first) + ',' + coordinate(xy[i].second);
  }
  out_ += " Z\"/>\n";
}

void verticalGrid(SvgWriter& svg, const Axis& x, double top, double bottom) {
  const Ticks ticks = ticksThatFit(x);
  for (const double value : ticks.values) {
    svg.line("grid", x(value), top, x(value), bottom, kGridColour, 1);
    svg.text(x(value), bottom + 16, "middle", tickLabel(value, ticks.decimals));
  }
}

void horizontalGrid(SvgWriter& svg, const Axis& y, double left, double right, int wanted) {
  const Ticks ticks = niceTicks(y.data().low, y.data().high, wanted);
  for (const double value : ticks.values) {
    svg.line("grid", left, y(value), right, y(value), kGridColour, 1);
    svg.text(left - kGridLabelGap, y(value) + 4, "end", tickLabel(value, ticks.decimals));
  }
}

double gridLabelsWidth(const Axis& y, int wanted) {
  const Ticks ticks = niceTicks(y.data().low, y.data().high, wanted);
  double widest = 0;
  for (const double value : ticks.values) {
    widest = std::max(widest, textWidth(tickLabel(value, ticks.decimals), kTextSize));
  }
  return widest;
}

}  // namespace tunlin::curve
