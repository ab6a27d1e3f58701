#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunlin::curve {

// The box a text covers in a picture, in SVG user units.
struct TextBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;

  bool overlaps(const TextBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  bool within(double l, double t, double r, double b) const {
    return left >= l && right <= r && top >= t && bottom <= b;
  }
};

// How wide a text is in the pictures' sans-serif font of `size` units, at
// most: DejaVu Sans's advances, the widest of the usual sans-serif fonts,
// rounded up; a character beyond ASCII counts as a wide one.
double textWidth(std::string_view text, double size);

// `text` within `width`: whole where it fits, else its start and its end
// with an ellipsis (U+2026) between them, as much of each as fits, the two
// halves alike; never a character cut.
std::string fittedText(std::string_view text, double width, double size);

// The box of a text drawn at (x, y) with `anchor` (start, middle or end),
// horizontal or turned by -90 degrees (reading upwards), from its ascent to
// its descent.
TextBox textBox(double x, double y, std::string_view anchor, std::string_view text, double size,
                double rotation = 0.0);

// The texts of one picture so far: a label is laid at the first of its
// places whose box meets none of theirs.
class TextLayout {
 public:
  // Takes a box that nothing may overlap (a text drawn, a legend).
  void take(const TextBox& box) { boxes_.push_back(box); }
  bool isFree(const TextBox& box) const;

 private:
  std::vector<TextBox> boxes_;
};

}  // namespace tunlin::curve
