#include "curve/picture/text_boxes.h"

#include <algorithm>

namespace tunlin::curve {
namespace {

// Shares of the font size, DejaVu Sans's advances rounded up.
constexpr double kNarrow = 0.44;  // blanks, marks, i, l, f, t, r and the like
constexpr double kDigit = 0.64;   // digits and most lower case
constexpr double kWide = 0.8;     // upper case and the rest
constexpr double kWidest = 1.0;   // m, M, W, %, = and + and the like
// Above and below the baseline, with a little room.
constexpr double kAscent = 0.8;
constexpr double kDescent = 0.25;

double advance(unsigned char c) {
  constexpr std::string_view kNarrowOnes = " .,:;'!|()[]{}-/\\\"`ijlfrtI";
  constexpr std::string_view kWidestOnes = "mMW%=+<>~@&";
  if (kNarrowOnes.find(static_cast<char>(c)) != std::string_view::npos) return kNarrow;
  if (kWidestOnes.find(static_cast<char>(c)) != std::string_view::npos) return kWidest;
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) return kDigit;
  return kWide;
}

}  // namespace

double textWidth(std::string_view text, double size) {
  double width = 0.0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0) continue;  // a UTF-8 continuation byte
    width += byte >= 0x80 ? kWide : advance(byte);
  }
  return width * size;
}

std::string fittedText(std::string_view text, double width, double size) {
  if (textWidth(text, size) <= width) return std::string(text);
  constexpr std::string_view kEllipsis = "\u2026";
  // Where each character starts: a UTF-8 continuation byte goes with the
  // byte before it.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!(byte >= 0x80 && byte < 0xC0) || starts.empty()) starts.push_back(i);
  }
  const auto character = [&](std::size_t k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    return text.substr(starts[k], end - starts[k]);
  };
  // Characters from both ends in turn, while they fit beside the ellipsis.
  const double room = width - textWidth(kEllipsis, size);
  std::size_t front = 0;
  std::size_t back = starts.size();
  double used = 0;
  for (bool fromFront = true; front < back; fromFront = !fromFront) {
    const double next = textWidth(character(fromFront ? front : back - 1), size);
    if (used + next > room) break;
    used += next;
    if (fromFront) {
      ++front;
    } else {
      --back;
    }
  }
  const std::size_t headEnd = front < starts.size() ? starts[front] : text.size();
  const std::size_t tailStart = back < starts.size() ? starts[back] : text.size();
  return std::string(text.substr(0, headEnd)) + std::string(kEllipsis) +
         std::string(text.substr(tailStart));
}

TextBox textBox(double x, double y, std::string_view anchor, std::string_view text, double size,
                double rotation) {
  const double width = textWidth(text, size);
  const double from = anchor == "middle" ? -width / 2 : anchor == "end" ? -width : 0.0;
  if (rotation == 0.0) return {x + from, y - kAscent * size, x + from + width, y + kDescent * size};
  // Turned by -90 degrees: the text runs upwards from (x, y), its ascent to
  // the left.
  return {x - kAscent * size, y - from - width, x + kDescent * size, y - from};
}

bool TextLayout::isFree(const TextBox& box) const {
  return std::none_of(boxes_.begin(), boxes_.end(),
                      [&box](const TextBox& taken) { return taken.overlaps(box); });
}

}  // namespace tunlin::curve
