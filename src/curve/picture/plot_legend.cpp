#include "curve/picture/plot_legend.h"

#include <algorithm>
#include <array>

#include "curve/picture/text_boxes.h"

namespace tunlin::curve {
namespace {

constexpr double kRowHeight = 16;
constexpr double kPadding = 8;
constexpr double kMarkWidth = 24;
// Room between the legend and the frame, and between a mark and its text.
constexpr double kInset = 6;
constexpr double kMarkGap = 6;

void drawMark(SvgWriter& svg, const LegendEntry& entry, double x, double y) {
  switch (entry.mark) {
    case LegendMark::point:
      svg.circle("legend-point", x + kMarkWidth / 2, y, 3, entry.colour);
      break;
    case LegendMark::line:
      svg.line("legend-line", x, y, x + kMarkWidth, y, entry.colour, 1.5);
      break;
    case LegendMark::dashedLine:
      svg.line("legend-dashed-line", x, y, x + kMarkWidth, y, entry.colour, 1.5, "6 4");
      break;
    case LegendMark::band:
      // As the band is drawn: filled, its edges lined.
      svg.polygon("legend-band",
                  {{x, y - 5}, {x + kMarkWidth, y - 5}, {x + kMarkWidth, y + 5}, {x, y + 5}},
                  entry.colour, entry.edgeColour);
      break;
    case LegendMark::stem:
      svg.line("legend-stem", x + kMarkWidth / 2, y + 5, x + kMarkWidth / 2, y - 5, entry.colour,
               1.5);
      break;
    case LegendMark::none:
      break;
  }
}

}  // namespace

void drawLegend(SvgWriter& svg, const std::vector<LegendEntry>& entries, LegendFrame frame,
                const std::vector<std::pair<double, double>>& drawn) {
  if (entries.empty()) return;
  const double textRoom =
      frame.right - frame.left - 2 * kInset - 2 * kPadding - kMarkWidth - kMarkGap;
  std::vector<std::string> texts;
  double widest = 0;
  for (const LegendEntry& entry : entries) {
    texts.push_back(fittedText(entry.text, textRoom, kTextSize));
    widest = std::max(widest, textWidth(texts.back(), kTextSize));
  }
  const double width = 2 * kPadding + kMarkWidth + kMarkGap + widest;
  const double height = 2 * kPadding + static_cast<double>(entries.size()) * kRowHeight - 4;

  // The corners' boxes: top left, top right, bottom right, bottom left.
  const double leftX = frame.left + kInset;
  const double rightX = frame.right - kInset - width;
  const double topY = frame.top + kInset;
  const double bottomY = frame.bottom - kInset - height;
  const std::array<std::pair<double, double>, 4> corners = {
      {{leftX, topY}, {rightX, topY}, {rightX, bottomY}, {leftX, bottomY}}};
  std::pair<double, double> best = corners.front();
  std::size_t fewest = drawn.size() + 1;
  for (const auto& [x, y] : corners) {
    const std::size_t covered = static_cast<std::size_t>(
        std::count_if(drawn.begin(), drawn.end(), [&, x = x, y = y](const auto& place) {
          return place.first >= x && place.first <= x + width && place.second >= y &&
                 place.second <= y + height;
        }));
    if (covered < fewest) {
      fewest = covered;
      best = {x, y};
    }
  }

  const auto [x, y] = best;
  svg.area("legend", x, y, x + width, y + height, "white");
  svg.rect("legend-frame", x, y, x + width, y + height);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double rowY = y + kPadding + 6 + static_cast<double>(i) * kRowHeight;
    drawMark(svg, entries[i], x + kPadding, rowY);
    svg.text(x + kPadding + kMarkWidth + kMarkGap, rowY + 4, "start", texts[i], 0.0, kTextSize,
             "legend-text");
  }
}

}  // namespace tunlin::curve
