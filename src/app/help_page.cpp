#include "app/help_page.h"

#include "console/screen/control_bytes.h"
#include "console/screen/text_screen.h"

namespace tunlin {
namespace {

using control_byte::kCarriageReturn;
using control_byte::kLineFeed;
using control_byte::kTab;

}  // namespace

void HelpPage::moveDown() {
  ++rowsSinceReturn_;
  column_ = 1;
}

void HelpPage::takeCell() {
  if (column_ > TextScreen::kColumns) moveDown();
  ++column_;
}

bool HelpPage::endsWith(std::uint8_t byte) {
  if (byte == kCarriageReturn) {
    ++lines_;
    rowsSinceReturn_ = 0;
    return lines_ == kHelpPageLines;
  }
  // Each byte is a print item of its own: past the last column, the fit rule
  // starts a new line before it.
  if (column_ > TextScreen::kColumns) moveDown();
  switch (byte) {
    case kLineFeed:
      moveDown();
      break;
    case kTab:
      do {
        takeCell();
      } while ((column_ - 1) % kTabWidth != 0);
      break;
    default:
      takeCell();
      break;
  }
  return rowsSinceReturn_ >= kHelpPageLines;
}

void HelpPage::next() {
  lines_ = 0;
  rowsSinceReturn_ = 0;
}

}  // namespace tunlin
