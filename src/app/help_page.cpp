#include "app/help_page.h"

namespace tunlin {
namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr int kColumns = 80;
constexpr int kTabWidth = 8;

}  // namespace

void HelpPage::moveDown() {
  ++rowsSinceReturn_;
  column_ = 1;
}

void HelpPage::takeCell() {
  if (column_ > kColumns) moveDown();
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
  if (column_ > kColumns) moveDown();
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
