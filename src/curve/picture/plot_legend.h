#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curve/picture/svg_writer.h"

namespace tunlin::curve {

// How a legend entry shows what it names; none for a line of text alone.
enum class LegendMark { point, line, dashedLine, band, stem, none };

struct LegendEntry {
  LegendMark mark;
  std::string_view colour;
  std::string text;
  std::string_view edgeColour = {};  // of a band's mark, its edges drawn as the band's
};

// The frame a legend is laid in, in SVG user units.
struct LegendFrame {
  double left, top, right, bottom;
};

// Draws the entries, one a row, in a white box in the corner of `frame` that
// covers the fewest of the `drawn` positions (the curve's, the points', the
// band's), the top left where several cover none; a text too wide for the
// frame is shortened in its middle. Its elements carry the
// classes legend (the box), legend-text and legend-MARK (point, line,
// dashed-line, band, stem).
void drawLegend(SvgWriter& svg, const std::vector<LegendEntry>& entries, LegendFrame frame,
                const std::vector<std::pair<double, double>>& drawn);

}  // namespace tunlin::curve
