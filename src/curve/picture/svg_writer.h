#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunlin::curve {

// The pictures' layout, in SVG user units: the size, and the frame of a
// panel that fills the picture (below the title, above the axis labels).
inline constexpr double kPlotWidth = 800;
inline constexpr double kPlotHeight = 600;
inline constexpr double kPlotLeft = 90;
inline constexpr double kPlotRight = 780;
inline constexpr double kPlotTop = 44;
inline constexpr double kPlotBottom = 540;
// The pictures' font size: the picture's own, which a text of another size
// states.
inline constexpr int kTextSize = 12;

// A position rounded to half pixels, counted in them: what a screen can show.
long halfPixel(double position);

struct Range {
  double low;
  double high;
};

// The data's range widened by `margin` of it on each side; a single value
// gets a range around it.
Range paddedRange(double low, double high, double margin);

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

// The elements of the companion's pictures, each with a class a test can
// look for, written into one text; coordinates to a hundredth of a pixel.
class SvgWriter {
 public:
  void open(double width, double height);
  void close();

  // A frame without fill.
  void rect(std::string_view cls, double x0, double y0, double x1, double y1);
  // A filled area without a frame.
  void area(std::string_view cls, double x0, double y0, double x1, double y1,
            std::string_view colour);
  void line(std::string_view cls, double x0, double y0, double x1, double y1,
            std::string_view colour, double width, std::string_view dashes = {});
  void circle(std::string_view cls, double x, double y, double r, std::string_view colour);
  // A circle drawn as its line alone.
  void ring(std::string_view cls, double x, double y, double r, std::string_view colour,
            double width);
  // anchor: start, middle or end; a rotation turns the text about its place.
  // The content may be any bytes: it is written as valid UTF-8, escaped.
  void text(double x, double y, std::string_view anchor, std::string_view content,
            double rotation = 0.0, int size = kTextSize, std::string_view cls = {});
  void polyline(std::string_view cls, const std::vector<std::pair<double, double>>& xy,
                std::string_view colour);
  // One path of polylines, each drawn apart; one of a single point is a dot.
  void polylines(std::string_view cls,
                 const std::vector<std::vector<std::pair<double, double>>>& lines,
                 std::string_view colour, std::string_view dashes = {});
  // A filled shape, its corners in order; its outline drawn where an edge
  // colour is given.
  void polygon(std::string_view cls, const std::vector<std::pair<double, double>>& xy,
               std::string_view colour, std::string_view edgeColour = {});
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

inline constexpr std::string_view kGridColour = "#dddddd";

// Grid lines at round numbers along `x` from `top` to `bottom`, as many as
// their labels under `bottom` leave room for, up to 8.
void verticalGrid(SvgWriter& svg, const Axis& x, double top, double bottom);

// About `wanted` grid lines at round numbers along `y` from `left` to
// `right`, labelled left of `left`.
void horizontalGrid(SvgWriter& svg, const Axis& y, double left, double right, int wanted);
// The width of the widest label horizontalGrid writes for these.
double gridLabelsWidth(const Axis& y, int wanted);
// Where a label of horizontalGrid ends, left of the grid's `left`.
inline constexpr double kGridLabelGap = 6;

}  // namespace tunlin::curve
